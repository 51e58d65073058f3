/*
 * Runs the viewer's file commands (new folder, reveal, show root, trash, duplicate, pasted and
 * dropped pictures) on real temporary folders and checks both the disk and what the user is told.
 * A typical test makes a folder, opens a viewer on it, selects items by name, calls one
 * ViewerOptionalFuncsInterface command, then looks at the files, the recorded alerts, the log or
 * the stored preference. What a command selects in the folder shows only after a Reload, so those
 * checks come after one. The preferences, the clipboard and the shared workspace belong to the
 * whole process, so the fixture sets up or takes back what it can around each test. Tests that
 * need the system to refuse work on a ScopedTmpfs volume, and skip themselves where it cannot be
 * mounted.
 */
#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "ViewerCommandsSupport.h"

#include "core/AppPref.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileOpsRegistration.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "osbridge/NSWorkSpace.h"
#include "support/ResourceLimits.h"
#include "tasks/TaskMng.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusError>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ViewerTest {

namespace {

// The reader gets only the bytes, never the file name, so a JPEG saved under a .png name is still
// reported as JPEG. A missing or unrecognized file gives an empty format, which matches none of
// the expected ones.
QByteArray Sniff(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  QByteArray bytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).format();
}

// The lines an alert tells: its list, or its explanation when it tells one item.
QStringList ToldLines(const AlertRequest& alert) {
  return alert.items.isEmpty() ? QStringList{alert.explanation} : alert.items;
}

// Every item below root, hidden ones included: "dir" or the file's content, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> items;
  // A folder that cannot be read makes the iterator throw, so the test fails instead of comparing
  // a tree with parts left out.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::ifstream in(it->path(), std::ios::binary);
    // Keys are relative and the map is sorted, so two snapshots of one root compare equal whatever
    // order the system lists the items in.
    items[it->path().lexically_relative(root).string()] =
        it->is_directory() ? std::string("dir") : std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A folder sub holding f.txt gives {"sub": "dir", "sub/f.txt": content}, so a stray file, a lost
  // one and a half-written one each make two snapshots differ.
  return items;
}

QImage SmallPicture() {
  QImage picture(5, 3, QImage::Format_ARGB32_Premultiplied);
  // fill takes the raw pixel value. qRgb sets the alpha to 255, so the value is also valid in a
  // premultiplied format, and no transparency is lost in formats without it.
  picture.fill(qRgb(0, 90, 200));
  return picture;
}

// An exporter whose dialog answers from the test: on confirm it switches to JPEG.
class ScriptedExporter : public DefaultGraphicsExporter {
 public:
  // The events go to the test's own vector by reference, so that vector must outlive the exporter.
  ScriptedExporter(const QString& text, bool confirm, std::vector<QString>& events)
      : DefaultGraphicsExporter(text), confirm_(confirm), events_(events), description_(text) {}
  bool HasSettingsDialog() const override { return true; }
  bool RequestSettings(const QImage&, QWidget*) override {
    // Noted before the switch below, so the event names the settings the dialog was opened with.
    events_.push_back(QStringLiteral("dialog ") + description_);
    // Only the description changes. The base class was built with the original text and goes on
    // encoding by it, which lets a test tell the settings used for the file from the settings
    // stored afterwards.
    if (confirm_) description_ = QStringLiteral("JPEG");
    return confirm_;
  }
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override {
    // The preference is read at the moment of encoding, so the event shows whether the new
    // settings were already stored by then.
    events_.push_back(QStringLiteral("save, stored=") +
                      AppPref::AppPref_GetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings")));
    return DefaultGraphicsExporter::EncodePicture(picture, bytes, form);
  }
  QString SettingsDescription() const override { return description_; }

 private:
  bool confirm_;
  std::vector<QString>& events_;
  QString description_;
};

}  // namespace

