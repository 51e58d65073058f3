// The clipboard window on the in-process clipboard: its pages and title, the text written back,
// the shared menu bar's pass with the window in front, the picture jobs, dragging, resizing and
// the application command that shows it. ClipboardX11 runs against a clipboard owned by
// another program under Xvfb.
#include "export/WinClipboard.h"

#include "ClipboardTestSupport.h"
#include "ViewerCommandsSupport.h"

#include "app/AppMenuHandlers.h"
#include "app/Menu.h"
#include "core/TextFileIO.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "messages/MC.h"
#include "core/PictureObject.h"
#include "export/ClipboardTasks.h"
#include "export/ExportRegistration.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/PictureWrite.h"
#include "ExportTestSupport.h"
#include "export/OrvelGraphicsExporter.h"
#include "osbridge/ClipboardPicture.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"
#include "support/MadePictures.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditTurn.h"
#include "support/FakeViewerServices.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "tasks/TaskGroup.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"
#include "widgets/DragableCanvas.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QColorSpace>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace ExportTest {
namespace {

using TestSupport::PumpUntil;

// A window of its own that counts its reads and records the jobs it is asked to post.
class ProbeClipboard : public WinClipboard {
 public:
  int updates = 0;
  std::vector<std::shared_ptr<PicEditTask>> posted;
  bool postForReal = true;

  void UpdateContents() override {
    ++updates;
    WinClipboard::UpdateContents();
  }
  void PostImgTask(const std::shared_ptr<PicEditTask>& task) override {
    posted.push_back(task);
    if (postForReal) WinClipboard::PostImgTask(task);
  }
};

class FilterObject : public Object {
 public:
  QString FullTypeName() const override { return QStringLiteral("FilterObject"); }
};

QAction* Item(const char* name) {
  QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name));
  EXPECT_TRUE(item) << name;
  return item;
}

const char* const kWindowItems[] = {"FileSaveSeve", "FileClose",  "EditCopy",  "EditPaste",
                                    "EditSelectAll", "MPicColorHSV", "MPicFilterEdit", "MPicRefH",
                                    "MPicRefV",     "MPicTurnL",  "MPicTurnR", "MPicRotateWithAngle",
                                    "MPicResize"};

// The filter engine's items of the Picture menu: colour adjustment, blur ... kaleidoscope.
const char* const kEngineItems[] = {"MPicCustomCIHSVAdjust", "MPicCIColorControls", "MPicCIExposureAdjust",
                                    "MPicCIGammaAdjust",     "MPicCIGaussianBlur",  "MPicCIUnsharpMask",
                                    "MPicCINoiseReduction",  "MPicCIMotionBlur",    "MPicCIZoomBlur",
                                    "MPicCICrystallize",     "MPicCIBloom",         "MPicCIGloom",
                                    "MPicCIEdges",           "MPicCIPixellate",     "MPicCIPointillize",
                                    "MPicCIKaleidoscope"};

class WinClipboardTest : public ::testing::Test {
 protected:
  WinClipboardTest() {
    WindowOrder::Install();
    Menu::Menu();
    MenuDispatch::Install();
    edits_ = std::make_shared<PictureEditService>();
    edits_->Reflect = [](bool h, bool v) -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditReflect>(QImage(), h, v); };
    edits_->Turn = [](bool clockwise) -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditTurn>(QImage(), clockwise); };
    edits_->Rotate = [this] { return Scripted(); };
    edits_->Resizer = [this] { return Scripted(); };
    edits_->ChangeColor = [this] { return Scripted(); };
    edits_->Filter = [this](const std::shared_ptr<Object>&) { return Scripted(); };
    edits_->PictureFilterMenuFilter = [](int64_t index) -> std::shared_ptr<Object> {
      return index == 0 ? std::make_shared<FilterObject>() : nullptr;
    };
    edits_->CoreImageFilterFactory = [this](const QString& className) -> std::shared_ptr<Object> {
      engineFilters_.push_back(className);
      return std::make_shared<FilterObject>();
    };
    edits_->CoreImageFilterOnPicture = [this](const QImage& picture, const std::shared_ptr<Object>&,
                                              const Coordinates::sRect& rect, MivoImgEditor* editor) {
      engineEdits_.push_back({picture, rect, editor});
      return Scripted();
    };
    editScope_ = PictureEditService::Install(edits_);
    Clipboard()->clear();
  }
  ~WinClipboardTest() override {
    for (const QPointer<WinClipboard>& window : opened_) {
      if (!window) continue;
      // A job still running waits for the main thread: let it end before the window goes.
      if (const std::shared_ptr<TaskMng> manager = window->TM()) PumpUntil([&] { return !manager->IsRunning(); });
      window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clipboard()->clear();
  }

  // An edit whose dialog answers as settingsAnswer_; it mirrors its input in place.
  std::shared_ptr<PicEditTask> Scripted() {
    auto edit = MakeTask<ScriptedEdit>();
    edit->settings = [this](const QImage& preview) {
      previews_.push_back(preview);
      return settingsAnswer_;
    };
    edit->run = [](const QImage& picture) { return picture.mirrored(true, true); };
    return edit;
  }

  // A shown window, its first resize over and its poll running.
  template <class W = ProbeClipboard>
  W* Open() {
    auto* window = new W();
    opened_.push_back(window);
    window->show();
    EXPECT_TRUE(PumpUntil([window] { return window->Timer1()->isActive(); }));
    return window;
  }
  void Pass(WinClipboard* window) {
    WindowOrder::BringToFront(window);
    MenuDispatch::EnableMenuItems();
  }
  bool Choose(WinClipboard* window, const char* name) {
    const MenuHandlerTable::Handler handler = window->MenuHandlers().Find(QString::fromLatin1(name));
    return handler && handler();
  }
  bool Idle(WinClipboard* window) {
    const std::shared_ptr<TaskMng> manager = window->TM();
    return !manager || PumpUntil([&] { return !manager->IsRunning(); });
  }

  std::shared_ptr<PictureEditService> edits_;
  ServiceScope editScope_;
  bool settingsAnswer_ = true;
  std::vector<QImage> previews_;
  std::vector<QPointer<WinClipboard>> opened_;
  // What the filter engine's makers were asked for.
  struct EngineEdit {
    QImage picture;
    Coordinates::sRect rect;
    MivoImgEditor* editor;
  };
  std::vector<QString> engineFilters_;
  std::vector<EngineEdit> engineEdits_;
};

