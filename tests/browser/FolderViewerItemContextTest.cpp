/*
 * Checks the context menu of a folder view: the rows CreateMenu offers for a viewer's folder,
 * selection, history, clipboard and modifier keys, and what DoAction does when handed one of them.
 * A test opens a viewer on a folder of its own, selects items by position, builds a QMenu, then
 * compares the rows' texts or runs a row found by its Row value. The application look-up, row
 * watcher, clipboard, keys and installed translator outlast a single menu, so the fixture sets a
 * known start and clears the hooks at the end. A global environment provides one desktop
 * application before the first test runs.
 */
#include "BrowserTestSupport.h"

#include "browser/FolderViewerItemContext.h"

#include "fileops/DesktopApp.h"
#include "fileops/OpenApp.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"
#include "core/Clock.h"
#include "core/TextFileIO.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeFacts.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/ScriptedDialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>

#include <fstream>
#include <stdexcept>

namespace BrowserTest {
namespace {

using FolderViewerItemContext::Row;

// GLib reads the user's data folder once per process: this binary's applications folder is set
// before the first look-up and kept to the end, with one fixture application in it.
class ApplicationsFolder : public ::testing::Environment {
 public:
  // The order matters: the variable points at the fixture folder, the entry is written, a look-up
  // makes GLib take the folder, and only then does the old value return. A variable that was unset
  // comes back empty, which the XDG base directory rules treat alike.
  void SetUp() override {
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
    const fs::path apps = fs::path(dir_.path().toStdString()) / "applications";
    fs::create_directories(apps);
    entry_ = apps / "orvel-viewy.desktop";
    QFile file(QFile::decodeName(entry_.c_str()));
    if (file.open(QIODevice::WriteOnly))
      file.write("[Desktop Entry]\nType=Application\nName=Viewy\nExec=true %F\nMimeType=image/jpeg;text/plain;\n");
    // QFile buffers its writes, so the file is closed here to put the entry on disk before the
    // look-up below reads it.
    file.close();
    DesktopApp::DisplayName(entry_);  // GLib takes the folder now
    qputenv("XDG_DATA_HOME", before);
  }
  static const fs::path& Entry() { return entry_; }

 private:
  QTemporaryDir dir_;
  // Static so that tests reach it without the environment object; it is empty until SetUp has run.
  static inline fs::path entry_;
};
// Registered while statics are initialised, so SetUp runs before the first test. GoogleTest takes
// ownership and deletes the environment, and with it the temporary folder, after the tests.
[[maybe_unused]] ::testing::Environment* const kApplications = ::testing::AddGlobalTestEnvironment(new ApplicationsFolder);

// Catalogue texts replaced by a test.
class FixtureTranslator : public QTranslator {
 public:
  explicit FixtureTranslator(QHash<QString, QString> texts) : texts_(std::move(texts)) {}
  // A QTranslator that has loaded no file counts as empty. This one keeps its texts in a hash, so
  // it must say otherwise to be taken for one with content.
  bool isEmpty() const override { return false; }
  // A source text missing from the hash, or another context, yields a null string. Qt takes that
  // as "not translated here" and goes on to the next translator, so a test replaces just the texts
  // it lists.
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    return QByteArrayView(context) == "MC" ? texts_.value(QString::fromLatin1(source)) : QString();
  }

 private:
  QHash<QString, QString> texts_;
};

class FolderViewerItemContextTest : public BrowserFixture {
 protected:
  // With no associations the menus do not depend on the applications installed on the machine, and
  // with a cleared clipboard no picture left by an earlier test adds paste rows.
  FolderViewerItemContextTest() {
    OpenApp::SetAppLookupForTest([](const fs::path&) { return OpenApp::Associations{}; });
    QGuiApplication::clipboard()->clear();
  }
  // Runs also after a failed ASSERT, which only returns from the test body, so a hook, translator
  // or held key set by one test does not reach the next.
  ~FolderViewerItemContextTest() override {
    OpenApp::SetAppLookupForTest(nullptr);
    FolderViewerItemContext::SetRowWatcher(nullptr);
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    keys_->modifiers = Qt::NoModifier;
  }