class ViewerOFIFileCommandsTest : public ViewerCommandsFixture {
 protected:
  ViewerOFIFileCommandsTest() {
    AppPref::InitAppPref();
    // The rename sheet is replaced by a recorder for as long as editName_ holds the scope, so no
    // test waits for a user to type a name.
    editName_ = ViewerOptionalFuncsInterface::ReplaceEditName(
        [this](const std::shared_ptr<ViewerWindowIF>&, const std::shared_ptr<OrvelFile>& item, const QString& head) {
          renameSheets_.push_back(item->FolderItem());
          EXPECT_TRUE(head.isEmpty());
        });
  }
  ~ViewerOFIFileCommandsTest() override {
    // The recorder captures this, so it is ended first. The workspace is shared and outlives the
    // test, and the functions the tests give it capture their local variables, so both are taken
    // back here.
    editName_.End();
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall(nullptr);
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetUrlOpener(nullptr);
    AppPref::DiscardAppPref();
  }

  // Items for which the rename sheet was asked, in the order of the calls.
  std::vector<fs::path> renameSheets_;
  ServiceScope editName_;
};

TEST_F(ViewerOFIFileCommandsTest, NewFolderTakesAFreeNameAndIsRenamedAfterTheReload) {
  const fs::path folder = MakeFolder("Work");
  // The default name is taken beforehand, so the command has to move on to the name with "_2".
  fs::create_directory(folder / MC::DefautlFolderName().toStdString());
  auto viewer = ViewerOn(folder);

  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CreateFolder(viewer));
  const fs::path made = folder / (MC::DefautlFolderName() + QStringLiteral("_2")).toStdString();
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_TRUE(renameSheets_.empty());  // not before the folder reloads

  // The new folder has to be listed before it can be selected and renamed, so both wait for this
  // reload. The second reload below shows that the request is used up by the first.
  Reload(viewer->Folder());
  EXPECT_EQ(SelectedNames(viewer), std::vector<std::string>{made.filename().string()});
  EXPECT_EQ(renameSheets_, std::vector<fs::path>{made});
  Reload(viewer->Folder());
  EXPECT_EQ(renameSheets_.size(), 1u);  // once only

  // A name that is not one plain name is refused.
  log_.Take();
  for (const char* name : {"a/b", "..", ".", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_CreateFolder(viewer, QString::fromUtf8(name)));
  }
  // "a/b" must not leave its first part behind as a folder.
  EXPECT_FALSE(fs::exists(folder / "a"));
  // One log line for each of the four refused names. The log was emptied before the loop, so
  // nothing earlier is counted.
  EXPECT_EQ(log_.Take("!ViewerOFI").size(), 4);
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_CreateFolder(nullptr));
}

TEST_F(ViewerOFIFileCommandsTest, RevealShowsEachSelectedItemOrTheFolderInItsParent) {
  const fs::path folder = MakeFolder("Work", {"a.txt", "b.txt", "c.txt"});
  std::vector<QStringList> calls;
  CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall([&calls](const QDBusMessage& call) {
    // Flattens a call into one list: entry 0 is the bus method, entry 1 the first address in the
    // call's first argument.
    calls.push_back(QStringList{call.member()} + call.arguments().at(0).toStringList());
    // A normal reply counts as success, so the command has no reason to try another way.
    return call.createReply();
  });
  auto viewer = ViewerOn(folder);
  ViewerOptionalFuncsInterface::ViewerOFI_ShowInFinder(viewer);
  // With nothing selected the command shows the viewer's folder itself, by opening its parent.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][0], QStringLiteral("ShowFolders"));
  EXPECT_TRUE(calls[0][1].endsWith(QString::fromStdString(folder.parent_path().filename().string())));

  calls.clear();
  Select(viewer, {"a.txt", "b.txt", "c.txt"});
  ViewerOptionalFuncsInterface::ViewerOFI_ShowInFinder(viewer);
  // Three selected items make three calls of one item each, not one call with three addresses.
  ASSERT_EQ(calls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i][0], QStringLiteral("ShowItems"));
    // The calls follow the order of the items: i = 1 gives 'b', so the second address must end in
    // "/Work/b.txt".
    EXPECT_TRUE(calls[i][1].endsWith(QStringLiteral("/Work/") + QChar(u'a' + int(i)) + QStringLiteral(".txt")));
  }
}

