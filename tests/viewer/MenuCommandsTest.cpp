// The folder browser window's menu commands, run through its handler table and the menus'
// dispatch.
#include "MenuTestSupport.h"

#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerRegistration.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "fileops/OpenAppMenuItem.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "widgets/MivoImgEditor.h"

#include <QLineEdit>

namespace fs = std::filesystem;

namespace ViewerTest {

namespace {

// A picture editor that answers a fixed selection.
class SelectionEditor : public MivoImgEditor {
 public:
  // The rectangle is all the crop command gets from this editor; the picture methods give null or
  // empty images.
  explicit SelectionEditor(Coordinates::sRect rect) : rect_(rect) {}
  std::shared_ptr<QImage> GetPreviewOut() override { return nullptr; }
  QImage GetPreviewSource() override { return {}; }
  void OnPreviewUpdate(bool) override {}
  void OnImageUpdate(const QImage&) override {}
  QImage GetImage() override { return {}; }
  Coordinates::sRect GetSelectionRect() override { return rect_; }
  void OnPreviewEnd() override {}

 private:
  Coordinates::sRect rect_;
};

// The second base class is what sets this field apart from an ordinary QLineEdit, and the find
// command has to tell the two apart.
class SearchField : public QLineEdit, public IncrementalFileSearchIF {
 public:
  using QLineEdit::QLineEdit;
};

}  // namespace

class MenuCommandsTest : public MenuFixture {
 protected:
  // A front viewer whose window counts its status updates.
  std::shared_ptr<ViewerInterface> CountedViewer(const fs::path& folder) {
    auto viewer = ViewerOn(folder);
    // Every status update of this viewer's window raises the fixture's single counter, so a test
    // can follow one such viewer at a time.
    Probe(viewer).statusChanged = [this](const auto&) { ++updates_; };
    updates_ = 0;
    return viewer;
  }
  // The labels of the edits in the posted jobs, in order.
  QStringList PostedEdits() const {
    // Edits sit two levels down, in the groups of a job. Members that are not a MarkEdit are
    // passed over, so an empty list means that no edit was posted, not that no job was.
    QStringList labels;
    for (const auto& job : posted_)
      for (const auto& group : Members(job))
        for (const auto& member : Members(group))
          if (const auto edit = std::dynamic_pointer_cast<MarkEdit>(member)) labels << edit->label;
    return labels;
  }

  int updates_ = 0;
};

TEST_F(MenuCommandsTest, ASortChoiceAlreadySetChangesNothing) {
  auto viewer = CountedViewer(MakeFolder("Pics", {"a.txt"}));
  const auto entry = viewer->Status()->GetStatus();
  entry->SortKey = 1000;
  entry->SortOrder = 1;
  // The steps build on each other: each starts from the key and order the previous one left, and
  // updates is a running total. Choosing size changes the key from 1000 to 5 and brings the total
  // to 1, while the second ViewSortDir finds 9 already set and leaves it at 3.
  const struct {
    const char* item;
    int64_t key;
    int64_t order;
    int updates;
  } steps[] = {
      {"ViewSortRnd", 1000, 1, 0},  // random again: not shuffled anew
      {"ViewSortSmall", 1000, 1, 0},
      {"ViewSortSize", 5, 1, 1},
      {"ViewSortBig", 5, 2, 2},
      {"ViewSortDir", 9, 2, 3},
      {"ViewSortDir", 9, 2, 3},
      {"ViewSortRnd", 1000, 2, 4},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.item);
    EXPECT_FALSE(Run(viewer, step.item));
    EXPECT_EQ(entry->SortKey, step.key);
    EXPECT_EQ(entry->SortOrder, step.order);
    EXPECT_EQ(updates_, step.updates);
  }
}

