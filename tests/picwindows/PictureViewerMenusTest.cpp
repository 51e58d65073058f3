// The picture viewer window's side of the shared menu bar: the enabling pass with the window in
// front, run through the menus' own pass, and the view, selection, file and window commands.
#include "support/FakeViewerServices.h"
#include "PictureEditFixture.h"

#include "app/Menu.h"
#include "core/InputState.h"
#include "core/Numbers.h"
#include "core/TextFileIO.h"
#include "fileops/OpenApp.h"
#include "files/OFList.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"
#include "picwindows/EditablePicture.h"
#include "osbridge/FileFacts.h"
#include "osbridge/PictureForm.h"
#include "support/ImmutableFlag.h"
#include "support/MenuHolders.h"
#include "support/ModalDialogs.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/OrvelViewersMng.h"
#include "widgets/MenuDispatch.h"
#include "widgets/WindowOrder.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <cerrno>
#include <map>
#include <optional>
#include <unistd.h>

namespace PicwindowsTest {

namespace {

QAction* Item(const char* name) {
  QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name));
  if (!item)
    if (QMenu* menu = MenuModel::Shared().Submenu(QString::fromLatin1(name)))
      item = menu->menuAction();
  EXPECT_TRUE(item) << name;
  return item;
}

bool Enabled(const char* name) { return Item(name)->isEnabled(); }

}  // namespace

class PictureViewerMenusTest : public PictureEditFixture {
 protected:
  PictureViewerMenusTest() {
    InputState::Install(input_);
    WindowOrder::Install();
    Menu::Menu();
    MenuDispatch::Install();
    auto slideshow = std::make_shared<TestSupport::FakeSlideshow>();
    slideshow->openFileSlideshow = [this](const std::shared_ptr<OFList>& files) {
      for (int64_t i = 0; i < files->Count(); ++i)
        slideshow_ << files->GetFileAtIndex(i)->DisplayName();
    };
    slideshowScope_ = SlideshowService::Install(slideshow);
    auto info = std::make_shared<TestSupport::FakeFileInfo>();
    info->setVisible = [this](bool show) { infoShown_ = show; };
    info->getVisible = [this] { return infoShown_; };
    infoScope_ = FileInfoService::Install(info);
    // A printing service, so that the print item follows the picture; the picture writes are
    // counted and otherwise made as the service makes them.
    auto output = std::make_shared<TestSupport::FakePictureOutput>();
    output->printPicture = [](const QImage&) {};
    output->makeSavePicture = [this, base = output.get()](const QImage& picture, const auto& file,
                                                          const auto& exporter, bool newFile) {
      ++writes_;
      return base->PictureOutputService::MakeSavePicture(picture, file, exporter, newFile, {});
    };
    outputScope_ = PictureOutputService::Install(output);
    Front();
  }
  ~PictureViewerMenusTest() override {
    InputState::Install(nullptr);
    PictureViewerSettings::ShouldUseToolbar = false;
    PictureViewerSettings::ShouldShowGuide = false;
  }

  void Front(const std::shared_ptr<PictureViewerInterface>& viewer = nullptr) {
    WindowOrder::BringToFront(Win(viewer));
  }
  // The menus' whole pass, with the current viewer's window in front (the log window, opening
  // when rows arrive, comes to the front).
  void Pass(QWidget* front = nullptr) {
    QCoreApplication::sendPostedEvents();
    WindowOrder::BringToFront(front ? front : Win());
    MenuDispatch::EnableMenuItems();
  }
  // Dispatches the item by name to the current viewer's window, in front.
  bool Choose(const char* name) {
    QCoreApplication::sendPostedEvents();
    WindowOrder::BringToFront(Win());
    return MenuDispatch::DispatchByName(Item(name));
  }

  // A viewer on a picture file of that name (PNG content), in front.
  std::shared_ptr<PictureViewerInterface> ViewerOn(const char* name) {
    auto viewer = PictureViewerInterface::Create(Png(name, PictureFixtures::Quadrants(40, 30)));
    Front(viewer);
    return viewer;
  }
  // Turns the current picture once and waits for it to land.
  void Edit() {
    Win()->MPicTurnR_Action();
    ASSERT_TRUE(Landed(Img()));
  }
  QString ScaleLabel() { return Win()->LbScale()->text(); }
  static QImage FilePicture(const std::filesystem::path& item) {
    return Argb(QImage(QString::fromStdString(item.string())));
  }
  // The alerts that say "<job>に失敗しました" with an explanation that ends with reason.
  int FailuresEndingWith(const QString& reason) const {
    int count = 0;
    for (const AlertRequest& alert : dialogs_->alerts)
      count += alert.message == MC::FillMsg(MC::Msg_Fail(), MC::Act_SaveImg()) && alert.explanation.endsWith(reason);
    return count;
  }

  std::unique_ptr<TestSupport::ScopedLock> lock_;
  // The picture writes made.
  int writes_ = 0;
  std::shared_ptr<FakeInputState> input_ = std::make_shared<FakeInputState>();
  QStringList slideshow_;
  bool infoShown_ = false;
  ServiceScope slideshowScope_;
  ServiceScope infoScope_;
  ServiceScope outputScope_;
};

// ---- enabling ----

