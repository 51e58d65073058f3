// The style test window: loading a theme's style document from a chosen folder, the label of
// the current style, and the six views painting their packages with it. Fixture themes lie in
// temporary data folders; the folder dialog and the message boxes are scripted.
#include "sandbox/WinDebugSandBox_Style.h"

#include "sandbox/SandboxCanvas.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "themes/OrvelStyleMng.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// Offers the style window three theme folders: A holds a proper style document, B one of another
// class, C none. Select queues a folder as the dialog's answer and presses the button; an accepted
// document becomes the current style in OrvelStyleMng, and the views paint with it. The tests
// render single views into images and compare pixels with fills that differ for each package, so a
// colour tells which package painted it. The current style is static and outlives a window, so the
// fixture resets it before and after each test.
const QColor kStyleLine(16, 16, 16);
// A pixel that still has this colour after rendering was not touched by the view.
const QColor kStyleUnpainted(1, 2, 3);

// The fill of each package of theme "A", one colour each.
const std::map<QString, QColor>& StyleFills() {
  // The map keeps its keys sorted, which the last test relies on when it compares them with a
  // sorted list of paths.
  static const std::map<QString, QColor> fills = {
      {"app", QColor(200, 40, 40)},
      {"app.folderView.tool", QColor(40, 200, 40)},
      {"app.folderView.tab.active", QColor(40, 40, 200)},
      {"app.folderView.tab.inactive", QColor(200, 200, 40)},
      {"app.folderView.tab.bar", QColor(200, 40, 200)},
      {"app.folderView.dirList", QColor(40, 200, 200)},
      {"app.folderView.panel", QColor(120, 60, 0)},
      {"app.folderView.preview", QColor(0, 60, 120)},
  };
  return fills;
}

// Returns void because ASSERT_TRUE needs it. A failure leaves only this helper; the calling
// constructor goes on.
void WriteStyleText(const fs::path& file, const QByteArray& text) {
  fs::create_directories(file.parent_path());
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
}

// The name lands in the DocumentName line, which decides whether the document is taken as a style:
// "Class:OrvelStyle" is accepted, "Class:Other" refused.
QByteArray StyleDocument(const char* name, const QStringList& lines) {
  QString text = QStringLiteral("!Format=[PlanePrefs]\n!DocumentName=[%1]\n!DocumentVersion=[100]\n").arg(name);
  for (const QString& line : lines) text += line + QLatin1Char('\n');
  return text.toUtf8();
}