// ---- painting ----

TEST(WinClipboardPlacement, FitsCentresAndNeverEnlarges) {
  struct Case {
    QSize picture;
    QRect rect;
    float scale;
  };
  const QSize canvas(509, 383);
  for (const Case& c : {Case{{1018, 383}, {0, 95, 509, 192}, 0.5f}, Case{{300, 200}, {104, 91, 300, 200}, 1.0f},
                        Case{{100, 766}, {229, 0, 50, 383}, 0.5f}, Case{{509, 383}, {0, 0, 509, 383}, 1.0f}}) {
    const WinClipboard::Placement placed = WinClipboard::PlacePicture(canvas, c.picture);
    EXPECT_EQ(placed.rect, c.rect) << c.picture.width() << "x" << c.picture.height();
    EXPECT_FLOAT_EQ(placed.scale, c.scale);
  }
}

TEST_F(WinClipboardTest, APictureIsDrawnFittedWithItsOutlineAndSizeInTheTitle) {
  struct Case {
    QSize picture;
    QRect drawn;
    const char* title;
  };
  ProbeClipboard* window = Open();
  for (const Case& c : {Case{{1018, 383}, {0, 95, 509, 192}, "クリップボード(1018px*383px) @ 50%"},
                        Case{{300, 200}, {104, 91, 300, 200}, "クリップボード(300px*200px) @ 100%"}}) {
    Clipboard()->setImage(Quadrants(c.picture.width(), c.picture.height()));
    window->UpdateContents();
    EXPECT_EQ(window->ContentType(), WinClipboard::kPicturePage);
    QCoreApplication::processEvents();  // the page's layout
    ASSERT_EQ(window->CanImg()->size(), QSize(509, 383));
    const QImage shot = window->CanImg()->grab().toImage();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
    const QRgb grey = qRgb(128, 128, 128);
    EXPECT_EQ(shot.pixel(c.drawn.topLeft()), grey);
    EXPECT_EQ(shot.pixel(c.drawn.bottomRight()), grey);
    EXPECT_EQ(shot.pixel(c.drawn.x() + c.drawn.width() / 4, c.drawn.y() + c.drawn.height() / 4), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(c.drawn.x() + c.drawn.width() * 3 / 4, c.drawn.y() + c.drawn.height() * 3 / 4),
              qRgb(255, 255, 0));
    // Above the picture: the window's background, no outline.
    const QRgb above = shot.pixel(c.drawn.center().x(), c.drawn.y() - 1);
    EXPECT_NE(above, grey);
    EXPECT_NE(above, qRgb(255, 0, 0));
  }
}

// ---- text ----

TEST_F(WinClipboardTest, TextShowsOnTheTextPageWithItsLength) {
  Clipboard()->setText(QStringLiteral("twelve chars"));
  ProbeClipboard* window = Open();
  EXPECT_EQ(window->ContentType(), WinClipboard::kTextPage);
  EXPECT_EQ(window->EFTextView()->toPlainText(), QStringLiteral("twelve chars"));
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("クリップボード(12文字)"));
  EXPECT_TRUE(window->ClipImg().isNull());
  ASSERT_TRUE(Choose(window, "EditSelectAll"));
  EXPECT_EQ(window->EFTextView()->textCursor().selectedText(), QStringLiteral("twelve chars"));

  // A picture wins over text; an empty clipboard shows the notice.
  auto both = new QMimeData();
  both->setText(QStringLiteral("words"));
  both->setImageData(Quadrants(10, 10));
  Clipboard()->setMimeData(both);
  window->UpdateContents();
  EXPECT_EQ(window->ContentType(), WinClipboard::kPicturePage);
  Clipboard()->clear();
  window->UpdateContents();
  EXPECT_EQ(window->ContentType(), WinClipboard::kNoticePage);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("クリップボード"));
  EXPECT_EQ(window->StaticText1()->text(), QString::fromUtf8("クリップボードには画像・テキストがありません"));
}

TEST_F(WinClipboardTest, TheFieldFollowsTheClipboardExactlyAndKeysWriteBack) {
  Clipboard()->setText(QStringLiteral("start"));
  ProbeClipboard* window = Open();
  QPlainTextEdit* field = window->EFTextView();
  field->setPlainText(QStringLiteral("abc"));
  EXPECT_EQ(Clipboard()->text(), QStringLiteral("abc"));
  // Differing only in letter case is a different text.
  Clipboard()->setText(QStringLiteral("ABC"));
  window->UpdateContents();
  EXPECT_EQ(field->toPlainText(), QStringLiteral("ABC"));

  field->moveCursor(QTextCursor::End);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
  QApplication::sendEvent(field, &press);
  EXPECT_EQ(Clipboard()->text(), QStringLiteral("ABCd"));
  // The clipboard now agrees with the field, which a poll leaves alone with its cursor.
  window->UpdateContents();
  EXPECT_EQ(field->toPlainText(), QStringLiteral("ABCd"));
  EXPECT_EQ(field->textCursor().position(), 4);
}

