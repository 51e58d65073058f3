// The alias and bookmark window: in both columns, select, create and resolve, the icons at both
// ends, and what resolves after a rename or a deletion.
#include "sandbox/WinDebugSandBox_Alias.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "osbridge/FileFacts.h"
#include "sandbox/SandboxCanvas.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The buttons and canvases of one column.
struct Column {
  // Becomes the suffix of the test's name, through the name function given to
  // INSTANTIATE_TEST_SUITE_P.
  const char* name;
  const char* select;
  const char* create;
  const char* resolve;
  // The text field that shows the created record of this column.
  const char* text;
  // Filled by select with the icon of the chosen file.
  const char* upperIcon;
  // Filled by resolve with the icon of the file that was found.
  const char* lowerIcon;
};

// The two columns differ only in the names of their controls, so the same test bodies run on
// either by looking the names up through GetParam().
const Column kAliasColumn{"alias", "PushButton1", "PushButton2", "PushButton3", "TAAliasRecord", "CaIcon1", "CaIcon2"};
const Column kBookmarkColumn{"bookmark", "PushButton4", "PushButton5", "PushButton6", "TABookmark", "CaIconBm1",
                             "CaIconBm2"};

// Every icon is one colour, told by the item's name, so a canvas shows whose icon it holds.
QColor IconColour(const fs::path& item) {
  // The colours follow the names the tests use: red before the rename to c.jpg, green after it,
  // blue for anything else.
  return item.filename() == "a b.jpg" ? QColor(Qt::red) : item.filename() == "c.jpg" ? QColor(Qt::green) : QColor(Qt::blue);
}