  // The keys are catalogue source strings such as "MC.NewFolder". A second call in the same test
  // replaces the first set of texts instead of adding to it.
  void Translate(QHash<QString, QString> texts) {
    translator_ = std::make_unique<FixtureTranslator>(std::move(texts));
    QCoreApplication::installTranslator(translator_.get());
  }
  // The rows' texts, "-" for a separator and ">" before a submenu's title.
  static QStringList Rows(const QMenu& menu) {
    QStringList rows;
    for (const QAction* row : menu.actions())
      rows << (row->isSeparator() ? QStringLiteral("-") : row->menu() ? QLatin1Char('>') + row->menu()->title() : row->text());
    return rows;
  }
  // The menu is gone when this returns, so it serves for comparing texts only; a test that runs a
  // row builds its own menu and keeps it.
  static QStringList MenuOf(const std::shared_ptr<ViewerInterface>& viewer) {
    QMenu menu;
    FolderViewerItemContext::CreateMenu(&menu, viewer);
    return Rows(menu);
  }
  // Searches by Row value because two rows may carry the same text. Submenus are not searched, and
  // a row that is absent gives null.
  static QAction* RowIn(const QMenu& menu, Row wanted) {
    for (QAction* row : menu.actions())
      if (FolderViewerItemContext::RowOf(row) == wanted) return row;
    return nullptr;
  }
  // Selects the items at these positions (from 1).
  static void Select(ViewerInterface& viewer, std::initializer_list<int64_t> positions) {
    // The first flag set to true adds the item to the selection; tests that want one item alone
    // pass false there.
    for (const int64_t n : positions) viewer.SelectAtNum(n, true, false);
  }