TEST_F(MenuCommandsTest, FileCloseClosesTheTabOrTheLastOneWithTheWindow) {
  const fs::path folder = MakeFolder("Pics");
  auto viewer = ViewerOn(folder);
  // Adds a second tab, so the first FileClose has one to close without ending the window.
  viewer->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(folder));
  ASSERT_EQ(viewer->Status()->StatusTable()->StackCount(), 2);
  Front(viewer);
  EXPECT_FALSE(Run(viewer, "FileClose"));
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 1);
  EXPECT_FALSE(viewer->IsClosed());

  // QPointer turns null when its object is destroyed, so the window can be checked after it is
  // gone.
  const QPointer<ViewerBaseWindow> window = viewer->ViewerWindow();
  EXPECT_FALSE(Run(viewer, "FileClose"));
  EXPECT_TRUE(viewer->IsClosed());
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  // Closing only schedules the window's deletion; without this the pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(MenuCommandsTest, GoFolderAndFavourites) {
  const fs::path start = MakeFolder("Start");
  const fs::path chosen = MakeFolder("Chosen");
  auto viewer = ViewerOn(start);
  Front(viewer);
  fs::path answer;
  auto selector = std::make_shared<TestSupport::FakeSearch>();
  // The lambda refers to answer itself, so assigning to it later changes what the selector
  // returns. While it is empty, the selector acts as if the user had cancelled.
  selector->openSelector = [&answer](QWidget*, const fs::path&) { return answer; };
  ServiceScope selectorScope = SearchService::Install(selector);
  // The command counts as handled even when cancelled: it answers true and the folder stays.
  EXPECT_TRUE(Run(viewer, "ViewGoFolder"));  // cancelled
  EXPECT_EQ(viewer->Folder()->FolderItem(), start);
  answer = chosen;
  EXPECT_TRUE(Run(viewer, "ViewGoFolder"));
  EXPECT_EQ(viewer->Folder()->FolderItem(), chosen);
  selectorScope.End();

  // A window already showing the favourites comes forward; this one stays where it is.
  const auto favorites = SpFolders::Favorite();
  auto shown = ViewerInterface::Create();
  shown->Open(favorites);
  Front(shown);
  // Bringing viewer to the front after shown matters: only then does finding shown in front
  // afterwards prove that the command raised it.
  Front(viewer);
  EXPECT_TRUE(Run(viewer, "ViewFavoriteFolder"));
  EXPECT_EQ(viewer->Folder()->FolderItem(), chosen);
  EXPECT_EQ(FolderViewerMng::GetFrontViewer(), shown);
  // The second viewer has to be closed and off the list, or the next command would find it again
  // instead of using this window.
  shown->Close();
  FolderViewerMng::ViewerMng_UnRegisterViewerSelf(shown);
  Front(viewer);
  EXPECT_TRUE(Run(viewer, "ViewFavoriteFolder"));  // none shows it: this window does
  EXPECT_EQ(viewer->Folder()->FolderItem(), favorites->FolderItem());
}

TEST_F(MenuCommandsTest, WithoutAFavouritesPickupTheFailureIsShown) {
  auto viewer = ViewerOn(MakeFolder("Start"));
  Front(viewer);
  // No settings folder can be made, so there is no favourites pickup.
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  // plain is a regular file, so no directory can be created below it, and every settings path
  // pointing to plain/sub fails.
  const fs::path plain = WriteFile(home_.Path() / "plain", "x");
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
    qputenv(name, QByteArray::fromStdString((plain / "sub").native()));
  int quits = 0;
  // Counts requests to quit instead of carrying them out; the test expects none, since both alerts
  // are answered with Continue.
  ErrMng::SetQuitHook([&quits](int) { ++quits; });
  dialogs_->alertAnswers = {AlertButton::Cancel, AlertButton::Cancel};  // Continue, twice

  EXPECT_TRUE(Run(viewer, "ViewFavoriteFolder"));
  ErrMng::SetQuitHook(nullptr);
  ASSERT_FALSE(dialogs_->alerts.empty());
  // Several alerts may appear on the way, so only the last one is compared, and only by the end of
  // its explanation.
  EXPECT_TRUE(dialogs_->alerts.back().explanation.endsWith(MC::FillMsg(MC::Msg_Fail(), {MC::Act_CreateFavolite()})))
      << dialogs_->alerts.back().explanation.toStdString();
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(viewer->Folder()->FolderItem(), home_.Path() / "Start");
}

TEST_F(MenuCommandsTest, TheViewerShowingAFolderIsFoundByItsExactPath) {
  // These two names differ only in case and have to be separate folders, so the test needs a
  // case-sensitive file system.
  const fs::path lower = MakeFolder("pics");
  const fs::path upper = MakeFolder("Pics");
  const fs::path gone = MakeFolder("Gone");
  auto onGone = ViewerOn(gone);
  auto first = ViewerOn(upper);
  auto second = ViewerOn(upper);
  auto onLower = ViewerOn(lower);
  // Two viewers show this folder; the one opened first is returned.
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromFolder(upper), first);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromFolder(lower), onLower);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromFolder(home_.Path() / "PICS"), nullptr);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromFolder(fs::path()), nullptr);
  // The viewer on this folder is still open, but once the folder is gone from disk the lookup no
  // longer finds it.
  fs::remove_all(gone);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerFromFolder(gone), nullptr);
}