TEST_F(PictureViewerMenusTest, EnablingFollowsThePictureItsEditsAndItsFile) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::map<std::string, bool> enabled;
  };
  const std::map<std::string, bool> always = {
      {"FileClose", true},  {"FileInfo", true},   {"SlideStart", true},      {"ViewToolbar", true},
      {"ViewGuide", true},  {"WindowFullScreen", true}};
  const std::vector<Case> cases = {
      {"unedited, writable",
       [] {},
       {{"FileSaveSeve", false},    {"FileSaveSeveAs", true}, {"FilePrintPic", true},  {"FileAddtoFavorite", true},
        {"EditCopy", true},         {"EditSelectAll", true},  {"EditSelectInput", true}, {"EditUndo", false},
        {"EditRedo", false},        {"ViewZoom", true},       {"ViewReSize", true},    {"ViewInputSize", true},
        {"MPicColorHSV", true},     {"MPicFilterEdit", true}, {"MPicRefH", true},      {"MPicRefV", true},
        {"MPicTurnL", true},        {"MPicTurnR", true},      {"MPicRotateWithAngle", true}, {"MPicResize", true},
        {"MPicClop", false},        {"MPicCIBloom", true},    {"MPicCIZoomBlur", true}, {"MPicLastAction", false},
        {"EditSelectNone", false}}},
      {"a selection",
       [this] { Win()->EditSelectAll_Action(); },
       {{"MPicClop", true}, {"EditSelectNone", true}}},
      {"the selection let go",
       [this] { Win()->EditSelectNone_Action(); },
       {{"MPicClop", false}, {"EditSelectNone", false}}},
      {"edited",
       [this] { Edit(); },
       {{"FileSaveSeve", true}, {"FileSaveSeveAs", true}, {"EditUndo", true}, {"EditRedo", false},
        {"MPicLastAction", true}}},
      {"edited, then undone",
       [this] {
         Edit();
         Img()->Undo();
       },
       {{"EditUndo", false}, {"EditRedo", true}}},
      // Save says why it cannot write and offers Save As.
      {"immutable file, edited",
       [this] {
         Edit();
         lock_ = std::make_unique<TestSupport::ScopedLock>(Current()->File->FolderItem());
       },
       {{"FileSaveSeve", true}, {"FileSaveSeveAs", true}, {"FilePrintPic", true}, {"EditCopy", true}}},
      // Of a type the program does not write: Save says so and offers Save As.
      {"a picture in notes.txt, edited",
       [this] {
         viewer_ = ViewerOn("notes.txt");
         Edit();
       },
       {{"FileSaveSeve", true}, {"FileSaveSeveAs", true}, {"FilePrintPic", true}, {"EditCopy", true}}},
      {"the file is gone before it was opened",
       [this] {
         auto file = Png("gone.png", PictureFixtures::Quadrants(40, 30));
         std::filesystem::remove(file->FolderItem());
         viewer_ = PictureViewerInterface::Create(file);
         Front();
       },
       {{"FilePrintPic", false}, {"EditCopy", false}, {"FileAddtoFavorite", false}, {"FileSaveSeveAs", false},
        {"ViewZoom", false}, {"EditSelectInput", false}, {"MPicRefH", false}, {"MPicClop", false},
        {"EditRedo", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    if (lock_ && !lock_->Locked()) {
      lock_.reset();
      continue;  // this file system keeps no immutable flag
    }
    Pass();
    for (const auto& [name, on] : always)
      EXPECT_EQ(Enabled(name.c_str()), on) << name;
    for (const auto& [name, on] : c.enabled)
      EXPECT_EQ(Enabled(name.c_str()), on) << name;
    // Save and Save As sit in a submenu: reachable, and their shortcuts alive, whenever enabled.
    EXPECT_EQ(TestSupport::DisabledHoldersOfEnabledItems(), QStringList());
    lock_.reset();
    while (Img()->EnableUndo())
      Img()->Undo();
  }
}

// An edited picture whose file cannot be written: Save and Save As are offered; Save says why it
// cannot write and offers Save As, which writes where the user says.
TEST_F(PictureViewerMenusTest, AReadOnlyFileIsOfferedForSavingAndSaveTellsAndOffersSaveAs) {
  struct Case {
    const char* what;
    const char* item;
    bool told;
  };
  const Case cases[] = {{"Save As", "FileSaveSeveAs", false}, {"Save", "FileSaveSeve", true}};
  // Root may write a file of any mode; a read-only volume refuses everyone.
  TestSupport::ScopedTmpfs volume;
  const std::filesystem::path folder = ::geteuid() == 0 ? volume.Path() : home_.Path() / "readonly";
  if (::geteuid() == 0 && !volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> items;
  for (const Case& c : cases) {
    items.push_back(folder / (std::string(c.item) + ".png"));
    PictureFixtures::Write(items.back(), PictureFixtures::Quadrants(40, 30), "png");
  }
  TestSupport::OnExit writable([&] {
    if (::geteuid() != 0) std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  });
  if (::geteuid() == 0) {
    ASSERT_TRUE(volume.MakeReadOnly());
  } else {
    for (const std::filesystem::path& item : items)
      std::filesystem::permissions(item, std::filesystem::perms::owner_read);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    viewer_ = PictureViewerInterface::Create(std::make_shared<OrvelFile>(items[i]));
    Front(viewer_);
    Edit();
    Pass();
    EXPECT_TRUE(Enabled("FileSaveSeve"));
    EXPECT_TRUE(Enabled("FileSaveSeveAs"));
    EXPECT_TRUE(Enabled("FileExport"));
    EXPECT_TRUE(Enabled("FilePrintPic"));
    const std::filesystem::path copy = home_.Path() / (std::string(c.item) + "-copy.png");
    dialogs_->typedSaveAnswers = {{copy, {}}};
    EXPECT_TRUE(Choose(c.item));
    EXPECT_EQ(FailuresEndingWith(MC::Msg_FileAction_UseSaveAs()), c.told ? 1 : 0);
    EXPECT_EQ(dialogs_->alerts.size(), c.told ? 1u : 0u);
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
    // The folder takes no file: Save As starts in a writable one (the home folder, which holds
    // no Pictures folder here), with the picture's name, free there.
    EXPECT_EQ(dialogs_->typedSaveAsks[0].folder, home_.Path());
    EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QString::fromLatin1(c.item) + ".png");
    EXPECT_EQ(FilePicture(copy), Picture());
    EXPECT_EQ(FilePicture(items[i]), Argb(PictureFixtures::Quadrants(40, 30)));
    // The copy holds the picture as shown: closing the tab asks nothing more.
    EXPECT_FALSE(Img()->IsEditted());
    Choose("FileClose");
    EXPECT_TRUE(viewer_->IsClosed());
    EXPECT_EQ(dialogs_->alerts.size(), c.told ? 1u : 0u);
  }
}

// Ctrl+S over a file that the write would spoil or could not end: refused before anything is
// written, told why in the program's words, and Save As follows, proposing a free name of a type
// the program writes; the refused file chosen there is refused again for the same reason, and
// stays byte for byte.
TEST_F(PictureViewerMenusTest, ASaveThatWouldSpoilTheFileIsRefusedToldAndSaveAsFollows) {
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PictureFixtures::Quadrants(40, 30).save(&buffer, "jpeg", 90));
  }
  struct Case {
    const char* what;
    const char* name;  // under the folder "in"
    QByteArray bytes;
    QString told;  // in the explanation
    const char* proposed;  // by Save As
    bool lockFolder = false;
  };
  const Case cases[] = {
      {"metadata the library passes over unread", "exif.jpg",
       PictureFixtures::JpegWithExif(PictureFixtures::Quadrants(40, 30), PictureFixtures::ExifWithDamagedPhotoDirectory()),
       MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), QStringLiteral("exif.jpg"), QString()), "exif_2.jpg"},
      {"a picture shown in part", "truncated.jpg", jpeg.left(jpeg.size() * 2 / 3),
       MC::FillMsg(MC::Msg_Save_ShownInPart(), QStringLiteral("truncated.jpg"), QString()), "truncated_2.jpg"},
      {"a format the program does not write", "frames.gif", PictureFixtures::TwoFrameGif(),
       MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), QStringLiteral("GIF")), "frames.png"},
      {"a writable file in a folder that cannot be written", "plain.jpg", jpeg,
       TextFileIO::ErrnoText(EPERM) + QLatin1Char('\n') + MC::Msg_FileAction_UseSaveAs(), "plain.jpg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = home_.Path() / "in" / c.name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path item = folder / c.name;
    {
      QFile out(QFile::decodeName(item.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.bytes);
    }
    viewer_ = PictureViewerInterface::Create(std::make_shared<OrvelFile>(item));
    Front(viewer_);
    Edit();
    TestSupport::ScopedLock lock(c.lockFolder ? folder : std::filesystem::path());
    if (c.lockFolder && !lock.Locked()) continue;  // this file system keeps no immutable flag
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    writes_ = 0;
    const std::filesystem::path copy = home_.Path() / (std::string(c.name) + "-copy.png");
    // The refused file itself first, then a copy elsewhere.
    dialogs_->typedSaveAnswers = {{item, {}}, {copy, {}}};
    Pass();
    ASSERT_TRUE(Enabled("FileSaveSeve"));
    EXPECT_TRUE(Choose("FileSaveSeve"));
    // The save's refusal, then Save As's, for the same reason; no question about replacing.
    ASSERT_EQ(dialogs_->alerts.size(), 2u);
    for (const AlertRequest& alert : dialogs_->alerts) {
      EXPECT_EQ(alert.message, MC::FillMsg(MC::Msg_Fail(), MC::Act_SaveImg()));
      EXPECT_TRUE(alert.explanation.contains(c.told)) << alert.explanation.toStdString();
    }
    EXPECT_EQ(writes_, 1) << "the copy only";
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
    // A folder that takes no file is not proposed: the home folder is (no Pictures folder here).
    EXPECT_EQ(dialogs_->typedSaveAsks[0].folder, c.lockFolder ? home_.Path() : folder);
    EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, c.proposed);
    EXPECT_EQ(FilePicture(copy), Picture());
    QFile kept(QFile::decodeName(item.c_str()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.bytes);
  }
}