  std::unique_ptr<FixtureTranslator> translator_;
};

// Built during static initialisation, before a test installs a translator, so both hold the
// catalogue's own wording.
const QString kCopyName = MC::FillMsg(MC::CopyX(), MC::FileName());
const QString kCopyPath = MC::FillMsg(MC::CopyX(), MC::Path());

TEST_F(FolderViewerItemContextTest, AnEmptySelectionOffersTheFolderRows) {
  struct Case {
    const char* name;
    bool backStep, alt, clipboardPicture;
    QStringList rows;
  };
  const QStringList tail = {"-", MC::PrintList_r(), "-"};
  const Case cases[] = {
      {"history back", false, false, false,
       QStringList{MC::Back(), "-", MC::NewFolder(), MC::NewPickup(), "-", kCopyName} + tail},
      {"history forward, Alt", true, true, false,
       QStringList{MC::Prev(), "-", MC::NewFolder(), MC::NewPickup(), "-", kCopyPath} + tail},
      {"a picture on the clipboard", false, false, true,
       QStringList{MC::Back(), "-", MC::NewFolder(), MC::NewPickup(), "-", kCopyName} + tail +
           QStringList{MC::PasteImg(), MC::PasteImgSpecial_r()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first so that Alt from the previous case is not held while the viewers open; the
    // case's own state is set just before the menu is built.
    keys_->modifiers = Qt::NoModifier;
    auto viewer = OpenViewer(MakeFolder("first", {"a.txt"}));
    // The second folder leaves "first" behind it in the history, so the top row is Back. After
    // History_Back the viewer stands on "first" and the top row is Prev instead.
    viewer->Open(FolderOf(MakeFolder("second", {"b.txt"})));
    if (c.backStep) viewer->History_Back();
    keys_->modifiers = c.alt ? Qt::AltModifier : Qt::NoModifier;
    if (c.clipboardPicture) {
      QImage picture(2, 2, QImage::Format_RGB32);
      picture.fill(Qt::blue);
      QGuiApplication::clipboard()->setImage(picture);
    } else {
      // Replaces the picture of an earlier case; text on the clipboard brings no paste rows.
      QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    }
    EXPECT_EQ(MenuOf(viewer), c.rows);
    viewer->Close();
  }
}

TEST_F(FolderViewerItemContextTest, APickupFolderOffersNoNewNorPasteRows) {
  // The OrvelPickUpFolder below lives only within its braces, so it is gone before the viewer
  // opens the path.
  const fs::path pickup = home_.Path() / "mine.pickup";
  { OrvelPickUpFolder made(pickup); }
  // With a picture waiting on the clipboard, the missing paste rows come from the pickup folder
  // and not from an empty clipboard.
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(picture);
  auto viewer = OpenViewer(pickup);
  EXPECT_EQ(MenuOf(viewer), (QStringList{kCopyName, "-", MC::PrintList_r(), "-"}));
  EXPECT_TRUE(MenuOf(nullptr).isEmpty());
}

TEST_F(FolderViewerItemContextTest, ASelectionInADeletedFolderGetsNoScannedRowsAndNoRowActs) {
  const fs::path folder = MakeFolder("gone");
  WritePicture(folder / "a.jpg", "JPEG");
  fs::create_directory(folder / "sub");
  auto viewer = OpenViewer(folder);
  Select(*viewer, {1, 2});
  ASSERT_EQ(viewer->Selection()->Count(), 2);
  // Removed only after selecting, so the viewer still holds two items whose files are gone. The
  // expected rows therefore lack the picture rows that a.jpg would otherwise bring.
  fs::remove_all(folder);
  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  EXPECT_EQ(Rows(menu), (QStringList{MC::Open(), "-", MC::ShowInFinder(), MC::Duplicate(), MC::MoveToTrash(), "-",
                                     kCopyName, "-"}));
  // A marker: a copy row that acted would overwrite it. The loop hands over each action,
  // separators included.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  for (QAction* row : menu.actions()) FolderViewerItemContext::DoAction(row, viewer);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(viewer->Selection()->Count(), 2);
}

// An entry of a trash keeps its name and nothing is made inside a trash: a trashed folder opened
// offers no row that renames, duplicates or converts its item, which a plain folder offers.
TEST_F(FolderViewerItemContextTest, AnItemInATrashIsOfferedNoRowThatRenamesOrMakesAnItem) {
  // A trash keeps an entry under "files" and its record under "info" as the same name plus
  // ".trashinfo"; both are made so that "dir" is a complete entry.
  const fs::path trashed = TrashPlaces::HomeTrash() / "files" / "dir";
  fs::create_directories(trashed);
  fs::create_directories(TrashPlaces::HomeTrash() / "info");
  std::ofstream(TrashPlaces::HomeTrash() / "info" / "dir.trashinfo") << "[Trash Info]\nPath=/old/dir\n";
  const fs::path plain = MakeFolder("plain");
  // Both folders get the same a.jpg, so a difference in the rows can only come from where the
  // folder lies.
  const struct {
    const char* what;
    fs::path folder;
    bool offered;
  } cases[] = {{"a plain folder", plain, true}, {"a trashed folder opened", trashed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WritePicture(c.folder / "a.jpg", "JPEG");
    auto viewer = OpenViewer(c.folder);
    Select(*viewer, {1});
    const QStringList rows = MenuOf(viewer);
    const QString toJpeg = MC::FillMsg(MC::ExchangeTo_Format_r(), QStringLiteral("JPEG"));
    for (const QString& row : {MC::EditName_r(), MC::Duplicate(), toJpeg})
      EXPECT_EQ(rows.contains(row), c.offered) << row.toStdString();
    EXPECT_TRUE(rows.contains(MC::MoveToTrash()));
  }
}

TEST_F(FolderViewerItemContextTest, PictureRowsNeedACommonPictureAmongTheSelection) {
  const fs::path folder = MakeFolder("pics", {"c.txt"});
  WritePicture(folder / "a.jpg", "JPEG");
  WriteGif(folder / "b.gif");
  const QStringList conversions = {MC::FillMsg(MC::ExchangeTo_Format_r(), "JPEG"),
                                   MC::FillMsg(MC::ExchangeTo_Format_r(), "TIFF"),
                                   MC::FillMsg(MC::ExchangeTo_Format_r(), "PNG"), "-", MC::PrintImg_r()};
  const QString copyImage = MC::FillMsg(MC::CopyX(), MC::Img());
  auto viewer = OpenViewer(folder);

  // The items stand as a.jpg, b.gif, c.txt. One convertible picture among several items is enough
  // for the conversion rows, while copying the image needs it selected alone.
  Select(*viewer, {1, 3});  // a.jpg and c.txt
  const QStringList several = MenuOf(viewer);
  EXPECT_FALSE(several.contains(copyImage));
  // Comparing the run from the first conversion row also checks the order and the separator before
  // the print row.
  const qsizetype at = several.indexOf(conversions.first());
  ASSERT_GE(at, 0);
  EXPECT_EQ(several.mid(at, conversions.size()), conversions);

  viewer->SelectAtNum(2, false, false);  // b.gif alone
  const QStringList gifOnly = MenuOf(viewer);
  for (const QString& row : conversions + QStringList{copyImage}) {
    // Separators occur in other parts of the menu, so their presence says nothing about the
    // picture rows.
    if (row == "-") continue;
    EXPECT_FALSE(gifOnly.contains(row)) << row.toStdString();
  }

  viewer->SelectAtNum(1, false, false);  // a.jpg alone
  EXPECT_TRUE(MenuOf(viewer).contains(copyImage));
}

TEST_F(FolderViewerItemContextTest, TheConversionRowsPassTheFileTypes) {
  const fs::path folder = MakeFolder("pics");
  WritePicture(folder / "a.jpg", "JPEG");
  auto viewer = OpenViewer(folder);
  Select(*viewer, {1});
  QStringList asked;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeExporter = [&](const QString& text) -> std::shared_ptr<OrvelGraphicsExporterIF> {
    asked << text;
    // The exporter is stopped as soon as the type text is recorded, so nothing is converted.
    // DoAction lets the exception through, which the test uses as proof that the row got this far.
    throw std::runtime_error("stop here");
  };
  ServiceScope outputScope = PictureOutputService::Install(output);
  TestSupport::ScopedDialogs dialogs;
  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  // A JPEG needs no conversion to JPEG: that row says so and asks no exporter.
  QAction* toJpeg = RowIn(menu, Row::ExchangeToJPEG);
  ASSERT_TRUE(toJpeg);
  EXPECT_NO_THROW(FolderViewerItemContext::DoAction(toJpeg, viewer));
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, MC::Msg_ExchangeFormat_NothingToExchange());
  for (const Row row : {Row::ExchangeToTIFF, Row::ExchangeToPNG}) {
    QAction* item = RowIn(menu, row);
    ASSERT_TRUE(item);
    EXPECT_THROW(FolderViewerItemContext::DoAction(item, viewer), std::runtime_error);
  }
  // Exactly two entries: the JPEG row, run first, asked for no exporter.
  EXPECT_EQ(asked, (QStringList{"TIFF", "PNGf"}));
}

TEST_F(FolderViewerItemContextTest, TheOpenWithRowNamesTheDefaultApplication) {
  const fs::path app = ApplicationsFolder::Entry();
  ASSERT_TRUE(DesktopApp::IsApplicationEntry(app));
  // Overrides the fixture's empty look-up: the entry is both the default application and the only
  // one in the list. Its Name, "Viewy", then appears in the second row.
  OpenApp::SetAppLookupForTest([app](const fs::path&) { return OpenApp::Associations{app, {app}}; });
  auto viewer = OpenViewer(MakeFolder("docs", {"a.txt"}));
  Select(*viewer, {1});
  const QStringList rows = MenuOf(viewer);
  ASSERT_GE(rows.size(), 3);
  EXPECT_EQ(rows[1], MC::FillMsg(MC::Act_OpenWith(), QStringLiteral("Viewy (") + MC::Default() + ")"));
  EXPECT_EQ(rows[2], QLatin1Char('>') + MC::OpenWith());
}

TEST_F(FolderViewerItemContextTest, NewFolderAndNewPickupMakeTheirItems) {
  const fs::path folder = MakeFolder("work", {"a.txt"});
  auto viewer = OpenViewer(folder);
  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);

  FolderViewerItemContext::DoAction(RowIn(menu, Row::NewFolder), viewer);
  EXPECT_TRUE(fs::is_directory(folder / MC::DefautlFolderName().toStdString()));
  // Counted after the action, so the new folder is included. Positions start at 1, hence the count
  // itself is the last position, where the new and now selected folder is expected.
  const int64_t count = viewer->Folder()->Count();
  ASSERT_EQ(viewer->Selection()->Count(), 1);
  EXPECT_EQ(viewer->Selection()->GetFileAtIndex(0), viewer->Folder()->GetContentsAtNum(count));

  FolderViewerItemContext::DoAction(RowIn(menu, Row::NewPickup), viewer);
  EXPECT_TRUE(fs::is_regular_file(folder / "新規ピックアップ.pickup"));
}

// On a share the new folder and the new pickup are made on the share's thread, the window going
// on; on a share that does not answer neither is made, and each is told once its bound passed.
TEST_F(FolderViewerItemContextTest, NewFolderAndNewPickupOnAShareAreMadeOnItsThreadOrTold) {
  const fs::path folder = MakeFolder("share");
  // Makes the local folder count as an sshfs mount, so the share's code path runs without a
  // network.
  const TestSupport::OwnMountTable table({{folder, "fuse.sshfs"}});
  auto viewer = OpenViewer(folder);
  const fs::path newFolder = folder / MC::DefautlFolderName().toStdString();
  const fs::path newPickup = folder / "新規ピックアップ.pickup";
  TestSupport::ScopedDialogs dialogs;
  // Installed before the rows run, so the write bound is measured on this clock and the test need
  // not wait for it in real time.
  const auto clock = std::make_shared<Clock::FakeClock>(1000000);
  const Clock::ScopedClock scoped(clock);
  {
    TestSupport::HeldVolume volume(folder);
    ASSERT_TRUE(volume.Hangs());
    QMenu menu;
    FolderViewerItemContext::CreateMenu(&menu, viewer);
    FolderViewerItemContext::DoAction(RowIn(menu, Row::NewFolder), viewer);
    FolderViewerItemContext::DoAction(RowIn(menu, Row::NewPickup), viewer);
    // Both requests are already pending, so one step of a microsecond beyond the bound expires
    // them together.
    clock->Advance(std::chrono::microseconds(VolumeFacts::kWriteWait).count() + 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs->alerts.size() == 2; }));
  }
  EXPECT_EQ(dialogs->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateFolder()));
  EXPECT_EQ(dialogs->alerts[1].message, MC::FillMsg(MC::Msg_Fail(), MC::NewPickup()));
  for (const AlertRequest& alert : dialogs->alerts)
    EXPECT_EQ(alert.explanation, TextFileIO::PathText(folder) + QStringLiteral(": ") + TextFileIO::ErrnoText(ETIMEDOUT));
  // The volume was released at the end of the block above. Once it answers again, the folder must
  // still be empty: a request already reported as failed is not carried out late.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !VolumeFacts::Hangs(folder); }));
  EXPECT_TRUE(fs::is_empty(folder));

  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  FolderViewerItemContext::DoAction(RowIn(menu, Row::NewFolder), viewer);
  FolderViewerItemContext::DoAction(RowIn(menu, Row::NewPickup), viewer);
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return fs::is_directory(newFolder) && fs::is_regular_file(newPickup); }));
  // Still the two alerts of the first round, so the successful round reported nothing.
  EXPECT_EQ(dialogs->alerts.size(), 2u);
}