TEST_F(WinClipboardTest, TextIsShownAndWrittenBackAsItCame) {
  struct Case {
    const char* name;
    QString text;
  };
  ProbeClipboard* window = Open();
  QPlainTextEdit* field = window->EFTextView();
  for (const Case& c : {Case{"markup", QStringLiteral("<b>x</b>")},
                        Case{"windows breaks", QStringLiteral("one\r\ntwo")},
                        Case{"no-break space", QStringLiteral("a\u00a0b")}}) {
    Clipboard()->setText(c.text);
    window->UpdateContents();
    if (c.text.startsWith(QLatin1Char('<'))) {
      EXPECT_EQ(field->toPlainText(), c.text) << c.name;
    }
    field->moveCursor(QTextCursor::Start);
    field->moveCursor(QTextCursor::Right);
    window->UpdateContents();
    EXPECT_EQ(field->textCursor().position(), 1) << c.name << ": a poll replaced the field";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(Clipboard()->text(), c.text) << c.name;
  }

  // The window's polls never write: the clipboard's other formats stay.
  auto rich = new QMimeData();
  rich->setText(QStringLiteral("x"));
  rich->setHtml(QStringLiteral("<b>x</b>"));
  Clipboard()->setMimeData(rich);
  window->UpdateContents();
  window->UpdateContents();
  EXPECT_TRUE(Clipboard()->mimeData()->hasHtml());
}

// ---- the menu bar ----

TEST_F(WinClipboardTest, TheMenuPassFollowsTheClipboard) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::vector<std::string> enabled;
  };
  std::vector<std::string> pictureItems = {"FileClose",           "FileSaveSeve", "MPicColorHSV", "MPicFilterEdit",
                                           "MPicRefH",            "MPicRefV",     "MPicTurnL",    "MPicTurnR",
                                           "MPicRotateWithAngle", "MPicResize"};
  pictureItems.insert(pictureItems.end(), std::begin(kEngineItems), std::end(kEngineItems));
  std::vector<std::string> withoutDialogs = pictureItems;
  std::erase(withoutDialogs, "MPicRotateWithAngle");
  std::erase(withoutDialogs, "MPicResize");
  ProbeClipboard* window = Open();
  for (const Case& c :
       {Case{"empty", [] { Clipboard()->clear(); }, {"FileClose"}},
        Case{"text", [] { Clipboard()->setText(QStringLiteral("t")); }, {"FileClose", "EditSelectAll"}},
        Case{"picture", [] { Clipboard()->setImage(Quadrants(8, 8)); }, pictureItems},
        Case{"picture, no rotate or resize maker",
             [this] {
               Clipboard()->setImage(Quadrants(8, 8));
               edits_->Rotate = nullptr;
               edits_->Resizer = nullptr;
             },
             withoutDialogs}}) {
    c.setUp();
    window->UpdateContents();
    Pass(window);
    for (const char* name : kWindowItems)
      EXPECT_EQ(Item(name)->isEnabled(), std::find(c.enabled.begin(), c.enabled.end(), name) != c.enabled.end())
          << c.what << ": " << name;
    for (const char* name : kEngineItems)
      EXPECT_EQ(Item(name)->isEnabled(), std::find(c.enabled.begin(), c.enabled.end(), name) != c.enabled.end())
          << c.what << ": " << name;
    QMenu* filters = MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"));
    ASSERT_TRUE(filters);
    const bool picture = !window->ClipImg().isNull();
    // A filter entry without a filter file stays hidden, and Qt keeps a hidden action disabled.
    for (QAction* entry : filters->actions()) {
      if (!entry->isSeparator() && entry->isVisible()) {
        EXPECT_EQ(entry->isEnabled(), picture) << c.what << ": " << entry->objectName().toStdString();
      }
    }
  }
  EXPECT_EQ(window->MenuHandlers().Names().size(), 14 + PictureEditService::CoreImageCommands().size());
  EXPECT_TRUE(window->MenuHandlers().Names().contains(QStringLiteral("MpicRefV")));
}

// ---- picture jobs ----

TEST_F(WinClipboardTest, TwoTurnsInARowTurnTheClipboardHalfWay) {
  const QImage picture = Quadrants(30, 20);
  Clipboard()->setImage(picture);
  ProbeClipboard* window = Open();
  ASSERT_TRUE(Choose(window, "MPicTurnR"));
  ASSERT_TRUE(Choose(window, "MPicTurnR"));
  ASSERT_TRUE(Idle(window));
  const QImage expected = picture.transformed(QTransform().rotate(180));
  EXPECT_EQ(ClipboardImage(), expected);
  window->UpdateContents();
  EXPECT_EQ(window->ClipImg(), expected);

  // A flip chosen through its oddly spelled handler.
  ASSERT_TRUE(Choose(window, "MPicRefV"));
  ASSERT_TRUE(Idle(window));
  EXPECT_EQ(ClipboardImage(), expected.mirrored(true, false));
}