// The canvas drawn by its own paint only, over a colour that no style uses.
QImage RenderedView(QWidget* canvas) {
  // One image pixel for each widget point, so the tests can use view coordinates directly.
  QImage image(canvas->size(), QImage::Format_RGB32);
  image.fill(kStyleUnpainted);
  // DrawChildren without the window background keeps the fill colour wherever the canvas's paint
  // draws nothing.
  canvas->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

class StyleWindowTest : public ::testing::Test {
 protected:
  StyleWindowTest() {
    OrvelStyleMng::SetThemeRoot({});
    OrvelStyleMng::ResetForTesting();
    // The line colour is set once, on "app", and the packages below it are expected to inherit it;
    // hexadecimal 10 is 16, which gives kStyleLine. Only the preview overrides the line width,
    // with 0.
    QStringList lines = {"app.*lineColor=[&c101010]", "app.folderView.preview.*lineWidth=[0]"};
    // Turns each colour into the document's notation: QColor(200, 40, 40) has the name "#c82828",
    // which loses its "#" and becomes "C82828".
    for (const auto& [pkg, color] : StyleFills())
      lines << QStringLiteral("%1.*fillColor=[&c%2]").arg(pkg, color.name().mid(1).toUpper());
    WriteStyleText(Folder("A") / "style.ppref", StyleDocument("Class:OrvelStyle", lines));
    // If this document were accepted by mistake, the label would change to "B".
    WriteStyleText(Folder("B") / "style.ppref", StyleDocument("Class:Other", {"app.*fillColor=[&c000000]"}));
    fs::create_directories(Folder("C"));
  }
  ~StyleWindowTest() override {
    // The window goes before the style is reset, so no view is left that could paint during the
    // reset.
    delete window_.data();
    OrvelStyleMng::ResetForTesting();
  }

  fs::path Folder(const char* name) const { return xdgData_.Path() / "themes" / name; }
  QString Label() const { return window_->Control<QLabel>("STStyleName")->text(); }
  // Presses "Select" with the folder as the dialog's answer (none: cancelled).
  void Select(const char* folder) {
    if (folder) dialogs_->folderAnswers.push_back(Folder(folder));
    window_->Control<QPushButton>("PBOpenStyle")->click();
  }
  SandboxCanvas* View(const char* name) const { return window_->Control<SandboxCanvas>(name); }

  TestSupport::ScopedTempDir dataDir_{"ORVEL_DATA_DIR"};
  TestSupport::ScopedTempDir xdgData_{"XDG_DATA_HOME"};
  TestSupport::ScopedDialogs dialogs_;
  // Initialised last, so the data folders and the scripted dialogs are already in place when the
  // window is made. The constructor body, with its style reset, runs only after this.
  QPointer<WinDebugSandBox_Style> window_ = WinDebugSandBox_Style::Instance();
};

TEST_F(StyleWindowTest, TheLabelFollowsTheCurrentStyleAndTheMessagesSayWhatHappened) {
  EXPECT_EQ(Label(), "(none)");
  QStringList labelsAtMessages;
  // Reads the label at the moment of each message, which shows the order of message and label
  // change.
  dialogs_->onAlert = [&](const AlertRequest&) { labelsAtMessages << Label(); };

  Select("A");
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList({"スタイルが変更されました"}));
  EXPECT_EQ(labelsAtMessages, QStringList({"(none)"}));  // the message comes first
  EXPECT_EQ(Label(), "A");
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "A");

  Select("B");  // not a style document: silently refused
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(Label(), "A");

  // The folder exists but holds no style.ppref; unlike the refused document this brings a message,
  // and the current style stays.
  Select("C");
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList({"スタイルが変更されました", "style.pprefが見つかりません"}));
  EXPECT_EQ(Label(), "A");
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "A");

  Select(nullptr);
  // Four presses, four questions, but two messages: A was loaded and C lacked the file, while B
  // and the cancelled dialog stayed silent.
  EXPECT_EQ(dialogs_->folderAsks.size(), 4u);
  EXPECT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(Label(), "A");
}

TEST_F(StyleWindowTest, WithoutACurrentStyleARefusedDocumentLeavesNone) {
  Select("B");
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_EQ(Label(), "(none)");
  Select("A");
  // A new window starts with "(none)", whatever style is current.
  delete window_.data();
  window_ = WinDebugSandBox_Style::Instance();
  EXPECT_EQ(Label(), "(none)");
}

TEST_F(StyleWindowTest, EachViewPaintsItsPackageFillUnderOutlineDiagonalAndText) {
  Select("A");
  const struct {
    const char* view;
    QString pkg;
    bool outlined;
  } views[] = {
      {"ViewApp", "app", true},
      {"ViewTool", "app.folderView.tool", true},
      {"ViewDir", "app.folderView.dirList", true},
      {"ViewPanel", "app.folderView.panel", true},
      {"ViewPreview", "app.folderView.preview", false},  // line width 0
  };
  for (const auto& row : views) {
    SCOPED_TRACE(row.view);
    const QImage image = RenderedView(View(row.view));
    const QColor fill = StyleFills().at(row.pkg);
    // With a line width of 0 no line is drawn, so the outline and diagonal pixels must show the
    // fill.
    const QColor line = row.outlined ? kStyleLine : fill;
    EXPECT_EQ(image.pixelColor(5, 40), fill);
    EXPECT_EQ(image.pixelColor(0, 30), line);  // the outline
    EXPECT_EQ(image.pixelColor(image.width() - 1, 30), line);
    const int x = 100;
    // The diagonal runs from the top left to the bottom right corner, so y grows with x by height
    // / width: in a view of 200 by 100, x = 100 gives y = 50.
    EXPECT_EQ(image.pixelColor(x, qRound(x * double(image.height()) / image.width())), line);  // the diagonal
    // The package path in the text colour, somewhere along the first line.
    bool text = false;
    // The glyphs depend on the font, so no exact pixel can be named. One pixel in columns 10 to 59
    // and rows 8 to 21 that is neither fill nor line is enough.
    for (int y = 8; y < 22 && !text; ++y)
      for (int tx = 10; tx < 60 && !text; ++tx) text = image.pixelColor(tx, y) != fill && image.pixelColor(tx, y) != line;
    EXPECT_TRUE(text);
  }
}