// Ctrl+S over a 16-bit file with a picture an edit left at 8 bits asks before writing (保存 /
// キャンセル): Save writes, and the file then holds 8 bits; Cancel, Escape or the window's close
// writes nothing (the file byte for byte), offers no other place, and the picture stays edited.
// A picture that kept its 16 bits is written without a word. The question knows what the file
// holds from the form read with the picture, under a name that is not UTF-8 too.
TEST_F(PictureViewerMenusTest, ASaveOfFewerBitsThanTheFileHoldsAsksAndCanBeDeclined) {
  struct Case {
    const char* what;
    std::string name;
    QImage::Format edited;
    std::optional<AlertButton> answer;  // none: not asked
    const char* leave;                   // a way out of the real alert box instead of an answer
  };
  const Case cases[] = {
      {"an edit at 8 bits, saved", "deep0.png", QImage::Format_ARGB32, AlertButton::Action, nullptr},
      {"an edit at 8 bits, cancelled", "deep1.png", QImage::Format_ARGB32, AlertButton::Cancel, nullptr},
      {"an edit at 8 bits, Escape", "deep2.png", QImage::Format_ARGB32, AlertButton::Cancel, "Escape"},
      {"an edit at 8 bits, closed", "deep3.png", QImage::Format_ARGB32, AlertButton::Cancel, "the window's close"},
      {"a name that is not UTF-8, saved", "deep\xff" "4.png", QImage::Format_ARGB32, AlertButton::Action, nullptr},
      {"an edit at 16 bits", "deep5.png", QImage::Format_RGBX64, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path item = home_.Path() / c.name;
    {  // written by the name's bytes, which need not be UTF-8
      QBuffer png;
      png.open(QIODevice::WriteOnly);
      ASSERT_TRUE(PictureFixtures::Quadrants(40, 30).convertToFormat(QImage::Format_RGBX64).save(&png, "PNG"));
      ASSERT_TRUE(TextFileIO::WriteAtomic(item, png.data()));
    }
    const std::optional<QByteArray> before = TextFileIO::ReadAll(item);
    viewer_ = PictureViewerInterface::Create(std::make_shared<OrvelFile>(item));
    Front(viewer_);
    const std::shared_ptr<EditablePicture> img = Img();
    img->Stack(nullptr);
    QImage edited = img->Picture(false).convertToFormat(c.edited);
    edited.fill(Qt::red);
    img->ChangePicture(edited, nullptr);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    dialogs_->answerAlert = nullptr;
    if (c.leave) {
      dialogs_->answerAlert = [](const AlertRequest& request) { return QtDialogService().ShowAlert(request); };
      for (const TestSupport::AlertExit& exit : TestSupport::WaysOutOfAlert(MC::Cancel()))
        if (std::string(exit.name) == c.leave) TestSupport::LeaveNextAlert(exit);
    } else if (c.answer) {
      dialogs_->alertAnswers = {*c.answer};
    }
    Pass();
    const bool written = !c.answer || *c.answer == AlertButton::Action;
    EXPECT_TRUE(Choose("FileSaveSeve"));
    if (written) {
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsEditted(); }));
    }
    ASSERT_EQ(dialogs_->alerts.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_Save_FewerBits());
      EXPECT_EQ(dialogs_->alerts[0].explanation, FileFacts::DisplayName(item));
      EXPECT_EQ(dialogs_->alerts[0].actionCaption, MC::Save());
      EXPECT_EQ(dialogs_->alerts[0].cancelCaption, MC::Cancel());
    }
    if (written) {
      // Read by the name's bytes, which need not be UTF-8.
      const QImage file = QImage::fromData(TextFileIO::ReadAll(item).value_or(QByteArray()));
      EXPECT_EQ(Argb(file).pixel(20, 15), QColor(Qt::red).rgb());
      EXPECT_EQ(PictureForm::Of(item).depth, c.answer ? 8 : 16);
    } else {
      EXPECT_EQ(TextFileIO::ReadAll(item), before);
      EXPECT_TRUE(img->IsEditted());
      EXPECT_TRUE(dialogs_->typedSaveAsks.empty()) << "a declined save offers no other place";
    }
  }
}