TEST_F(FolderViewerItemContextTest, APickupNameThatIsNoPlainNameWritesNothing) {
  const fs::path folder = MakeFolder("work");
  auto viewer = OpenViewer(folder);
  // The slash would put the pickup in a subfolder "a", so the name must be refused: no file, no
  // folder "a", and one log line.
  Translate({{QStringLiteral("MC.DefaultPickupName"), QStringLiteral("a/b")}});
  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  // Drops what was logged so far, so the count below covers this action only.
  log_.Take();
  FolderViewerItemContext::DoAction(RowIn(menu, Row::NewPickup), viewer);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_EQ(log_.Take("!FolderViewerItemContext|").size(), 1);
}

TEST_F(FolderViewerItemContextTest, RowsWithOneTranslatedTextEachRunTheirOwnCommand) {
  const fs::path folder = MakeFolder("work");
  auto viewer = OpenViewer(folder);
  // Both rows read "New", so only their Row values tell them apart. The default file names are not
  // translated here and stay as usual.
  Translate({{QStringLiteral("MC.NewFolder"), QStringLiteral("New")}, {QStringLiteral("MC.NewPickup"), QStringLiteral("New")}});
  QMenu menu;
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  QAction* pickupRow = RowIn(menu, Row::NewPickup);
  ASSERT_TRUE(pickupRow);
  EXPECT_EQ(pickupRow->text(), RowIn(menu, Row::NewFolder)->text());
  FolderViewerItemContext::DoAction(pickupRow, viewer);
  EXPECT_TRUE(fs::is_regular_file(folder / "新規ピックアップ.pickup"));
  EXPECT_FALSE(fs::exists(folder / MC::DefautlFolderName().toStdString()));
}

TEST_F(FolderViewerItemContextTest, AFailureWhileBuildingIsLoggedAndKeepsTheRowsMade) {
  auto viewer = OpenViewer(MakeFolder("work"));
  // Throws when the copy row's turn comes. The rows made before it, up to the separator, stay in
  // the menu, nothing follows them, and the exception reaches the log instead of the caller.
  FolderViewerItemContext::SetRowWatcher([](Row row) {
    if (row == Row::CopyFileName) throw std::runtime_error("injected");
  });
  log_.Take();
  EXPECT_EQ(MenuOf(viewer), (QStringList{MC::NewFolder(), MC::NewPickup(), "-"}));
  EXPECT_EQ(log_.Take("!FolderViewerItemContext|"), QStringList{"!FolderViewerItemContext|Exception:RuntimeException;injected"});
}

}  // namespace
}  // namespace BrowserTest