TEST_F(ViewerOFIFileCommandsTest, RevealThatNoFileManagerTakesIsToldOnceNamingTheItem) {
  const fs::path folder = MakeFolder("Work", {"a.txt", "b.txt"});
  // No file manager on the bus, and no program opens the folder either.
  int busCalls = 0;
  std::vector<QUrl> opened;
  auto workspace = CocoaLibMod::NSWorkSpace::sharedWorkspace();
  workspace->SetBusCall([&busCalls](const QDBusMessage& call) {
    ++busCalls;
    // The error reply sends the command on to the URL opener, and the opener's false below leaves
    // it with no way to show the folder.
    return call.createErrorReply(QDBusError::ServiceUnknown, QStringLiteral("no file manager"));
  });
  workspace->SetUrlOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return false;
  });
  const QString failed = MC::Msg_NoProgramCouldOpen();
  auto viewer = ViewerOn(folder);

  // Nothing selected: the folder is shown in its parent, and the parent is named.
  ViewerOptionalFuncsInterface::ViewerOFI_ShowInFinder(viewer);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, failed);
  EXPECT_EQ(dialogs_->alerts[0].explanation, QString::fromStdString(folder.parent_path().filename().string()));
  ASSERT_EQ(opened.size(), 1u);
  // The fallback opens the parent as a local folder, the same one the alert names.
  EXPECT_EQ(opened[0].toLocalFile(), QString::fromStdString(folder.parent_path().string()));

  // A selection: one message for all of it, naming the first item, and no further tries.
  dialogs_->alerts.clear();
  busCalls = 0;
  Select(viewer, {"a.txt", "b.txt"});
  ViewerOptionalFuncsInterface::ViewerOFI_ShowInFinder(viewer);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, failed);
  EXPECT_EQ(dialogs_->alerts[0].explanation, QStringLiteral("a.txt"));
  // The failure on a.txt ends the command: b.txt is not even tried, which is why there is one
  // alert and one call.
  EXPECT_EQ(busCalls, 1);
}

TEST_F(ViewerOFIFileCommandsTest, ShowRootOpensTheReferredItemsFolder) {
  const fs::path elsewhere = MakeFolder("Elsewhere", {"x.jpg", "target.jpg"});
  const fs::path folder = MakeFolder("Work", {"plain.txt"});
  fs::create_symlink(elsewhere / "target.jpg", folder / "link.jpg");

  auto viewer = ViewerOn(folder);
  Select(viewer, {"plain.txt"});
  ViewerOptionalFuncsInterface::ViewerOFI_ShowRoot(viewer);
  // plain.txt refers to no other item, so no second viewer opens.
  EXPECT_EQ(ViewerFolders(), std::vector<fs::path>{folder});

  viewer->Folder()->SelectNone();
  Select(viewer, {"link.jpg", "plain.txt"});
  ViewerOptionalFuncsInterface::ViewerOFI_ShowRoot(viewer);
  // Only the link leads elsewhere. The plain file selected beside it is passed over and does not
  // stop the command.
  ASSERT_EQ(ViewerFolders(), (std::vector<fs::path>{folder, elsewhere}));
  const auto opened = FolderViewerMng::ViewerMng_GetViewerAtIndex(1);
  // The new viewer selects the link's target and not x.jpg, which lies in the same folder.
  EXPECT_EQ(SelectedNames(opened), std::vector<std::string>{"target.jpg"});

  // In a pickup every entry leads to its file's folder.
  CloseAllViewers();
  auto pickupViewer = ViewerOn(home_.Path() / "P.pickup");
  const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(pickupViewer->Folder());
  // The .pickup path must have given a pickup folder. The steps below need its own type, so the
  // test stops here otherwise.
  ASSERT_TRUE(pickup);
  ASSERT_EQ(pickup->MoveFInto({elsewhere / "target.jpg"}), 0);
  // Entries are numbered from 1, so this is the file just put in.
  pickup->SetSelect(1, true);
  ViewerOptionalFuncsInterface::ViewerOFI_ShowRoot(pickupViewer);
  ASSERT_EQ(ViewerFolders().size(), 2u);
  EXPECT_EQ(ViewerFolders()[1], elsewhere);
  EXPECT_EQ(SelectedNames(FolderViewerMng::ViewerMng_GetViewerAtIndex(1)), std::vector<std::string>{"target.jpg"});
}