TEST_F(WinClipboardTest, OnlyEditsThatChangeTheirInputGetACopyFirst) {
  auto names = [](const std::shared_ptr<TaskGroup>& group) {
    std::vector<std::string> types;
    for (const std::shared_ptr<Task>& member : group->Members()) types.push_back(member->FullTypeName().toStdString());
    return types;
  };
  EXPECT_EQ(names(WinClipboard::ImgTaskGroup(MakeTask<ScriptedEdit>())),
            (std::vector<std::string>{"TGetImgFromClipBoard", "TCopyPicture", "PicEditTask", "TSetImgToClipBoard"}));
  EXPECT_EQ(names(WinClipboard::ImgTaskGroup(MakeTask<TPicEditReflect>(QImage(), true, false))),
            (std::vector<std::string>{"TGetImgFromClipBoard", "TPicEditReflect", "TSetImgToClipBoard"}));
  EXPECT_FALSE(WinClipboard::ImgTaskGroup(nullptr));

  // The in-place edit works on the copy: the picture the clipboard handed out stays as it was.
  const QImage picture = Quadrants(12, 8);
  Clipboard()->setImage(picture);
  auto edit = MakeTask<ScriptedEdit>();
  edit->run = [](QImage input) {
    input.fill(Qt::black);
    return input;
  };
  auto group = WinClipboard::ImgTaskGroup(edit);
  ASSERT_TRUE(RunOnWorker(group));
  EXPECT_EQ(ClipboardImage().pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(WinClipboardTest, DialogEditsPostOnlyWhenConfirmed) {
  Clipboard()->setImage(Quadrants(16, 16));
  ProbeClipboard* window = Open();
  window->postForReal = false;
  for (const char* item : {"MPicResize", "MPicRotateWithAngle", "MPicColorHSV", "MPicFilterEdit"}) {
    settingsAnswer_ = false;
    previews_.clear();
    ASSERT_TRUE(Choose(window, item));
    EXPECT_TRUE(window->posted.empty()) << item;
    ASSERT_EQ(previews_.size(), 1u) << item;
    EXPECT_EQ(previews_.front(), window->ClipImg()) << item;
    settingsAnswer_ = true;
    ASSERT_TRUE(Choose(window, item));
    EXPECT_EQ(window->posted.size(), 1u) << item;
    window->posted.clear();
  }
  // A filter entry posts without a dialog; an entry without a filter posts nothing.
  const MenuHandlerTable::IndexedHandler entry = window->MenuHandlers().FindIndexed(QStringLiteral("MPicFilterItem"));
  ASSERT_TRUE(entry);
  previews_.clear();
  entry(1);
  EXPECT_TRUE(window->posted.empty());
  entry(0);
  EXPECT_EQ(window->posted.size(), 1u);
  EXPECT_TRUE(previews_.empty());
}

// Each item of the filter engine opens its filter's dialog on the picture shown and, confirmed,
// filters the whole picture the clipboard holds, in no view.
TEST_F(WinClipboardTest, TheFilterEngineItemsFilterTheClipboardsPicture) {
  const QImage picture = Quadrants(16, 12);
  Clipboard()->setImage(picture);
  ProbeClipboard* window = Open();
  window->postForReal = false;
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands()) {
    SCOPED_TRACE(command.item);
    engineFilters_.clear();
    engineEdits_.clear();
    previews_.clear();
    settingsAnswer_ = false;
    ASSERT_TRUE(Choose(window, command.item));
    EXPECT_EQ(engineFilters_, std::vector<QString>{QString::fromLatin1(command.filterClass)});
    ASSERT_EQ(previews_.size(), 1u);
    EXPECT_EQ(previews_.front(), window->ClipImg());
    EXPECT_TRUE(window->posted.empty());
    settingsAnswer_ = true;
    ASSERT_TRUE(Choose(window, command.item));
    ASSERT_EQ(window->posted.size(), 1u);
    // One edit made for each choice, cancelled or not.
    ASSERT_EQ(engineEdits_.size(), 2u);
    for (const EngineEdit& made : engineEdits_) {
      EXPECT_TRUE(made.picture.isNull());
      EXPECT_EQ(made.rect, Coordinates::sRect{});
      EXPECT_EQ(made.editor, nullptr);
    }
    window->posted.clear();
  }
  // Posted, colour adjustment runs on the clipboard's picture: the scripted filter turns it half way.
  window->postForReal = true;
  const QImage turned = picture.mirrored(true, true);
  ASSERT_TRUE(Choose(window, "MPicCustomCIHSVAdjust"));
  EXPECT_TRUE(PumpUntil([&turned] { return ClipboardImage() == turned; }));
}

namespace {

// 7 x 5 straight-alpha colours under alphas from 1 to 255, the first row (30,60,220) at 128.
QImage HalfTransparent() {
  QImage picture(7, 5, QImage::Format_ARGB32);
  const int alphas[] = {1, 17, 33, 64, 127, 128, 254};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, y == 0 ? qRgba(30, 60, 220, 128)
                                    : qRgba(x * 37 % 256, (y * 53 + x) % 256, (x * y * 7 + 5) % 256, alphas[(x + y) % 7]));
  return picture;
}

}  // namespace

// The flips and turns of the clipboard's picture are exact, as in the picture viewer: straight
// half-transparent values, 16 bits a channel and a picture's own colour space (a gamma other than
// sRGB's) all come back moved and unchanged.
TEST_F(WinClipboardTest, FlipsAndTurnsKeepTheClipboardsValues) {
  QImage gamma = HalfTransparent();
  gamma.fill(qRgb(90, 140, 200));
  gamma.setPixel(1, 2, qRgb(3, 250, 17));
  gamma.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, 1.8f));
  QImage deep(7, 5, QImage::Format_RGBA64);
  for (int y = 0; y < deep.height(); ++y)
    for (int x = 0; x < deep.width(); ++x)
      deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 7001 + y * 13 + 1), quint16(y * 9109 + x * 3 + 2),
                                                  quint16((x + 1) * (y + 5) * 1201), quint16(20000 + x * 111 + y)));
  struct Picture {
    const char* name;
    QImage picture;
  };
  struct Command {
    const char* item;
    std::function<QImage(const QImage&)> moved;
  };
  const Command commands[] = {
      {"MPicRefH", [](const QImage& p) { return p.mirrored(false, true); }},
      {"MPicRefV", [](const QImage& p) { return p.mirrored(true, false); }},
      {"MPicTurnR", [](const QImage& p) { return p.transformed(QTransform().rotate(90)); }},
  };
  ProbeClipboard* window = Open();
  int changes = 0;
  // Connected for this test only: the counter's context goes with it.
  QObject counter;
  QObject::connect(Clipboard(), &QClipboard::dataChanged, &counter, [&changes] { ++changes; });
  for (const Picture& source : {Picture{"8-bit half-transparent", HalfTransparent()}, Picture{"gamma 1.8", gamma},
                                Picture{"16-bit", deep}})
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(source.name) + ", " + command.item);
      Clipboard()->setImage(source.picture);
      changes = 0;
      ASSERT_TRUE(Choose(window, command.item));
      // The job has put its picture on the clipboard.
      ASSERT_TRUE(PumpUntil([&changes] { return changes == 1; }));
      const QImage back = Clipboard()->image();
      const QImage expected = command.moved(source.picture);
      ASSERT_EQ(back.size(), expected.size());
      EXPECT_EQ(back.depth(), source.picture.depth());
      EXPECT_EQ(back.colorSpace(), source.picture.colorSpace());
      // Pixel by pixel at 16 bits: a turned copy made by QImage carries no colour space.
      int differing = 0;
      for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
          if (back.pixelColor(x, y).rgba64() != expected.pixelColor(x, y).rgba64()) ++differing;
      EXPECT_EQ(differing, 0);
    }
}