// Save As to a name of a type the program does not write: refused with a word before anything
// is written, and asked again.
TEST_F(PictureViewerMenusTest, SaveAsToANameOfATypeNotWrittenIsRefusedAndAskedAgain) {
  Edit();
  const std::filesystem::path gif = home_.Path() / "pic.gif";
  const std::filesystem::path png = home_.Path() / "pic.png";
  dialogs_->typedSaveAnswers = {{gif, {}}, {png, {}}};
  Pass();
  EXPECT_TRUE(Choose("FileSaveSeveAs"));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].explanation.contains(QStringLiteral("GIF形式では保存できません")))
      << dialogs_->alerts[0].explanation.toStdString();
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(gif));
  EXPECT_EQ(FilePicture(png), Picture());
  EXPECT_EQ(Current()->File->FolderItem(), png);
}

TEST_F(PictureViewerMenusTest, WhileAnEditHoldsThePictureNoPictureCommandIsOffered) {
  Edit();  // something to undo, nothing to redo, and a last action
  WorkerGate gate;
  Win()->MPicRefV_Action();
  ASSERT_TRUE(Img()->IsLocked());
  const QString name = LastAction() ? std::dynamic_pointer_cast<PicEditTask>(LastAction())->TaskName() : QString();
  Pass();
  // (The custom filter editor is an automatic item: it keeps its starting state.)
  for (const char* item : {"MPicColorHSV", "MPicRefH", "MPicTurnL", "MPicRotateWithAngle",
                           "MPicResize", "MPicClop", "MPicCIBloom", "MPicCIEdges", "EditUndo"})
    EXPECT_FALSE(Enabled(item)) << item;
  // Redo starts enabled (it has a handler) and keeps that state, though there is nothing to redo.
  EXPECT_TRUE(Enabled("EditRedo"));
  EXPECT_TRUE(Enabled("MPicLastAction"));
  EXPECT_FALSE(name.isEmpty());
  EXPECT_EQ(Item("MPicLastAction")->text(), name);
  gate.Open();
  ASSERT_TRUE(Landed(Img()));
}

// Ctrl+S pressed while an edit runs: the item stays on through the pass before the shortcut, and
// the save runs once, after the edit has landed; an edit that does not land saves nothing and
// says so.
TEST_F(PictureViewerMenusTest, ASaveAskedWhileAnEditRunsIsDoneOnceTheEditLands) {
  enum class End { Lands, Fails, Cancelled };
  struct Case {
    const char* what;
    int asks;
    End end;
  };
  const Case cases[] = {{"the edit lands", 1, End::Lands},
                        {"asked twice, the edit lands", 2, End::Lands},
                        {"the edit fails", 1, End::Fails},
                        {"the edit is cancelled", 1, End::Cancelled}};
  const QString notSaved = MC::Msg_Save_EditNotDone();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    viewer_ = ViewerOn(("asked" + std::to_string(i) + ".png").c_str());
    const std::filesystem::path item = Current()->File->FolderItem();
    const QImage before = FilePicture(item);
    dialogs_->alerts.clear();
    writes_ = 0;
    {
      WorkerGate gate;
      if (c.end == End::Fails) {
        Current()->GetEditor()->PostTask(MakeTask<FailingEdit>(FailingEdit::How::EndsFailed));
      } else {
        ASSERT_TRUE(Choose("MPicTurnR"));
      }
      ASSERT_TRUE(Img()->IsLocked());
      for (int ask = 0; ask < c.asks; ++ask) {
        Pass();
        EXPECT_TRUE(Enabled("FileSaveSeve"));
        EXPECT_TRUE(Enabled("FileExport"));
        EXPECT_TRUE(Choose("FileSaveSeve"));
      }
      EXPECT_EQ(writes_, 0);
      if (c.end == End::Cancelled)
        Current()->GetEditor()->GetCrTask()->ReqCancel();
    }
    ASSERT_TRUE(Landed(Img()));
    WaitForWorker();
    if (c.end == End::Lands) {
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !Img()->IsEditted(); }));
      EXPECT_EQ(writes_, 1);
      EXPECT_EQ(FilePicture(item), Picture());
      EXPECT_NE(Picture(), before);
      EXPECT_TRUE(dialogs_->alerts.empty());
    } else {
      EXPECT_EQ(writes_, 0);
      EXPECT_EQ(FilePicture(item), before);
      EXPECT_EQ(FailuresEndingWith(notSaved), 1);
      // A failed edit also tells its own failure.
      EXPECT_EQ(dialogs_->alerts.size(), c.end == End::Fails ? 2u : 1u);
    }
  }
}