TEST_F(ViewerOFIFileCommandsTest, TrashAllLeavesThePlacesAlone) {
  fs::create_directories(home_.Path() / "Desktop");
  // The desktop and the trash must exist on disk for the Exists() checks below to hold.
  fs::create_directories(data_.Path() / "Trash" / "files");
  const fs::path folder = MakeFolder("Work", {"a.txt"});
  auto viewer = ViewerOn(folder);
  // The list counts from 1, so entry 0 is an empty filler and the loop below starts after it.
  auto places = std::make_shared<OrvelFolder::FileList>(OrvelFolder::FileList{
      nullptr, ::MakeFile<OrvelDesktopFolder>(), ::MakeFile<OrvelComputerFolder>(), ::MakeFile<OrvelTrashFolder>()});
  for (size_t i = 1; i < places->size(); ++i) ASSERT_TRUE((*places)[i]->Exists()) << i;
  viewer->Folder()->Count();  // loaded first, so that the places replace what it lists
  viewer->Folder()->SetContents(places, false);
  viewer->Folder()->SelectAll();
  // Everything selected is a place, so nothing is left to move and the command answers false.
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_TrashAll(viewer));
  EXPECT_TRUE(fs::exists(home_.Path() / "Desktop"));

  // Reads the real folder again, which drops the places put in by hand and brings a.txt back.
  Reload(viewer->Folder());
  Select(viewer, {"a.txt"});
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_TrashAll(viewer));
  EXPECT_FALSE(fs::exists(folder / "a.txt"));
  EXPECT_TRUE(fs::exists(data_.Path() / "Trash" / "files" / "a.txt"));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(ViewerOFIFileCommandsTest, AFailedTrashIsShownAndStillAnswersTrue) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  WriteFile(volume.Path() / "a.txt", "a");
  // The file has to be written first, since nothing can be added once the volume is read-only.
  ASSERT_TRUE(volume.MakeReadOnly());
  auto viewer = ViewerOn(volume.Path());
  Select(viewer, {"a.txt"});
  log_.Take();
  // True does not mean that the item was moved. The failure shows only in the log and the alert,
  // so a caller must not take the result as success.
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_TrashAll(viewer));
  EXPECT_TRUE(fs::exists(volume.Path() / "a.txt"));
  EXPECT_EQ(log_.Take("!ViewerOFI|ERR@TrashAll,ErrCode=").size(), 1);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_MoveToTrash()));
  EXPECT_EQ(dialogs_->alerts[0].explanation, Told(volume.Path() / "a.txt", EROFS));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  // Closes the viewers while the volume is still there, before it goes out of scope.
  CloseAllViewers();
}

TEST_F(ViewerOFIFileCommandsTest, PlainPasteAlwaysWritesPng) {
  const fs::path folder = MakeFolder("Work");
  auto viewer = ViewerOn(folder);
  QGuiApplication::clipboard()->clear();
  // An empty clipboard gives nothing to paste, so the command answers false.
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, false));

  // A stored JPEG setting would show up in the files or be overwritten if the plain paste used it.
  // The checks below find PNG files and the setting unchanged.
  AppPref::AppPref_SetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings"), QStringLiteral("JPEG"));
  QGuiApplication::clipboard()->setImage(SmallPicture());
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, false));
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, false));
  EXPECT_EQ(Sniff(folder / "NewImg.png"), QByteArray("png"));
  EXPECT_EQ(Sniff(folder / "NewImg_2.png"), QByteArray("png"));
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings")), QStringLiteral("JPEG"));

  // After the reload the last pasted file is selected.
  Reload(viewer->Folder());
  EXPECT_EQ(SelectedNames(viewer), std::vector<std::string>{"NewImg_2.png"});

  // Settings the exporter cannot read fall back to PNG.
  AppPref::AppPref_SetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings"), QStringLiteral("GIF"));
  log_.Take();
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, true));
  EXPECT_EQ(Sniff(folder / "NewImg_3.png"), QByteArray("png"));
  // The fallback to PNG leaves exactly one line in the log.
  EXPECT_EQ(log_.Take("!ViewerOFI").size(), 1);
}