TEST_F(StyleWindowTest, TheTabViewPaintsTwoTabsAndABarAndNothingElse) {
  Select("A");
  const QImage image = RenderedView(View("ViewTab"));
  ASSERT_EQ(image.size(), QSize(314, 62));
  // The tabs cover columns 20 to 139 and 141 to 260, which leaves column 140 free. The bar starts
  // at 20 and is 294 wide, so it ends at 313, the last column of the view.
  const struct {
    QString pkg;
    QRect strip;
  } strips[] = {
      {"app.folderView.tab.active", QRect(20, 39, 120, 20)},
      {"app.folderView.tab.inactive", QRect(141, 39, 120, 20)},
      {"app.folderView.tab.bar", QRect(20, 59, 294, 3)},
  };
  for (const auto& row : strips) {
    SCOPED_TRACE(row.pkg.toStdString());
    const QColor fill = StyleFills().at(row.pkg);
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != fill) continue;
        // Checks the reverse direction: every pixel with a package's fill must lie in its strip,
        // so nothing is painted outside.
        ASSERT_TRUE(row.strip.contains(x, y)) << x << "," << y;
        ++inside;
      }
    }
    // Without this the loop would also pass for a package that was never painted.
    EXPECT_GT(inside, 0);
  }
  EXPECT_EQ(image.pixelColor(5, 5), kStyleUnpainted);
  EXPECT_EQ(image.pixelColor(140, 45), kStyleUnpainted);  // the point between the tabs
  // The bar runs out past the right edge: its outline's right side is cut off.
  EXPECT_EQ(image.pixelColor(313, 59), kStyleLine);
  // The bar is 3 high: row 59 is its upper line, row 60 its fill. A right side drawn inside the
  // view would show the line colour here.
  EXPECT_EQ(image.pixelColor(313, 60), StyleFills().at("app.folderView.tab.bar"));
}

TEST_F(StyleWindowTest, PaintRepaintsEveryViewAndTheDrawingObjectsAreKept) {
  // The drawing objects are made by the first painting, not with the window, so the dictionary has
  // no value before show().
  EXPECT_FALSE(window_->SGDic().has_value());
  window_->show();
  QApplication::processEvents();
  ASSERT_TRUE(window_->SGDic().has_value());
  // One object for each of the 8 packages, although no style has been selected in this test.
  EXPECT_EQ(window_->SGDic()->size(), 8u);

  class PaintCounter : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++counts[watched->objectName()];
      // Returning false passes the event on, so the views still paint while they are counted.
      return false;
    }
    std::map<QString, int> counts;
  } counter;
  const char* names[] = {"ViewApp", "ViewTool", "ViewTab", "ViewDir", "ViewPanel", "ViewPreview"};
  for (const char* name : names) View(name)->installEventFilter(&counter);
  QApplication::processEvents();
  // An idle window must not repaint by itself; otherwise the counts below would prove nothing
  // about the button.
  EXPECT_TRUE(counter.counts.empty());
  window_->Control<QPushButton>("PBPaint")->click();
  QApplication::processEvents();
  // At least one, as a single press may lead to several paint events.
  for (const char* name : names) EXPECT_GE(counter.counts[name], 1) << name;
  for (const char* name : names) View(name)->removeEventFilter(&counter);

  // Copies the shared pointers, which keeps the objects alive, so a replacement could not get an
  // old address.
  const std::vector<std::pair<QString, std::shared_ptr<OrvelStyleGraphics>>> before = *window_->SGDic();
  for (const char* name : names) RenderedView(View(name));
  // The entries compare by pointer: objects rebuilt with the same settings would fail.
  EXPECT_EQ(*window_->SGDic(), before);
  std::vector<QString> paths;
  for (const auto& entry : before) paths.push_back(entry.first);
  std::vector<QString> expected;
  for (const auto& entry : StyleFills()) expected.push_back(entry.first);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, expected);
}

}  // namespace