// Save As chosen while an edit runs: its dialog comes once the edit has landed, once however
// often it was chosen, and the edited picture is written where the user says.
TEST_F(PictureViewerMenusTest, ASaveAsAskedWhileAnEditRunsAsksOnceTheEditLands) {
  const std::filesystem::path copy = home_.Path() / "copy.png";
  dialogs_->typedSaveAnswers = {{copy, {}}};
  {
    WorkerGate gate;
    ASSERT_TRUE(Choose("MPicTurnR"));
    for (int ask = 0; ask < 2; ++ask) {
      Pass();
      EXPECT_TRUE(Enabled("FileSaveSeveAs"));
      EXPECT_TRUE(Choose("FileSaveSeveAs"));
    }
    EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  }
  ASSERT_TRUE(Landed(Img()));
  WaitForWorker();
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QStringLiteral("quadrants.png"));
  EXPECT_EQ(FilePicture(copy), Picture());
  EXPECT_NE(Picture(), original_);
  EXPECT_EQ(Current()->File->FolderItem(), copy);
}

// Closing the tab while its save waits for an edit keeps the tab until the save has been done;
// the user is not asked again. Asked in the closing question instead, the save waits the same way.
TEST_F(PictureViewerMenusTest, ATabWhoseSaveWaitsForAnEditClosesOnceSaved) {
  struct Case {
    const char* what;
    bool editedBefore;
    bool askFirst;
  };
  const Case cases[] = {{"Ctrl+S, then the tab closed", false, true},
                        {"the closing question answered Save", true, false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::filesystem::path item = home_.Path() / ("closed" + std::to_string(i) + ".png");
    viewer_->OpenTab(Png(item.filename().c_str(), PictureFixtures::Quadrants(40, 30)));
    const std::shared_ptr<ItemStatusTable> table = viewer_->Status()->StatusTable();
    const int64_t tabs = table->StackCount();
    if (c.editedBefore)
      Edit();
    const std::shared_ptr<EditablePicture> img = Img();
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {AlertButton::Action};
    writes_ = 0;
    {
      WorkerGate gate;
      ASSERT_TRUE(Choose("MPicTurnR"));
      if (c.askFirst) {
        ASSERT_TRUE(Choose("FileSaveSeve"));
      }
      Choose("FileClose");
      EXPECT_EQ(table->StackCount(), tabs);
      EXPECT_EQ(dialogs_->alerts.size(), c.askFirst ? 0u : 1u);
    }
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return table->StackCount() == tabs - 1; }));
    EXPECT_FALSE(img->IsEditted());
    EXPECT_EQ(writes_, 1);
    const QImage turned = PictureFixtures::Quadrants(40, 30).transformed(QTransform().rotate(c.editedBefore ? 180 : 90));
    EXPECT_EQ(FilePicture(item), Argb(turned));
    EXPECT_EQ(dialogs_->alerts.size(), c.askFirst ? 0u : 1u);
  }
}

TEST_F(PictureViewerMenusTest, TheZoomItemsStopAtTheirLimits) {
  struct Case {
    double scale;
    bool small, large, orgsize;
  };
  for (const Case& c : {Case{0.39, false, true, true}, Case{0.4, true, true, true}, Case{1, true, true, false},
                        Case{11.9, true, true, true}, Case{12, true, false, true}}) {
    SCOPED_TRACE(c.scale);
    Current()->Scale = c.scale;
    Pass();
    EXPECT_EQ(Enabled("ViewSmall"), c.small);
    EXPECT_EQ(Enabled("ViewLarge"), c.large);
    EXPECT_EQ(Enabled("ViewOrgsize"), c.orgsize);
  }
}

TEST_F(PictureViewerMenusTest, SelectNoneNeedsASelectionWithAnArea) {
  for (const auto& [selection, on] : std::vector<std::pair<Coordinates::sRect, bool>>{
           {{10, 10, 0, 20}, false}, {{10, 10, 20, 0}, false}, {{10, 10, 1, 1}, true}, {{0, 0, 0, 0}, false}}) {
    Current()->Selection = selection;
    Pass();
    EXPECT_EQ(Enabled("EditSelectNone"), on) << selection.w << "x" << selection.h;
  }
}

TEST_F(PictureViewerMenusTest, CaptionsFollowTheToolbarAndTheGuide) {
  for (const bool on : {true, false}) {
    PictureViewerSettings::ShouldUseToolbar = on;
    PictureViewerSettings::ShouldShowGuide = on;
    Pass();
    EXPECT_EQ(Item("ViewToolbar")->text(), on ? QStringLiteral("ツールバーを隠す") : QStringLiteral("ツールバーを表示"));
    EXPECT_EQ(Item("ViewGuide")->text(), on ? QStringLiteral("ガイドを隠す") : QStringLiteral("ガイドを表示"));
  }
}

TEST_F(PictureViewerMenusTest, CloseAllShowsOnlyWithTwoTabsAndAltHeld) {
  struct Case {
    int tabs;
    bool alt;
    bool shown;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{2, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.tabs << " tabs, alt " << c.alt);
    while (viewer_->Status()->StatusTable()->StackCount() < c.tabs)
      viewer_->OpenTab(Png("second.png", PictureFixtures::Quadrants(40, 30)));
    input_->modifiers = c.alt ? Qt::AltModifier : Qt::NoModifier;
    Pass();
    QAction* closeAll = Item("FileCloseAll");
    EXPECT_EQ(closeAll->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_TRUE(closeAll->isEnabled());
      EXPECT_EQ(closeAll->text(), QStringLiteral("ウインドウを閉じる"));
    }
  }
}