TEST_F(ViewerOFIFileCommandsTest, PasteSpecialStoresConfirmedSettingsAfterTheWrite) {
  const fs::path folder = MakeFolder("Work");
  auto viewer = ViewerOn(folder);
  QGuiApplication::clipboard()->setImage(SmallPicture());
  AppPref::AppPref_SetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings"), QStringLiteral("BMP"));
  std::vector<QString> events;
  bool confirm = false;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  // confirm and events are captured by reference, but the exporter copies confirm when it is
  // built. The change to true below takes effect because each paste builds a new exporter.
  output->makeExporter = [&](const QString& text) { return std::make_shared<ScriptedExporter>(text, confirm, events); };
  ServiceScope outputScope = PictureOutputService::Install(output);

  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, true));
  // A cancelled dialog ends the command before the encoding: there is no save event, and no file
  // is made.
  EXPECT_EQ(events, std::vector<QString>{"dialog BMP"});
  EXPECT_TRUE(fs::is_empty(folder));

  confirm = true;
  events.clear();
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, true));
  // The encoder still sees BMP as the stored setting, and JPEG is found after the command. The
  // confirmed settings are therefore stored after the encoding, not when the dialog closes.
  EXPECT_EQ(events, (std::vector<QString>{"dialog BMP", "save, stored=BMP"}));
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("ViewerOFI_PasteImg:ExporterSettings")), QStringLiteral("JPEG"));
  // The scripted dialog changed only the description, so the base class wrote BMP, and the file's
  // extension agrees with its bytes.
  EXPECT_EQ(Sniff(folder / "NewImg.bmp"), QByteArray("bmp"));
}

TEST_F(ViewerOFIFileCommandsTest, ADroppedPictureBecomesANewPng) {
  const fs::path folder = MakeFolder("Work", {"NewImg.png"});
  auto viewer = ViewerOn(folder);
  // A null picture is refused before any file is made, so the next call still gets "NewImg_2.png".
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_CreateImgFile(viewer, QImage()));
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CreateImgFile(viewer, SmallPicture()));
  EXPECT_EQ(Sniff(folder / "NewImg_2.png"), QByteArray("png"));
}

// A paste and a dropped picture are encoded off the main thread, which waits for the write with
// its windows painting; the files are there when the command returns.
TEST_F(ViewerOFIFileCommandsTest, PastedAndDroppedPicturesAreWrittenOffTheMainThread) {
  class ThreadNoting : public DefaultGraphicsExporter {
   public:
    ThreadNoting(const QString& text, std::vector<bool>& onMainThread)
        : DefaultGraphicsExporter(text), onMainThread_(onMainThread) {}
    bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override {
      // Compares with the thread that owns the application object, which is the main one.
      onMainThread_.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
      return DefaultGraphicsExporter::EncodePicture(picture, bytes, form);
    }

   private:
    // Filled from another thread without a lock. The test reads it only after the commands return,
    // and they wait for the write.
    std::vector<bool>& onMainThread_;
  };
  const fs::path folder = MakeFolder("Work");
  auto viewer = ViewerOn(folder);
  std::vector<bool> onMainThread;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeExporter = [&](const QString& text) { return std::make_shared<ThreadNoting>(text, onMainThread); };
  ServiceScope outputScope = PictureOutputService::Install(output);
  QGuiApplication::clipboard()->setImage(SmallPicture());
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, false));
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CreateImgFile(viewer, SmallPicture()));
  // One entry for the paste and one for the dropped picture, so each was encoded exactly once.
  EXPECT_EQ(onMainThread, (std::vector<bool>{false, false}));
  EXPECT_EQ(Sniff(folder / "NewImg.png"), QByteArray("png"));
  EXPECT_EQ(Sniff(folder / "NewImg_2.png"), QByteArray("png"));
}