// A picture in a colour space of its own is painted in the screen's colours, as every other view
// shows it; the window keeps the stored values for its edits.
TEST_F(WinClipboardTest, AProfiledPictureIsShownConverted) {
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(qRgb(137, 69, 51));
  picture.setColorSpace(QColorSpace(QColorSpace::ProPhotoRgb));
  const QColor shown =
      QColorSpace(QColorSpace::ProPhotoRgb).transformationToColorSpace(QColorSpace(QColorSpace::SRgb)).map(QColor(137, 69, 51));
  ASSERT_GT(std::abs(shown.red() - 137), 20);
  Clipboard()->setImage(picture);
  ProbeClipboard* window = Open();
  ASSERT_EQ(window->ContentType(), WinClipboard::kPicturePage);
  EXPECT_EQ(window->ClipImg().pixel(20, 15), qRgb(137, 69, 51));
  QCoreApplication::processEvents();  // the page's layout
  const QImage shot = window->CanImg()->grab().toImage();
  const QRect drawn = WinClipboard::PlacePicture(window->CanImg()->size(), picture.size()).rect;
  const QRgb got = shot.pixel(drawn.center());
  EXPECT_LE(std::abs(qRed(got) - shown.red()), 1) << std::hex << got;
  EXPECT_LE(std::abs(qGreen(got) - shown.green()), 1) << std::hex << got;
  EXPECT_LE(std::abs(qBlue(got) - shown.blue()), 1) << std::hex << got;
}

TEST_F(WinClipboardTest, ClosingDropsQueuedJobsButTheRunningOneStillSetsItsPicture) {
  Clipboard()->setImage(Quadrants(10, 10));
  ProbeClipboard* window = Open();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> firstStarted{false};
  std::atomic<bool> secondRan{false};
  auto first = MakeTask<ScriptedNewPictureEdit>();
  first->run = [&firstStarted, released](const QImage&) {
    firstStarted = true;
    released.wait_for(std::chrono::seconds(10));
    return Quadrants(4, 6);
  };
  auto second = MakeTask<ScriptedNewPictureEdit>();
  second->run = [&secondRan](const QImage& picture) {
    secondRan = true;
    return picture;
  };
  window->PostImgTask(first);
  window->PostImgTask(second);
  const std::weak_ptr<TaskMng> manager = window->TM();
  ASSERT_TRUE(PumpUntil([&] { return firstStarted.load(); }));
  window->close();
  release.set_value();
  ASSERT_TRUE(PumpUntil([&] { return manager.expired(); }));
  EXPECT_FALSE(secondRan.load());
  EXPECT_EQ(ClipboardImage(), Quadrants(4, 6));
}

// ---- mouse and resizing ----