TEST_F(PictureViewerMenusTest, FullScreenOpenWithAndPlaceFollowTheWindowAndFile) {
  const std::filesystem::path item = Current()->File->FolderItem();
  QMenu* openWith = MenuModel::Shared().Submenu(QStringLiteral("MOptionOpenWith"));
  QMenu* place = MenuModel::Shared().Submenu(QStringLiteral("ViewPlace"));
  auto texts = [](QMenu* menu) {
    QStringList entries;
    for (QAction* entry : menu->actions())
      entries << entry->text().trimmed();
    return entries;
  };
  openWith->addAction(QStringLiteral("stale"));
  OrvelViewersMng::LastDir.clear();
  Pass();
  EXPECT_FALSE(Item("WindowFullScreen")->isChecked());
  QMenu expected;
  OpenApp::SetAppOpenMenuItem(&expected, {item}, true);
  EXPECT_EQ(texts(openWith), texts(&expected));
  // The path menu is rebuilt for the file: its folder is listed.
  EXPECT_TRUE(texts(place).contains(QString::fromStdString(item.parent_path().filename().string())))
      << texts(place).join(QStringLiteral("/")).toStdString();

  Choose("WindowFullScreen");
  Pass();
  EXPECT_TRUE(Item("WindowFullScreen")->isChecked());
  Choose("WindowFullScreen");

  openWith->addAction(QStringLiteral("stale"));
  viewer_->OpenTab(nullptr);
  Pass();
  EXPECT_TRUE(openWith->actions().isEmpty());
}

TEST_F(PictureViewerMenusTest, AnEditWhoseMakerIsMissingStaysOff) {
  {
    auto makers = std::make_shared<PictureEditService>(*PictureEditService::Get());
    makers->Rotate = nullptr;
    ServiceScope scope = PictureEditService::Install(makers);
    Pass();
    EXPECT_FALSE(Enabled("MPicRotateWithAngle"));
    EXPECT_TRUE(Enabled("MPicRefH"));
  }
  Pass();
  EXPECT_TRUE(Enabled("MPicRotateWithAngle"));
}

TEST_F(PictureViewerMenusTest, AWindowWithoutControllerLeavesTheStartingStates) {
  auto* bare = new WinPictureViewer();
  bare->show();
  PictureViewerSettings::ShouldUseToolbar = true;
  Item("ViewToolbar")->setText(QStringLiteral("before"));
  Pass(bare);
  // Automatic items with a handler start enabled, the others disabled; nothing is recaptioned.
  EXPECT_TRUE(Enabled("ViewToolbar"));
  EXPECT_EQ(Item("ViewToolbar")->text(), QStringLiteral("before"));
  EXPECT_FALSE(Enabled("FilePrintPic"));
  EXPECT_FALSE(Enabled("EditCopy"));
  EXPECT_FALSE(Enabled("FileInfo"));
  EXPECT_TRUE(Enabled("EditRedo"));
  bare->close();
}

TEST_F(PictureViewerMenusTest, TheTableBindsTheFiftyOneItemsInOrder) {
  const QStringList names = Win()->MenuHandlers().Names();
  ASSERT_EQ(names.size(), 51);
  EXPECT_EQ(names.first(), QStringLiteral("ViewOrgsize"));
  EXPECT_EQ(names[9], QStringLiteral("MPicFilterItem"));
  EXPECT_EQ(names[38], QStringLiteral("MPicCIEdgeWork"));
  EXPECT_EQ(names[43], QStringLiteral("MPicCITriangleTitle"));
  EXPECT_EQ(names.last(), QStringLiteral("EditSelectInput"));
  EXPECT_TRUE(Win()->MenuHandlers().Has(QStringLiteral("viewlarge")));
}

// ---- commands ----

TEST_F(PictureViewerMenusTest, ZoomStepsSnapToTheirGridAndMoveOneStep) {
  struct Step {
    double from, to;
  };
  for (const Step s : {Step{0.37, 0.6}, Step{0.95, 1.2}, Step{1, 1.5}, Step{2.9, 3.5}, Step{3, 4}, Step{3.4, 4},
                       Step{0.5, 0.8}})
    EXPECT_NEAR(PictureViewerBaseWindow::ZoomInStep(s.from), s.to, 1e-9) << "in from " << s.from;
  for (const Step s : {Step{1, 0.8}, Step{1.2, 0.5}, Step{1.5, 1}, Step{3, 2.5}, Step{3.2, 2}, Step{0.2, 0}})
    EXPECT_NEAR(PictureViewerBaseWindow::ZoomOutStep(s.from), s.to, 1e-9) << "out from " << s.from;
}

TEST_F(PictureViewerMenusTest, ZoomCommandsChangeOnlyTheScale) {
  Current()->Selection = {5, 6, 7, 8};
  viewer_->Redraw();
  const double fitted = Current()->Scale;
  ASSERT_GT(fitted, 0);
  Choose("ViewOrgsize");
  EXPECT_EQ(Current()->Scale, 1.0);
  EXPECT_EQ(ScaleLabel(), QStringLiteral("100%"));
  Choose("ViewLarge");
  EXPECT_EQ(Current()->Scale, 1.5);
  Choose("ViewSmall");
  EXPECT_EQ(Current()->Scale, 1.0);
  const auto scroll = Current()->ScrollPosition;
  Choose("ViewReSize");
  EXPECT_EQ(Current()->Scale, fitted);  // fit is written back as the scale shown
  EXPECT_EQ(Current()->Selection, (Coordinates::sRect{5, 6, 7, 8}));
  EXPECT_EQ(Current()->ScrollPosition, scroll);
  Current()->Scale = 0.2;
  Choose("ViewSmall");
  EXPECT_EQ(Current()->Scale, fitted);
}