TEST_F(ViewerOFIFileCommandsTest, DuplicateCopiesBesideEachItem) {
  const fs::path folder = MakeFolder("Work", {"photo.jpg", "README"});
  WriteFile(folder / "ph\xffoto.jpg", "odd");
  fs::create_directories(folder / "sub" / "deep");
  WriteFile(folder / "sub" / "deep" / "f.txt", "f");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"photo.jpg", "README", "sub"});
  // Finds the odd name by comparing its raw bytes. Entries are numbered from 1 up to and including
  // Count().
  for (int64_t n = 1; n <= viewer->Folder()->Count(); ++n)
    if (viewer->Folder()->GetContentsAtNum(n)->FolderItem().filename() == "ph\xffoto.jpg") viewer->Folder()->SetSelect(n, true);
  ASSERT_EQ(SelectedNames(viewer).size(), 4u);

  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_Duplicate(viewer));
  // Gives the name of a copy without its extension: "photo" is wrapped by the message and ".jpg"
  // is added after it.
  const auto copyOf = [](const char* body) { return MC::FillMsg(MC::CopyOf(), QString::fromUtf8(body)).toStdString(); };
  EXPECT_TRUE(fs::exists(folder / (copyOf("photo") + ".jpg")));
  EXPECT_TRUE(fs::exists(folder / copyOf("README")));
  // A folder is copied with all that lies below it, here two levels down.
  EXPECT_TRUE(fs::exists(folder / copyOf("sub") / "deep" / "f.txt"));
  // Bytes that are not UTF-8 survive into the copy's name.
  const std::string prefixSuffix = copyOf("\x01");
  // The byte 0xFF is not valid UTF-8 and would not survive a trip through QString. The message is
  // filled with the marker \x01 instead and cut there, and the raw bytes are put between the two
  // halves.
  const size_t cut = prefixSuffix.find('\x01');
  EXPECT_TRUE(fs::exists(folder / (prefixSuffix.substr(0, cut) + "ph\xffoto" + prefixSuffix.substr(cut + 1) + ".jpg")));
  EXPECT_TRUE(dialogs_->alerts.empty());
  // Once the folder lists them, the copies are selected, and the originals no longer.
  Reload(viewer->Folder());
  std::vector<std::string> selected = SelectedNames(viewer);
  // Both lists are sorted, because only which items are selected matters here, not their order.
  std::sort(selected.begin(), selected.end());
  std::vector<std::string> copies = {copyOf("photo") + ".jpg", copyOf("README"), copyOf("sub"),
                                     prefixSuffix.substr(0, cut) + "ph\xffoto" + prefixSuffix.substr(cut + 1) + ".jpg"};
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(selected, copies);

  viewer->Folder()->SelectNone();
  Select(viewer, {"photo.jpg"});
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_Duplicate(viewer));  // again: free names
  // The first copy still has its name, so the second gets "_2", placed before the extension.
  EXPECT_TRUE(fs::exists(folder / (copyOf("photo") + "_2.jpg")));
}

TEST_F(ViewerOFIFileCommandsTest, DuplicateRefusesTenThousandItemsInAll) {
  const fs::path folder = MakeFolder("Work", {"plain.txt"});
  for (const char* name : {"X", "Y"}) {
    fs::create_directory(folder / name);
    // Each folder holds 5000 files, below the limit by itself. Only the sum over the whole
    // selection, 2 x 5000 and more, reaches ten thousand, so the count must run across all the
    // selected items.
    for (int i = 0; i < 5000; ++i) std::ofstream(folder / name / std::to_string(i));
  }
  auto viewer = ViewerOn(folder);
  Select(viewer, {"plain.txt", "X", "Y"});
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_Duplicate(viewer));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Cannot(), MC::Duplicate()));
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::Msg_FileAction_TooManyFile());
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  // The three are plain.txt, X and Y. The refusal comes before the first copy, so not even the
  // small file has one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);  // nothing copied
}

TEST_F(ViewerOFIFileCommandsTest, FailedCopiesAreShownOnce) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  WriteFile(volume.Path() / "a.txt", "a");
  WriteFile(volume.Path() / "b.txt", "b");
  ASSERT_TRUE(volume.MakeReadOnly());
  auto viewer = ViewerOn(volume.Path());
  Select(viewer, {"a.txt", "b.txt"});
  // A failed duplicate answers false, unlike a failed move to the trash, which answers true.
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_Duplicate(viewer));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Duplicate()));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  CloseAllViewers();
}