TEST_F(WinClipboardTest, HoldingThePictureStopsThePollAndADragMovesTheWindow) {
  Clipboard()->setImage(Quadrants(50, 50));
  ProbeClipboard* window = Open();
  window->move(200, 150);
  QCoreApplication::processEvents();
  const QPoint before = window->geometry().topLeft();
  DragableCanvas* canvas = window->CanImg();
  auto send = [canvas](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  };
  send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(window->Timer1()->isActive());
  EXPECT_EQ(canvas->cursor().shape(), Qt::ClosedHandCursor);
  send(QEvent::MouseMove, {103, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(window->geometry().topLeft(), before + QPoint(3, 0));
  send(QEvent::MouseButtonRelease, {103, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(window->Timer1()->isActive());
  EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(WinClipboardTest, ALiveResizeStopsThePollUntilItSettles) {
  ProbeClipboard* window = Open();
  window->updates = 0;
  for (int width : {520, 540, 560}) {
    QResizeEvent event(QSize(width, 400), window->size());
    QApplication::sendEvent(window, &event);
    EXPECT_FALSE(window->Timer1()->isActive());
  }
  ASSERT_TRUE(PumpUntil([window] { return window->Timer1()->isActive(); }));
  EXPECT_EQ(window->updates, 1);
}

// ---- saving ----

// The clipboard window's Save As with scripted dialogs, the real settings dialogs confirmed, into
// a folder of its own.
class WinClipboardSaveTest : public WinClipboardTest {
 protected:
  WinClipboardSaveTest() {
    OrvelImgSaveFileTypes::_Initialize();
    DialogService::Install(dialogs_);
  }
  ~WinClipboardSaveTest() override { DialogService::Install(nullptr); }

  TestSupport::ScopedTempDir folder_;
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
  ExportTest::SettingsDialogsConfirmed settings_;
};

// The picture viewer's Save As: the formats the exporters write, PNG first; the chosen name's
// format written; a write that fails (a full disk) told with the file and the reason, nothing left.
TEST_F(WinClipboardSaveTest, SaveWritesThePictureInTheChosenFormatOrTellsWhyNot) {
  Clipboard()->setImage(Quadrants(240, 160));
  ProbeClipboard* window = Open();
  struct Case {
    const char* name;
    std::filesystem::path file;
    QByteArray format;  // empty: the disk is full
  };
  const Case cases[] = {
      {"BMP", folder_.Path() / "shot.bmp", "bmp"},
      {"JPEG", folder_.Path() / "shot.jpg", "jpeg"},
      {"no room", folder_.Path() / "full.png", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    dialogs_->typedSaveAnswers.push_back({c.file, QString()});
    {
      std::optional<TestSupport::ScopedFileSizeLimit> full;
      if (c.format.isEmpty()) full.emplace(64);
      ASSERT_TRUE(Choose(window, "FileSaveSeve"));
    }
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
    EXPECT_EQ(dialogs_->typedSaveAsks[0].filters, OrvelImgSaveMng::GetFilters(QStringLiteral("a.png")));
    EXPECT_EQ(dialogs_->typedSaveAsks[0].selectedFilter, QStringLiteral("PNG (*.png)"));
    if (c.format.isEmpty()) {
      EXPECT_FALSE(std::filesystem::exists(c.file));
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_SaveImg()));
      EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(c.file) + QStringLiteral(": ") +
                                                    TextFileIO::ErrnoText(EFBIG));
    } else {
      EXPECT_TRUE(dialogs_->alerts.empty());
      EXPECT_EQ(ExportTest::WrittenFormat(c.file), c.format);
      EXPECT_EQ(QImage(QFile::decodeName(c.file.c_str())).size(), QSize(240, 160));
    }
  }
  // Cancelled: nothing more is written.
  dialogs_->typedSaveAsks.clear();
  ASSERT_TRUE(Choose(window, "FileSaveSeve"));
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);
}

// The picture written is the one shown when Save As began, though the window's poll follows the
// clipboard through the dialog (the user copies the typed name, or another picture).
TEST_F(WinClipboardSaveTest, SaveWritesThePictureShownWhenItBegan) {
  const QImage shown = Quadrants(60, 40);
  for (const bool text : {true, false}) {
    SCOPED_TRACE(text ? "text copied meanwhile" : "another picture copied meanwhile");
    Clipboard()->setImage(shown);
    ProbeClipboard* window = Open();
    ASSERT_EQ(window->ClipImg().size(), shown.size());
    dialogs_->onTypedSave = [window, text](const SaveFileRequest&) {
      if (text) Clipboard()->setText(QStringLiteral("shot"));
      else Clipboard()->setImage(Filled(Qt::blue, 30, 20));
      window->UpdateContents();
    };
    const std::filesystem::path file = folder_.Path() / (text ? "text.png" : "picture.png");
    dialogs_->typedSaveAnswers.push_back({file, QString()});
    ASSERT_TRUE(Choose(window, "FileSaveSeve"));
    EXPECT_TRUE(dialogs_->alerts.empty());
    EXPECT_NE(window->ClipImg().size(), shown.size()) << "the poll did not follow the clipboard";
    EXPECT_EQ(TestSupport::LargestColourDifference(
                  QImage(QFile::decodeName(file.c_str())).convertToFormat(QImage::Format_ARGB32_Premultiplied), shown),
              0);
    window->close();
  }
}

// Saved over a file, the clipboard's picture keeps its own colours: the file it replaces lends it
// neither its colour profile, its gamma nor its transparent colour, only how it stores pixels. What
// the written file says of its colours gives back the picture's (read by the program's reader).
TEST_F(WinClipboardSaveTest, SavedOverAFileThePictureKeepsItsOwnColours) {
  const auto sRgb = [](const QImage& picture) {
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    return straight.colorSpace().isValid() ? straight.convertedToColorSpace(QColorSpace::SRgb) : straight;
  };
  // Colours between the primaries: a profile or gamma that is not the picture's moves them.
  const QImage plain = MadePictures::Rgb8Pattern(40, 30);
  QImage p3Picture = plain;
  p3Picture.setColorSpace(QColorSpace::DisplayP3);
  QImage p3Deep(40, 30, QImage::Format_RGBA64);
  p3Deep.fill(QColor(90, 160, 30));
  p3Deep.setColorSpace(QColorSpace::DisplayP3);
  struct Case {
    const char* name;
    const char* file;
    std::function<bool(const std::filesystem::path&)> make;  // the file replaced
    QImage copied;                                           // the clipboard's picture
  };
  const Case cases[] = {
      {"a 16-bit Display P3 TIFF", "p3.tif",
       [&](const std::filesystem::path& file) {
         return PictureWrite::Save(*std::make_shared<OrvelGraphicsExporter>("TIFF"), file, p3Deep).IsDone();
       },
       plain},
      {"a PNG of gamma 1.0 with a transparent red", "linear.png",
       [](const std::filesystem::path& file) {
         const QByteArray png =
             MadePictures::Rgb16Png(MadePictures::Rgb16Pattern(40, 30), QRgba64::fromRgba64(65535, 0, 0, 65535), false, 1.0);
         return !png.isEmpty() && TextFileIO::WriteAtomic(file, png);
       },
       Quadrants(40, 30)},
      {"a Display P3 picture over a plain PNG", "plain.png",
       [](const std::filesystem::path& file) {
         return Filled(Qt::gray, 40, 30).save(QFile::decodeName(file.c_str()), "PNG");
       },
       p3Picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder_.Path() / c.file;
    ASSERT_TRUE(c.make(file));
    Clipboard()->setImage(c.copied);
    ProbeClipboard* window = Open();
    dialogs_->alerts.clear();
    dialogs_->typedSaveAnswers.push_back({file, QString()});
    dialogs_->alertAnswers = {AlertButton::Action};  // replaced
    ASSERT_TRUE(Choose(window, "FileSaveSeve"));
    ASSERT_EQ(dialogs_->alerts.size(), 1u) << "only the replace question";
    const QImage back = OSLib::OpenAsPictureWithAlpha(file);
    ASSERT_FALSE(back.isNull());
    EXPECT_LE(TestSupport::LargestColourDifference(sRgb(back), sRgb(c.copied)), 1);
    EXPECT_EQ(qAlpha(back.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 255) << "the red is not transparent";
    // What other readers take the colours to mean: no gamma of the replaced file.
    EXPECT_FALSE(PictureForm::Of(file).HasPngChunk("gAMA"));
    window->close();
  }
}

// A picture copied from a viewer, then saved from the clipboard window, in a viewer of its own
// with the clipboard window's Save As scripted.
class ClipboardCopySaveTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  ClipboardCopySaveTest() {
    WindowOrder::Install();
    Menu::Menu();
    MenuDispatch::Install();
    OrvelImgSaveFileTypes::_Initialize();
    Clipboard()->clear();
  }
  ~ClipboardCopySaveTest() override {
    if (window_) window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clipboard()->clear();
  }
  // The clipboard window's Save As to file, as the user chooses it; a file there is replaced.
  void SaveFromTheClipboardWindow(const Path& file) {
    if (!window_) {
      window_ = new ProbeClipboard();
      window_->show();
      ASSERT_TRUE(PumpUntil([this] { return window_->Timer1()->isActive(); }));
    }
    window_->UpdateContents();
    const bool replaces = std::filesystem::exists(file);
    dialogs_->alerts.clear();
    if (replaces) dialogs_->alertAnswers = {AlertButton::Action};
    dialogs_->typedSaveAnswers.push_back({file, QString()});
    const MenuHandlerTable::Handler save = window_->MenuHandlers().Find(QStringLiteral("FileSaveSeve"));
    ASSERT_TRUE(save && save());
    EXPECT_EQ(dialogs_->alerts.size(), replaces ? 1u : 0u) << "only the replace question";
  }

  QPointer<WinClipboard> window_;
  ExportTest::SettingsDialogsConfirmed settings_;
};

// A picture copied by the item menu's picture copy takes the resolution its file states, with
// its unit, to the file the clipboard window's Save As writes, in each format that states one.
TEST_F(ClipboardCopySaveTest, SaveAsWritesTheResolutionTheCopiedFileStated) {
  using Unit = PictureForm::Resolution::Unit;
  const Path folder = MakeFolder("Copied");
  struct Case {
    const char* name;
    const char* file;
    const char* format;
    int dotsPerMetre;
    PictureForm::Resolution stated;
  };
  const Case cases[] = {
      {"a JPEG of 300 dpi", "dpi300.jpg", "JPEG", 11811, {300, 300, Unit::Inch}},
      {"a PNG of 118 px/cm", "cm118.png", "PNG", 11800, {118, 118, Unit::Centimetre}},
  };
  for (const Case& c : cases) {
    QImage picture = Quadrants(48, 32);
    picture.setDotsPerMeterX(c.dotsPerMetre);
    picture.setDotsPerMeterY(c.dotsPerMetre);
    ASSERT_TRUE(picture.save(QFile::decodeName((folder / c.file).c_str()), c.format));
    ASSERT_EQ(PictureForm::Of(folder / c.file).resolution, c.stated) << c.name << ": the fixture itself";
  }
  const auto viewer = ViewerOn(folder);
  for (const Case& c : cases) {
    viewer->Folder()->SelectNone();
    Select(viewer, {c.file});
    ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CopyFirstImgToClipboard(viewer));
    for (const char* written : {"png", "jpg", "tif"}) {
      SCOPED_TRACE(std::string(c.name) + " saved as " + written);
      const Path file = folder / (std::string("saved-") + c.file + "." + written);
      SaveFromTheClipboardWindow(file);
      ASSERT_TRUE(std::filesystem::exists(file));
      // A PNG states dots per metre, which read back as the whole dpi or px/cm they are.
      EXPECT_EQ(PictureForm::Of(file).resolution, c.stated);
      // And as another reader takes the PNG's pHYs and the JPEG's JFIF density.
      if (std::string_view(written) != "tif") {
        const QImage back(QFile::decodeName(file.c_str()));
        EXPECT_EQ(back.dotsPerMeterX(), c.dotsPerMetre);
        EXPECT_EQ(back.dotsPerMeterY(), c.dotsPerMetre);
      }
    }
  }
}

// A PNG's bytes without their pHYs chunk: a file that states no resolution.
QByteArray WithoutPhys(const QByteArray& png) {
  QByteArray kept = png.left(8);
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + at)) + 12;
    if (png.mid(at + 4, 4) != "pHYs") kept += png.mid(at, length);
    at += length;
  }
  return kept;
}