TEST_F(PictureViewerMenusTest, TypedZoomIsLimitedAndIgnoresNonsense) {
  Choose("ViewOrgsize");
  struct Case {
    const char* answer;
    double scale;
  };
  for (const Case c : {Case{"abc", 1}, Case{"0", 1}, Case{"", 1}, Case{"150", 1.5}, Case{"1", 0.2},
                       Case{"99999", 12}}) {
    dialogs_->textAsks.clear();
    dialogs_->textAnswers = {QString::fromLatin1(c.answer)};
    const double before = Current()->Scale;
    Choose("ViewInputSize");
    ASSERT_EQ(dialogs_->textAsks.size(), 1);
    EXPECT_EQ(dialogs_->TextDefaults().first(), Numbers::Format(100 * before, QStringLiteral("####.0"))) << c.answer;
    dialogs_->textAsks.clear();
    EXPECT_EQ(Current()->Scale, c.scale) << c.answer;
  }
  Choose("ViewOrgsize");
  dialogs_->textAnswers = {QString()};
  Choose("ViewInputSize");
  EXPECT_EQ(dialogs_->TextDefaults().value(0), QStringLiteral("100.0"));
  // The zoom asked for is the one stored: no redraw, so the label keeps what was shown.
  Current()->Scale = 1.5;
  dialogs_->textAnswers = {QStringLiteral("150")};
  Choose("ViewInputSize");
  EXPECT_EQ(ScaleLabel(), QStringLiteral("100%"));
  dialogs_->textAnswers = {QStringLiteral("300")};
  Choose("ViewInputSize");
  EXPECT_EQ(Current()->Scale, 3.0);
  EXPECT_NE(ScaleLabel(), QStringLiteral("100%"));
}