// Every file command that copies, moves or removes the user's files, when the system refuses
// part of it (a read-only folder; a write that finds no room, for which a file-size limit
// stands in): one alert under the command's name that names each item it could not do with the
// system's words, and every folder as it was (no part of a copy, no hidden temporary, nothing
// in the Trash). Every command goes on with the items it can still do. A volume with a file where its own trash would be sends its items to the
// home trash, a copy that needs room.
TEST_F(ViewerOFIFileCommandsTest, FileCommandsTheSystemRefusesTellOnceAndLeaveEveryFolderAsItWas) {
  enum class Command { Trash, Duplicate, Copy, Move };
  // Volume is the tmpfs mounted anew for each case, and the only place that can be made read-only.
  // Work and Target are ordinary folders.
  enum class Place { Volume, Work, Target };
  struct Case {
    const char* name;
    Command command;
    Place from;
    Place to;  // copies and moves
    // Picks the kind of refusal: true makes the volume read-only (EROFS), false sets the file-size
    // limit (EFBIG).
    bool readOnly;
    int err;
    QStringList told;  // the items named, in the folder told by toldIn
    // A copy that cannot be written is told by its place in the target folder, but an item that
    // cannot be taken away by its place in the source. "copy, read-only" thus names a.txt in
    // Volume, its target, and "move out of a read-only folder" names a.txt in Volume, its source.
    Place toldIn;
  };
  const auto copyOf = [](const char* body) { return MC::FillMsg(MC::CopyOf(), QString::fromUtf8(body)) + ".txt"; };
  const Case cases[] = {
      {"trash, read-only", Command::Trash, Place::Volume, Place::Volume, true, EROFS, {"a.txt", "b.txt"}, Place::Volume},
      {"trash, no room", Command::Trash, Place::Volume, Place::Volume, false, EFBIG, {"a.txt", "b.txt"}, Place::Volume},
      {"duplicate, read-only", Command::Duplicate, Place::Volume, Place::Volume, true, EROFS,
       {copyOf("a"), copyOf("b")}, Place::Volume},
      {"duplicate, no room", Command::Duplicate, Place::Work, Place::Work, false, EFBIG, {copyOf("a"), copyOf("b")},
       Place::Work},
      {"copy, read-only", Command::Copy, Place::Work, Place::Volume, true, EROFS, {"a.txt", "b.txt"}, Place::Volume},
      {"copy, no room", Command::Copy, Place::Work, Place::Target, false, EFBIG, {"a.txt", "b.txt"}, Place::Target},
      {"move, read-only", Command::Move, Place::Work, Place::Volume, true, EROFS, {"a.txt", "b.txt"}, Place::Volume},
      {"move out of a read-only folder", Command::Move, Place::Volume, Place::Target, true, EROFS, {"a.txt", "b.txt"},
       Place::Volume},
      {"move, no room", Command::Move, Place::Volume, Place::Target, false, EFBIG, {"a.txt", "b.txt"}, Place::Target},
  };
  // Held for all the cases, so that the copies and moves have the file operations they are handed
  // to.
  const ServiceScope fileOps = FileOpsRegistration::InstallServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    TestSupport::ScopedTmpfs volume;
    if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    const fs::path work = MakeFolder("Work");
    const fs::path target = MakeFolder("Target");
    const auto at = [&](Place place) { return place == Place::Volume ? volume.Path() : place == Place::Work ? work : target; };
    // 8192 bytes against a limit of 4096: the write starts and then fails halfway, which would
    // leave a partial file if the command did not clear it away. The files are made before the
    // limit is set.
    WriteFile(at(c.from) / "a.txt", std::string(8192, 'a'));
    WriteFile(at(c.from) / "b.txt", std::string(8192, 'b'));
    // For user 1000 this is a plain file named .Trash-1000, so the volume cannot have a trash
    // folder of that name.
    WriteFile(volume.Path() / (".Trash-" + std::to_string(::getuid())));
    // The home trash is ready before, as after any first use.
    fs::create_directories(data_.Path() / "Trash" / "files");
    fs::create_directories(data_.Path() / "Trash" / "info");
    if (c.readOnly) { ASSERT_TRUE(volume.MakeReadOnly()); }
    const std::vector<fs::path> folders{volume.Path(), work, target, data_.Path()};
    std::vector<std::map<std::string, std::string>> before;
    // Taken after all the preparation, so any later difference comes from the command. The data
    // folder is included to catch entries left in the home trash.
    for (const fs::path& folder : folders) before.push_back(Tree(folder));
    auto viewer = ViewerOn(at(c.from));
    Select(viewer, {"a.txt", "b.txt"});
    // The modifier keys decide what MoveFInto does: with Control it copies, with none it moves.
    keys_->modifiers = c.command == Command::Copy ? Qt::ControlModifier : Qt::NoModifier;
    QString job;
    {
      // The limit lasts to the end of this block. It has to cover the workers too, so the block
      // also waits for them, and it is gone before the checks and the clean-up.
      std::optional<TestSupport::ScopedFileSizeLimit> limit;
      if (!c.readOnly) limit.emplace(4096);
      switch (c.command) {
        case Command::Trash:
          job = MC::Act_MoveToTrash();
          ViewerOptionalFuncsInterface::ViewerOFI_TrashAll(viewer);
          break;
        case Command::Duplicate:
          job = MC::Duplicate();
          ViewerOptionalFuncsInterface::ViewerOFI_Duplicate(viewer);
          break;
        case Command::Copy:
        case Command::Move:
          job = c.command == Command::Copy ? MC::Copy() : MC::Move();
          ::MakeFile<OrvelFolder>(at(c.to))->MoveFInto(viewer->Selection()->GetFileList().GetFiles());
          // Carried out on the engine's workers (under the size limit), told once done.
          EXPECT_TRUE(TestSupport::PumpUntil([] { return !CopyMoveExecutor::Workers()->IsRunning(); }));
          // The end of the job may reach the main thread as a posted event, so such events are
          // delivered before the alerts are counted.
          QCoreApplication::sendPostedEvents();
          break;
      }
    }
    keys_->modifiers = Qt::NoModifier;
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), job));
    QStringList expected;
    // The items are expected in the order they were selected, each as its full path with the
    // error's text.
    for (const QString& name : c.told) expected << Told(at(c.toldIn) / QFile::encodeName(name).toStdString(), c.err);
    EXPECT_EQ(ToldLines(dialogs_->alerts[0]), expected);
    for (size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(Tree(folders[i]), before[i]) << folders[i];
    // The viewers go before the volume does, at the end of this round. Work and Target are removed
    // so that the next case starts with empty folders.
    CloseAllViewers();
    fs::remove_all(work);
    fs::remove_all(target);
  }
}