TEST_F(MenuCommandsTest, GoTrashOpensTheHomeTrash) {
  auto viewer = ViewerOn(MakeFolder("Start"));
  Front(viewer);
  EXPECT_TRUE(Run(viewer, "ViewGoTrash"));
  // The cast proves that the trash has its own folder class and is not opened as an ordinary
  // directory.
  EXPECT_TRUE(std::dynamic_pointer_cast<OrvelTrashFolder>(viewer->Folder()));
  EXPECT_EQ(viewer->Folder()->DisplayName(), MC::Trash());
}

TEST_F(MenuCommandsTest, CropAsksForASelectionAndNeedsAnEditor) {
  const fs::path folder = MakeFolder("Pics");
  PictureFile(folder / "a.jpg");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg"});
  TestSupport::ProbeViewerWindow& window = Probe(viewer);
  Front(viewer);

  EXPECT_TRUE(Run(viewer, "MPicClop"));  // the grid: no editor, nothing at all
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_TRUE(made_.isEmpty());

  // The third value is 0, which makes the selection empty although the other three are not; the
  // command then shows an alert and makes no edit.
  SelectionEditor none({3, 4, 0, 10});
  window.viewEditor = [&none] { return &none; };
  EXPECT_TRUE(Run(viewer, "MPicClop"));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_NoClipAreaErr());
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 1);
  EXPECT_TRUE(made_.isEmpty());
  EXPECT_TRUE(posted_.empty());

  SelectionEditor area({1, 2, 3, 4});
  window.viewEditor = [&area] { return &area; };
  dialogs_->alertAnswers = {AlertButton::Action, AlertButton::Cancel};  // the question: overwrite
  Run(viewer, "MPicClop");
  // The four numbers of the selection arrive in the edit unchanged and in the same order.
  EXPECT_EQ(made_, QStringList({"Clop 1,2,3,4"}));
  EXPECT_EQ(PostedEdits(), QStringList({"Clop 1,2,3,4"}));
}

TEST_F(MenuCommandsTest, PictureEditsPostTheirTaskOnTheSelection) {
  const fs::path folder = MakeFolder("Pics");
  PictureFile(folder / "a.jpg");
  auto viewer = ViewerOn(folder);
  Front(viewer);
  QAction* last = Item("MPicLastAction");
  EXPECT_FALSE(Run(viewer, "MPicLastAction"));  // no edit yet
  // An edit needs a selection: with nothing selected, the command ends without posting a job.
  EXPECT_FALSE(Run(viewer, "MPicCIBloom"));  // nothing selected: nothing posted
  EXPECT_TRUE(posted_.empty());

  Select(viewer, {"a.jpg"});
  // An index of -1 means that the command has no numbered choice; only the filter item uses one,
  // and 1 leads to "custom1". The last row matters beyond the loop, because the repeat command
  // below is expected to post that edit again.
  const struct {
    const char* item;
    int64_t index;
    const char* made;
  } edits[] = {
      {"MPicRefH", -1, "Reflect 1 0"},         {"MPicRefV", -1, "Reflect 0 1"},
      {"MPicTurnR", -1, "Turn 1"},             {"MPicTurnL", -1, "Turn 0"},
      {"MPicFilterItem", 1, "Filter custom1"}, {"MPicCIBloom", -1, "CoreImage RbCIBloom none"},
      {"MPicCITriangleTitle", -1, "CoreImage RbCITriangleTile none"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.item);
    dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
    dialogs_->alerts.clear();
    // Both lists are emptied for each command, so a list with exactly one element shows that this
    // command alone made and posted it.
    made_.clear();
    posted_.clear();
    Run(viewer, edit.item, edit.index);
    EXPECT_EQ(made_, QStringList({QString::fromLatin1(edit.made)}));
    EXPECT_EQ(PostedEdits(), QStringList({QString::fromLatin1(edit.made)}));
  }
  // The last posted edit is posted again.
  ASSERT_TRUE(MenuModel::Tag(last).ToObjectAs<MarkEdit>());
  posted_.clear();
  dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
  dialogs_->alerts.clear();
  EXPECT_FALSE(Run(viewer, "MPicLastAction"));
  EXPECT_EQ(PostedEdits(), QStringList({"CoreImage RbCITriangleTile none"}));

  // Without their maker the edits make and post nothing.
  ServiceScope noEdits = PictureEditService::Install(nullptr);
  posted_.clear();
  const MenuHandlerTable& handlers = viewer->ViewerWindow()->MenuHandlers();
  EXPECT_TRUE(handlers.IsUnavailable(QStringLiteral("MPicRefH")));
  // The handler is called directly from the table: it is marked unavailable but still present, and
  // has to answer false without posting.
  EXPECT_FALSE(handlers.Find(QStringLiteral("MPicRefH"))());
  EXPECT_TRUE(posted_.empty());
}