// What a copy states goes to the file the clipboard window's Save As writes, new or written over
// a file that states another resolution: a copy from a file of 300 dpi states 300 dpi, a copy
// from a file that states none or from no file states none (neither the 72 dpi every decoded
// picture holds, nor the resolution of the file replaced), also after an edit on the clipboard.
TEST_F(ClipboardCopySaveTest, SaveAsStatesTheCopysResolutionOrNoneNewOrOverAFile) {
  using Unit = PictureForm::Resolution::Unit;
  const Path folder = MakeFolder("Copied");
  QImage dpi300 = Quadrants(48, 32);
  dpi300.setDotsPerMeterX(11811);
  dpi300.setDotsPerMeterY(11811);
  ASSERT_TRUE(dpi300.save(QFile::decodeName((folder / "dpi300.jpg").c_str()), "JPEG"));
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && Quadrants(48, 32).save(&buffer, "PNG"));
  }
  ASSERT_TRUE(TextFileIO::WriteAtomic(folder / "none.png", WithoutPhys(png)));
  ASSERT_EQ(PictureForm::Of(folder / "none.png").resolution, std::nullopt) << "the fixture itself";
  // The files written over, each stating a resolution of its own.
  const auto makeOld = [](const Path& file, const char* format, int dotsPerMetre) {
    QImage old = Quadrants(48, 32);
    old.setDotsPerMeterX(dotsPerMetre);
    old.setDotsPerMeterY(dotsPerMetre);
    return old.save(QFile::decodeName(file.c_str()), format);
  };
  const std::optional<PictureForm::Resolution> none;
  struct Case {
    const char* name;
    std::function<void()> copy;
    std::optional<PictureForm::Resolution> stated;
  };
  const auto viewer = ViewerOn(folder);
  const auto copyItem = [&viewer](const char* file) {
    return [&viewer, file] {
      viewer->Folder()->SelectNone();
      Select(viewer, {file});
      ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CopyFirstImgToClipboard(viewer));
    };
  };
  const Case cases[] = {
      {"a copy of a JPEG of 300 dpi", copyItem("dpi300.jpg"), PictureForm::Resolution{300, 300, Unit::Inch}},
      {"a copy of a PNG without pHYs", copyItem("none.png"), none},
      {"a picture copied from no file", [] { ClipboardPicture::Write(Quadrants(48, 32)); }, none},
      {"a picture copied from no file, flipped on the clipboard",
       [] {
         ClipboardPicture::Write(Quadrants(48, 32));
         ClipboardPicture::Replace(ClipboardPicture::Read().mirrored(true, false));
       },
       none},
  };
  int n = 0;
  for (const Case& c : cases) {
    c.copy();
    for (const char* target : {"new.png", "new.jpg", "new.tif", "old.png", "old.jpg", "old.tif"}) {
      SCOPED_TRACE(std::string(c.name) + " saved as " + target);
      const Path file = folder / (std::to_string(n++) + target);
      if (std::string_view(target).starts_with("old")) {
        const std::string_view type = std::string_view(target).substr(4);
        ASSERT_TRUE(makeOld(file, type == "png" ? "PNG" : type == "jpg" ? "JPEG" : "TIFF",
                            type == "png" ? 2835 : type == "jpg" ? 5906 : 7874));
        ASSERT_TRUE(PictureForm::Of(file).resolution.has_value()) << "the file replaced states one";
      }
      SaveFromTheClipboardWindow(file);
      const std::optional<PictureForm::Resolution> written = PictureForm::Of(file).resolution;
      if (c.stated) {
        EXPECT_EQ(written, c.stated);
      } else {
        // A JPEG's JFIF header, which the encoder writes, says 1:1 without a unit: no resolution.
        EXPECT_TRUE(!written || written->unit == Unit::None) << written->x << " x " << written->y;
      }
    }
  }
}