// The commands that make a new item in the folder tell, in a read-only folder, the item they
// could not make with the system's words.
TEST_F(ViewerOFIFileCommandsTest, NewItemsAReadOnlyFolderRefusesAreToldWithTheSystemsReason) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  // The volume is still empty when it becomes read-only, so the last check can simply ask for an
  // empty folder.
  ASSERT_TRUE(volume.MakeReadOnly());
  auto viewer = ViewerOn(volume.Path());
  QGuiApplication::clipboard()->setImage(SmallPicture());
  struct Case {
    const char* name;
    std::function<bool()> run;
    QString job;
    // The path the item would have had. Both picture cases expect NewImg.png, because the failed
    // paste leaves that name free.
    fs::path item;
  };
  const Case cases[] = {
      {"new folder", [&] { return ViewerOptionalFuncsInterface::ViewerOFI_CreateFolder(viewer); }, MC::Act_CreateFolder(),
       volume.Path() / MC::DefautlFolderName().toStdString()},
      {"paste", [&] { return ViewerOptionalFuncsInterface::ViewerOFI_PasteImg(viewer, false); }, MC::Paste(),
       volume.Path() / "NewImg.png"},
      {"dropped picture", [&] { return ViewerOptionalFuncsInterface::ViewerOFI_CreateImgFile(viewer, SmallPicture()); },
       MC::Act_CreateImg(), volume.Path() / "NewImg.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    // Each command that makes an item answers false when it could not, besides showing the alert.
    EXPECT_FALSE(c.run());
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), c.job));
    EXPECT_EQ(dialogs_->alerts[0].explanation, Told(c.item, EROFS));
  }
  EXPECT_TRUE(fs::is_empty(volume.Path()));
  CloseAllViewers();
}

}  // namespace ViewerTest