TEST_F(MenuCommandsTest, ForwardedCommandsAndTheirResults) {
  const fs::path folder = MakeFolder("Pics");
  PictureFile(folder / "a.jpg");
  auto viewer = CountedViewer(folder);
  Select(viewer, {"a.jpg"});

  // The index selects the export format; 2 opens the dialog with PNGf.
  EXPECT_FALSE(Run(viewer, "FileExchangeTo", 2));
  ASSERT_EQ(exporterDialogs_.size(), 1u);
  EXPECT_EQ(exporterDialogs_[0].format, QStringLiteral("PNGf"));

  EXPECT_FALSE(Run(viewer, "FileFind"));  // no search field
  auto* panel = new QWidget(viewer->ViewerWindow());
  viewer->ViewerWindow()->setCentralWidget(panel);
  auto* plain = new QLineEdit(panel);
  auto* field = new SearchField(panel);
  // The focus starts on the ordinary line edit, so finding it on the search field afterwards can
  // only be the command's doing.
  plain->setFocus();
  EXPECT_TRUE(Run(viewer, "FileFind"));
  // focusWidget gives the child the window remembers as focused, so the check holds even if the
  // window itself is not active.
  EXPECT_EQ(viewer->ViewerWindow()->focusWidget(), field);

  EXPECT_FALSE(Run(viewer, "FilePrintPic"));
  EXPECT_EQ(outputs_, QStringList({"PrintImgFiles"}));

  const bool sidebar = viewer->Status()->SidebarVisible;
  // The earlier commands may have caused updates of their own, so the count restarts before the
  // sidebar is switched.
  updates_ = 0;
  EXPECT_TRUE(Run(viewer, "viewsidebar"));  // names match without regard to case
  EXPECT_EQ(viewer->Status()->SidebarVisible, !sidebar);
  EXPECT_EQ(updates_, 1);

  EXPECT_TRUE(Run(viewer, "EditSelectNone"));
  EXPECT_EQ(viewer->Selection()->Count(), 0);
  EXPECT_FALSE(Run(viewer, "EditSelectAll"));
  // The folder holds a single picture, so selecting everything gives a count of 1.
  EXPECT_EQ(viewer->Selection()->Count(), 1);
}

TEST_F(MenuCommandsTest, WithoutAViewerTheApplicationGetsTheCommand) {
  MenuHandlerTable& application = MenuDispatch::ApplicationTable();
  QStringList reached;
  // The application table is the last stop of a command: a handler here runs only if the window's
  // own handler did not answer true.
  for (const char* name : {"ViewGoFolder", "FileOpen", "ViewSortName", "ViewGoHome", "MPicRefH"})
    application.Add(QString::fromLatin1(name), [&reached, name](int64_t) {
      reached << QString::fromLatin1(name);
      return true;
    });
  auto* window = new ViewerBaseWindow();  // deleted on close
  window->show();
  // A bare window without a viewer has to be in front, since its handlers are asked before the
  // application's.
  WindowOrder::BringToFront(window);
  for (const char* name : {"ViewGoFolder", "FileOpen", "ViewSortName", "ViewGoHome", "MPicRefH"})
    MenuDispatch::DispatchByName(Item(name));
  // ViewGoHome and the picture edits answer True without a viewer: the command ends there.
  EXPECT_EQ(reached, QStringList({"ViewGoFolder", "FileOpen", "ViewSortName"}));
  window->close();
}

TEST_F(MenuCommandsTest, AnOpenWithEntryThatCannotOpenPassesItsCommandOnByName) {
  const ServiceScope services = ViewerRegistration::InstallServices();
  QStringList reached;
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileOpen"), [&reached](int64_t index) {
    reached << QStringLiteral("FileOpen %1").arg(index);
    return true;
  });
  QMenu menu;
  // The entry belongs to the menu and is destroyed with it, so it is not deleted here.
  auto* entry = new OpenAppMenuItem(Path(), nullptr, false, &menu);  // no application
  entry->setObjectName(QStringLiteral("FileOpen"));
  // trigger does nothing on a disabled action, so the entry is enabled by hand to get its command
  // sent.
  entry->setEnabled(true);
  entry->trigger();
  // The entry has no numbered choice, so the handler receives -1 as its index.
  EXPECT_EQ(reached, QStringList({"FileOpen -1"}));
}

}  // namespace ViewerTest