TEST_F(PictureViewerMenusTest, CopyPutsTheSelectionOrTheWholePictureOnTheClipboard) {
  Current()->Selection = {10, 20, 30, 40};
  viewer_->Redraw();
  Choose("EditCopy");
  EXPECT_EQ(Argb(QGuiApplication::clipboard()->image()), original_.copy(10, 20, 30, 40));
  Current()->Selection = {};
  viewer_->Redraw();
  Choose("EditCopy");
  EXPECT_EQ(Argb(QGuiApplication::clipboard()->image()), original_);
  EXPECT_TRUE(dialogs_->alerts.empty());

  // A tab on a folder (what a new tab opens on) holds no picture: told with the folder's name.
  viewer_->OpenTab(nullptr);
  Choose("EditCopy");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像のコピーに失敗しました"));
  const auto told = [this] { return dialogs_->alerts[0].explanation + '\n' + dialogs_->alerts[0].items.join('\n'); };
  EXPECT_TRUE(told().contains(TextFileIO::PathText(Current()->File->StoredTarget()) + QStringLiteral(": ")))
      << told().toStdString();

  // A tab whose file no longer decodes: the alert names the file and says why.
  dialogs_->alerts.clear();
  viewer_ = ViewerOn("gone bad.png");
  const std::filesystem::path item = Current()->File->FolderItem();
  {
    QFile file(QString::fromStdString(item.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no picture in here");
  }
  Current()->Img.reset();
  Current()->GetImg();
  viewer_->Redraw();
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  Choose("EditCopy");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像のコピーに失敗しました"));
  EXPECT_TRUE(told().contains(TextFileIO::PathText(item) + QStringLiteral(": ") + MC::Msg_ExchangeFormat_CannotOpen() +
                             QStringLiteral(": ")))
      << told().toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(PictureViewerMenusTest, UndoAndRedoStepAndRedraw) {
  Choose("ViewOrgsize");
  // At the oldest state nothing happens: the scale set meanwhile is not shown.
  Current()->Scale = 2;
  Choose("EditUndo");
  EXPECT_EQ(ScaleLabel(), QStringLiteral("100%"));
  Current()->Scale = 1;
  // The tab's icon shows the picture of each step.
  const auto iconShown = [this] { return Win()->MTab()->CrTab()->Icon() == Current()->GetThumbnail(); };
  Edit();
  const QImage editedIcon = Win()->MTab()->CrTab()->Icon();
  Choose("EditUndo");
  EXPECT_EQ(Picture(), original_);
  EXPECT_TRUE(iconShown());
  EXPECT_FALSE(Win()->MTab()->CrTab()->Icon() == editedIcon);
  EXPECT_TRUE(Img()->EnableRedo());
  Choose("EditRedo");
  EXPECT_NE(Picture(), original_);
  EXPECT_TRUE(iconShown());
  EXPECT_FALSE(Img()->EnableRedo());
}

// Once Save As has landed the tab holds no unsaved edit until the next one: Ctrl+W, and the
// quit's closing of the viewers, ask nothing and write nothing more.
TEST_F(PictureViewerMenusTest, AfterSaveAsTheTabClosesUnaskedUntilItsNextEdit) {
  viewer_->OpenTab(Png("second.png", PictureFixtures::Quadrants(40, 30)));
  Front(viewer_);
  Edit();
  writes_ = 0;
  dialogs_->typedSaveAnswers = {{home_.Path() / "second_sa.png", {}}};
  Choose("FileSaveSeveAs");
  EXPECT_EQ(Current()->File->FolderItem(), home_.Path() / "second_sa.png");
  EXPECT_FALSE(Img()->IsEditted());
  Edit();
  EXPECT_TRUE(Img()->IsEditted());
  dialogs_->typedSaveAnswers = {{home_.Path() / "second_sa2.png", {}}};
  Choose("FileSaveSeveAs");
  Choose("FileClose");
  EXPECT_EQ(viewer_->Status()->StatusTable()->StackCount(), 1);
  EXPECT_TRUE(dialogs_->alerts.empty());

  Edit();
  dialogs_->typedSaveAnswers = {{home_.Path() / "first_sa.png", {}}};
  Choose("FileSaveSeveAs");
  EXPECT_TRUE(PictureViewerMng::CloseAllViewers(true));
  EXPECT_TRUE(viewer_->IsClosed());
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_EQ(writes_, 3) << "the three copies only";
}

// A quit asked while a Save As waits for its write closes the viewers, which deletes their
// windows: the Save As ends with its file written, and the handler reaches no window afterwards.
TEST_F(PictureViewerMenusTest, AQuitWhileSaveAsWaitsLeavesTheClosedWindowAlone) {
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeSavePicture = [base = output.get()](const QImage& picture, const auto& file, const auto& exporter,
                                                  bool newFile) {
    // Runs in the wait's loop, before the write's finish is handed back.
    QMetaObject::invokeMethod(
        qApp,
        [] {
          EXPECT_TRUE(PictureViewerMng::CloseAllViewers(true));
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        Qt::QueuedConnection);
    return base->PictureOutputService::MakeSavePicture(picture, file, exporter, newFile, {});
  };
  const ServiceScope outputScope = PictureOutputService::Install(output);
  const QPointer<QWidget> window = Win();
  const std::filesystem::path saved = home_.Path() / "saved while quitting.png";
  dialogs_->typedSaveAnswers = {{saved, {}}};
  Choose("FileSaveSeveAs");
  EXPECT_TRUE(viewer_->IsClosed());
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(FilePicture(saved), original_);
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(PictureViewerMenusTest, CloseClosesTheCurrentTabAndCloseAllTheWindow) {
  viewer_->OpenTab(Png("second.png", PictureFixtures::Quadrants(40, 30)));
  ASSERT_EQ(viewer_->Status()->StatusTable()->StackCount(), 2);
  Choose("FileClose");
  ASSERT_EQ(viewer_->Status()->StatusTable()->StackCount(), 1);
  EXPECT_EQ(Current()->File->DisplayName(), QStringLiteral("quadrants.png"));
  viewer_->OpenTab(Png("second.png", PictureFixtures::Quadrants(40, 30)));
  Choose("FileCloseAll");
  EXPECT_TRUE(viewer_->IsClosed());
}

TEST_F(PictureViewerMenusTest, FavouritesTakeAnExistingFileAndTellOfAMissingOne) {
  const std::filesystem::path item = Current()->File->FolderItem();
  Choose("FileAddtoFavorite");
  EXPECT_TRUE(dialogs_->alerts.empty());
  const std::shared_ptr<OrvelPickUpFolder> favorites = SpFolders::Favorite();
  ASSERT_EQ(favorites->Count(), 1);
  EXPECT_EQ(favorites->GetContentsAtNum(1)->FolderItem(), item);
  EXPECT_TRUE(std::filesystem::exists(item));

  std::filesystem::remove(item);
  Choose("FileAddtoFavorite");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("ファイルが見つかりません"));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  EXPECT_EQ(favorites->Count(), 1);
}

TEST_F(PictureViewerMenusTest, TheSlideshowStartsAtTheFirstTab) {
  viewer_->OpenTab(Png("b.png", PictureFixtures::Quadrants(40, 30)));
  viewer_->OpenTab(Png("c.png", PictureFixtures::Quadrants(40, 30)));
  ASSERT_EQ(Current()->File->DisplayName(), QStringLiteral("c.png"));
  Choose("SlideStart");
  EXPECT_EQ(slideshow_, (QStringList{"quadrants.png", "b.png", "c.png"}));
}

TEST_F(PictureViewerMenusTest, WindowCommandsToggle) {
  Choose("WindowFullScreen");
  EXPECT_TRUE(Win()->isFullScreen());
  Choose("WindowFullScreen");
  EXPECT_FALSE(Win()->isFullScreen());

  const auto other = PictureViewerInterface::Create(Png("other.png", PictureFixtures::Quadrants(40, 30)));
  const int viewTop = Win()->MView()->geometry().top();
  ASSERT_EQ(Win(other)->MView()->geometry().top(), viewTop);
  Choose("ViewToolbar");
  EXPECT_TRUE(PictureViewerSettings::ShouldUseToolbar.load());
  EXPECT_GT(Win()->MView()->geometry().top(), viewTop);
  // Another viewer takes the shared setting at its next redraw.
  other->Redraw();
  EXPECT_EQ(Win(other)->MView()->geometry().top(), Win()->MView()->geometry().top());
  Choose("ViewToolbar");
  EXPECT_FALSE(PictureViewerSettings::ShouldUseToolbar.load());
  EXPECT_EQ(Win()->MView()->geometry().top(), viewTop);

  Choose("ViewGuide");
  EXPECT_TRUE(PictureViewerSettings::ShouldShowGuide.load());
  Choose("ViewGuide");
  EXPECT_FALSE(PictureViewerSettings::ShouldShowGuide.load());

  // As the menu bar and the shortcut run it (Qt flips the mark first): the window opens, then
  // closes, and the mark follows it.
  for (const bool shown : {true, false}) {
    Pass();
    Item("FileInfo")->trigger();
    EXPECT_EQ(infoShown_, shown);
    EXPECT_EQ(Item("FileInfo")->isChecked(), shown);
  }
}

TEST_F(PictureViewerMenusTest, SaveWritesTheEditIntoItsFileAndNeedsAFile) {
  Edit();
  const QImage edited = Picture();
  Choose("FileSaveSeve");
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !Img()->IsEditted(); }));
  EXPECT_EQ(Argb(QImage(QString::fromStdString(Current()->File->FolderItem().string()))), edited);
  EXPECT_TRUE(dialogs_->alerts.empty());

  viewer_->OpenTab(nullptr);
  Choose("FileSaveSeve");
  Choose("FileSaveSeveAs");
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(PictureViewerMenusTest, PrintHandsOverTheCurrentEditStateOrTellsOfNoPicture) {
  std::vector<QImage> printed;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->printPicture = [&](const QImage& picture) { printed.push_back(picture); };
  ServiceScope outputScope = PictureOutputService::Install(output);
  Edit();
  Choose("FilePrintPic");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(Argb(printed[0]), Picture());
  EXPECT_NE(Argb(printed[0]), original_);  // the unsaved edit, not the file
  EXPECT_TRUE(dialogs_->alerts.empty());

  viewer_->OpenTab(nullptr);
  Choose("FilePrintPic");
  EXPECT_EQ(printed.size(), 1u);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像の印刷に失敗しました"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, QStringLiteral("画像が見つかりません"));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 1);

  // Without a printing service the item is off and choosing it anyway reaches nothing.
  ServiceScope noOutput = PictureOutputService::Install(nullptr);
  viewer_->CloseTab(-1);
  Pass();
  EXPECT_FALSE(Enabled("FilePrintPic"));
  Rows(QString());
  EXPECT_FALSE(Choose("FilePrintPic"));
  EXPECT_EQ(Rows(QStringLiteral("PictureOutputService|")), QStringList());
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
}

}  // namespace PicwindowsTest