// ---- the application's command ----

TEST_F(WinClipboardTest, TheEditMenuCommandShowsOneWindowInFront) {
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope scope = PictureOutputService::Install(output);
  ExportRegistration::Register();
  ASSERT_TRUE(PictureOutputService::Get()->CommandAvailable(PictureOutputService::Command::Clipboard));
  AppMenuHandlers::Run(QStringLiteral("EditClipBoard"));
  QPointer<WinClipboard> shown = WinClipboard::Instance();
  opened_.push_back(shown);
  AppMenuHandlers::Run(QStringLiteral("EditClipBoard"));
  EXPECT_EQ(WinClipboard::Instance(), shown.data());
  EXPECT_TRUE(shown->isVisible());
  ASSERT_FALSE(WindowOrder::FrontToBack().empty());
  EXPECT_EQ(WindowOrder::FrontToBack().front(), shown.data());
  int windows = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) windows += qobject_cast<WinClipboard*>(widget) != nullptr;
  EXPECT_EQ(windows, 1);

  ASSERT_TRUE(Choose(shown, "FileClose"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  AppMenuHandlers::Run(QStringLiteral("EditClipBoard"));
  opened_.push_back(WinClipboard::Instance());
  EXPECT_TRUE(WinClipboard::Instance()->isVisible());
}

// ---- another program's clipboard (Xvfb) ----

class ClipboardX11 : public WinClipboardTest {};

TEST_F(ClipboardX11, APictureCopiedByAnotherProgramShowsWithinTwoSeconds) {
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (xclip.isEmpty()) GTEST_SKIP() << "xclip is not installed (scripts/setup.sh installs it)";
  TestSupport::ScopedTempDir folder;
  const QString photo = QString::fromStdString((folder.Path() / "photo.png").string());
  ASSERT_TRUE(Quadrants(321, 123).save(photo, "PNG"));
  ProbeClipboard* window = Open();
  // xclip serves the selection from a process of its own until another owner takes it.
  ASSERT_EQ(QProcess::execute(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QStringLiteral("image/png"), QStringLiteral("-i"), photo}),
            0);
  EXPECT_TRUE(PumpUntil([window] { return window->windowTitle().contains(QStringLiteral("(321px*123px)")); }, 2000))
      << window->windowTitle().toStdString();
  EXPECT_EQ(window->ContentType(), WinClipboard::kPicturePage);
  // Taking the selection back ends xclip.
  Clipboard()->setText(QStringLiteral("done"));
  PumpUntil([] { return false; }, 200);
}

// Writes docs/screens/clipboard-window.png. Run by hand under Xvfb with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/export/orvel_tests_export --gtest_also_run_disabled_tests --gtest_filter=*X11.*Screenshot*
TEST_F(ClipboardX11, DISABLED_Screenshot) {
  const QByteArray folder = qgetenv("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "ORVEL_SCREENSHOT_DIR is not set";
  Clipboard()->setImage(Quadrants(640, 400));
  ProbeClipboard* window = Open();
  PumpUntil([] { return false; }, 1500);
  window->UpdateContents();
  PumpUntil([] { return false; }, 300);
  ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/clipboard-window.png")));
}

}  // namespace
}  // namespace ExportTest