// Runs the window with scripted file dialogs and a made-up icon source, so the pixels of a canvas
// tell which file an icon was made for. The tests act through button clicks and name the controls
// through GetParam().
class AliasWindowTest : public ::testing::TestWithParam<Column> {
 protected:
  AliasWindowTest() {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    // Set before the window exists, so that the icons it asks for come from here and have exactly
    // the requested size.
    OrvelFile::SetIconSource([](const fs::path& item, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(IconColour(item));
      return icon;
    });
    // The file must really exist, since its device and inode numbers are part of the record that
    // the tests compare.
    QFile out(QString::fromStdString(file_.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("picture");
    out.close();
    window_ = WinDebugSandBox_Alias::Instance();
    window_->show();
  }
  ~AliasWindowTest() override {
    // The window is deleted first, while the icon source and the log sink it may use are still in
    // place.
    delete window_.data();
    OrvelFile::SetIconSource(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }

  void Press(const char* button) { window_->Control<QPushButton>(button)->click(); }
  // The answer is queued before the click, because the dialog asks for it while the click is being
  // handled.
  void Select(const fs::path& file) {
    dialogs_->openAnswers.push_back(file);
    Press(GetParam().select);
  }
  const QImage& Icon(const char* canvas) const { return window_->Control<SandboxCanvas>(canvas)->Backdrop(); }
  // The colour in the middle of a canvas's icon; invalid when it has none.
  QColor IconShown(const char* canvas) const {
    // An empty canvas gives an invalid colour, which equals none of the three icon colours.
    const QImage& icon = Icon(canvas);
    return icon.isNull() ? QColor() : icon.pixelColor(icon.width() / 2, icon.height() / 2);
  }
  QString Text() const { return window_->Control<QPlainTextEdit>(GetParam().text)->toPlainText(); }
  QStringList Alerts() const { return dialogs_->AlertMessages(); }

  TestSupport::ScopedTempDir dir_;
  TestSupport::ScopedDialogs dialogs_;
  // Built from dir_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path file_ = dir_.Path() / "a b.jpg";
  QPointer<WinDebugSandBox_Alias> window_;
};

TEST_P(AliasWindowTest, SelectShowsTheIconAtTheCanvasSizeInDevicePixels) {
  Select(file_);
  const QImage& icon = Icon(GetParam().upperIcon);
  // The canvas is 100 units wide; at a device pixel ratio of 1.5, for example, the icon needs 150
  // pixels a side.
  const int side = int(100 * window_->devicePixelRatioF());
  EXPECT_EQ(icon.size(), QSize(side, side));
  EXPECT_EQ(icon.devicePixelRatio(), window_->devicePixelRatioF());
  EXPECT_EQ(IconShown(GetParam().upperIcon), QColor(Qt::red));
  // Selecting fills the upper canvas alone; the lower one waits for resolve.
  EXPECT_TRUE(Icon(GetParam().lowerIcon).isNull());
}

TEST_P(AliasWindowTest, CreateShowsTheRecordOfTheFile) {
  Select(file_);
  Press(GetParam().create);
  // The expected numbers are read from the file system here, because they differ from run to run.
  struct stat st {};
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  // The record has two lines: the file's URL, in which the blank of "a b.jpg" reads %20, and then
  // the device and inode numbers joined by a colon.
  EXPECT_EQ(Text(), FileFacts::URLPath(dir_.Path()) + "/a%20b.jpg\n" + QString::number(st.st_dev) + ":" +
                        QString::number(st.st_ino));
}

TEST_P(AliasWindowTest, ResolveFindsTheFileAlsoAfterARenameAndFailsOnceItIsDeleted) {
  Select(file_);
  Press(GetParam().create);
  Press(GetParam().resolve);
  EXPECT_EQ(IconShown(GetParam().lowerIcon), QColor(Qt::red));

  const fs::path renamed = dir_.Path() / "c.jpg";
  // A rename within the folder keeps device and inode but makes the recorded path invalid, so the
  // next resolve can succeed only by finding the file under its new name.
  fs::rename(file_, renamed);
  Press(GetParam().resolve);
  EXPECT_EQ(IconShown(GetParam().lowerIcon), QColor(Qt::green));
  EXPECT_TRUE(Alerts().isEmpty());

  // cacheKey() changes when an image is replaced or altered, so an equal key afterwards means that
  // the failed resolve left the old icon untouched.
  const qint64 before = Icon(GetParam().lowerIcon).cacheKey();
  fs::remove(renamed);
  Press(GetParam().resolve);
  EXPECT_EQ(Alerts(), QStringList{"fail to resolve alias."});
  EXPECT_EQ(Icon(GetParam().lowerIcon).cacheKey(), before);
}

TEST_P(AliasWindowTest, ResolveBeforeCreateAndCreateBeforeSelectDoNothing) {
  // Both buttons are pressed in the wrong order on a fresh window: there is no record to resolve
  // and no selection to create one from. Neither may raise an alert.
  Press(GetParam().resolve);
  Press(GetParam().create);
  EXPECT_TRUE(Alerts().isEmpty());
  EXPECT_EQ(Text(), QString());
  EXPECT_TRUE(Icon(GetParam().lowerIcon).isNull());
  Select(file_);
  Press(GetParam().resolve);  // selected, but nothing created yet
  EXPECT_TRUE(Alerts().isEmpty());
  EXPECT_TRUE(Icon(GetParam().lowerIcon).isNull());
}

TEST_P(AliasWindowTest, ResolveUsesTheCreatedRecordNotTheEditedText) {
  Select(file_);
  Press(GetParam().create);
  // This text names a place and a pair of numbers that do not belong to the file. Resolving from
  // the field would miss it, so the red icon shows that the stored record was used.
  window_->Control<QPlainTextEdit>(GetParam().text)->setPlainText("file:///nowhere\n1:2");
  Press(GetParam().resolve);
  EXPECT_TRUE(Alerts().isEmpty());
  EXPECT_EQ(IconShown(GetParam().lowerIcon), QColor(Qt::red));
}

TEST_P(AliasWindowTest, ACancelledSelectKeepsTheSelectionItsIconAndTheRecord) {
  Select(file_);
  Press(GetParam().create);
  const QString record = Text();
  const qint64 icon = Icon(GetParam().upperIcon).cacheKey();
  Press(GetParam().select);  // nothing scripted: cancelled
  // The second dialog did appear; without this check a button that did nothing would pass as a
  // cancelled choice.
  ASSERT_EQ(dialogs_->openAsks.size(), 2u);
  EXPECT_EQ(Icon(GetParam().upperIcon).cacheKey(), icon);
  EXPECT_EQ(Text(), record);
  // Creating again after the cancel must give the same record, which shows that the selection
  // itself survived and not just its display.
  Press(GetParam().create);  // still the first selection
  EXPECT_EQ(Text(), record);
}

INSTANTIATE_TEST_SUITE_P(BothColumns, AliasWindowTest, ::testing::Values(kAliasColumn, kBookmarkColumn),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AliasWindowColumnsTest, BothColumnsMakeTheSameBytesForOneFile) {
  TestSupport::ScopedTempDir dir;
  TestSupport::ScopedDialogs dialogs;
  const fs::path file = dir.Path() / "same.jpg";
  QFile out(QString::fromStdString(file.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  QPointer<WinDebugSandBox_Alias> window = WinDebugSandBox_Alias::Instance();
  // Deletes the window however the test ends, also when an ASSERT returns early. Declared after
  // dialogs, it runs before they are taken away.
  TestSupport::OnExit close([&] { delete window.data(); });
  // One answer for each of the two select buttons, both naming the same file.
  dialogs->openAnswers = {file, file};
  // Select and create of the alias column, then the same for the bookmark column; a create button
  // needs the selection before it.
  for (const char* button : {"PushButton1", "PushButton2", "PushButton4", "PushButton5"})
    window->Control<QPushButton>(button)->click();
  // Without this check two empty records would count as equal.
  EXPECT_FALSE(window->AR().isEmpty());
  EXPECT_EQ(window->AR(), window->BM());
}

// Run by the test below in a process of its own, at Qt's scale factor 2.
TEST(AliasWindowSf2, DISABLED_IconsAreMadeAtTwiceTheCanvasSize) {
  // The 200 pixels expected below hold only under this factor, so a run without it stops here.
  ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
  TestSupport::ScopedTempDir dir;
  TestSupport::ScopedDialogs dialogs;
  const fs::path file = dir.Path() / "sf2.jpg";
  QFile out(QString::fromStdString(file.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  QPointer<WinDebugSandBox_Alias> window = WinDebugSandBox_Alias::Instance();
  TestSupport::OnExit close([&] { delete window.data(); });
  window->show();
  dialogs->openAnswers = {file};
  window->Control<QPushButton>("PushButton1")->click();
  const QImage& icon = window->Control<SandboxCanvas>("CaIcon1")->Backdrop();
  // Twice the canvas's 100 units in each direction, with the matching ratio stored in the image.
  EXPECT_EQ(icon.size(), QSize(200, 200));
  EXPECT_EQ(icon.devicePixelRatio(), 2.0);
}

TEST(AliasWindowColumnsTest, UnderScaleFactor2TheIconsHave200Pixels) {
  QProcess child;
  // Qt reads the scale factor when the application starts, so it can't be changed in this process.
  // The test program therefore starts itself again with an extended copy of its environment.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_SCALE_FACTOR", "2");
  child.setProcessEnvironment(env);
  // Joins both output streams, so that a failure message below contains everything the child
  // wrote.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=AliasWindowSf2.*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // An exit code of 0 alone would also come from a filter that matches no test; this line proves
  // that the one test really ran.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

}  // namespace
