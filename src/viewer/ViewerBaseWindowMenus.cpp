// The folder browser's menu commands: ViewerBaseWindow's handler table. Every handler runs on
// the main thread. A handler returns true to end the command, false to let the application's
// handler of the item run; without a viewer most do nothing and answer false, so the
// application's handler runs.
#include "viewer/ViewerBaseWindow.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/ModMessage.h"
#include "files/OFList.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/PicEditTask.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoImgEditor.h"
#include "widgets/WindowOrder.h"

#include <QAction>

namespace OFI = ViewerOptionalFuncsInterface;

namespace {

using TaskPtr = std::shared_ptr<PicEditTask>;

// The sort commands: item, field (true: the key, false: the order), value.
struct SortCommand {
  const char* item;
  bool key;
  int64_t value;
};
// Key and order are separate fields, and each command writes just one of them. ViewSortSize
// followed by ViewSortBig leaves SortKey 5 with SortOrder 2, and a later ViewSortName changes the
// key to 1 but keeps order 2.
constexpr SortCommand kSortCommands[] = {
    {"ViewSortName", true, 1},      {"ViewSortDir", true, 9},   {"ViewSortCDate", true, 7},
    {"ViewSortModfDate", true, 8},  {"ViewSortLabel", true, 10}, {"ViewSortExt", true, 4},
    {"ViewSortSize", true, 5},      {"ViewSortSmall", false, 1}, {"ViewSortBig", false, 2},
    {"ViewSortRnd", true, 1000},
};

// Asked again at each use, by the handlers and by the availability tests, so that a maker
// registered after the table was filled still counts.
const PictureEditService& Makers() { return *PictureEditService::Get(); }

}  // namespace

void ViewerBaseWindow::EnableMenuItems() {
  if (vif_) OFI::ViewerOFI_SetMenu(vif_);
}

// Answers false when there is no viewer, no task or an empty selection, otherwise what the posting
// answers. The CoreImage handlers return this answer as their own, so a false here also lets the
// application's handler run.
bool ViewerBaseWindow::EditPictureWithTask(const std::shared_ptr<PicEditTask>& task, bool withSettingWindow) {
  if (!vif_ || !task) return false;
  const std::shared_ptr<OFList> selection = vif_->Selection();
  if (!selection || selection->Count() < 1) return false;
  return OFI::ViewerOFI_PostPicEditTask(vif_, task, withSettingWindow);
}

// Answers false even after selecting, so the application's handler follows; _EditSelectNone_Action
// ends its command in every case.
bool ViewerBaseWindow::_EditSelectAll_Action() {
  if (!vif_) return false;
  // A viewer without a folder has nothing to select, but is still redrawn.
  if (const std::shared_ptr<OrvelFolder> folder = vif_->Folder()) folder->SelectAll();
  vif_->Redraw(true);
  return false;
}

bool ViewerBaseWindow::_EditSelectNone_Action() {
  if (!vif_) return true;
  vif_->SelectAtNum(0, false, true);  // position 0 holds no item: the selection is cleared
  vif_->Redraw(true);
  return true;
}

// Fills the one table in three groups. The handlers capture this and read vif_ when they run, not
// when they are added, so they follow a viewer that comes or goes later. They must not run once
// the window is gone.
void ViewerBaseWindow::AddMenuHandlers() {
  AddFileCommandHandlers();
  AddViewCommandHandlers();
  AddPictureCommandHandlers();
}

void ViewerBaseWindow::AddFileCommandHandlers() {
  MenuHandlerTable& table = menuHandlers_;
  // A command forwarded to the viewer commands with the viewer; answers result after running,
  // withoutViewer when there is none.
  auto forward = [&table, this](const char* item, std::function<void(const std::shared_ptr<ViewerInterface>&)> run,
                                bool result, bool withoutViewer = false,
                                MenuHandlerTable::Availability available = {}) {
    // The handler outlives this function, so it owns run and both answers by value; the reference
    // to the table serves only while the handlers are being added.
    table.Add(
        QString::fromLatin1(item),
        [this, run = std::move(run), result, withoutViewer](int64_t) {
          // The two answers are independent. FileDuplicate passes true, true and ends the command
          // either way; FileQuickLook passes true, false and ends it only when a viewer was there
          // to run it.
          if (!vif_) return withoutViewer;
          run(vif_);
          return result;
        },
        std::move(available));
  };
  // Runs command; when it answers true, the viewer redraws.
  auto redrawAfter = [](bool (*command)(const OFI::ViewerPtr&)) {
    // The function pointer is copied into the returned lambda, since the parameter is gone by the
    // time the command runs. A false answer leaves the view as it is.
    return [command](const std::shared_ptr<ViewerInterface>& vif) {
      if (command(vif)) vif->Redraw();
    };
  };

  forward("FileOpen", [](const auto& vif) { OFI::ViewerOFI_Open(vif, false); }, false);
  forward("FileNewFolder", [](const auto& vif) { OFI::ViewerOFI_CreateFolder(vif); }, false);
  // Added directly, not through forward, because the toggle takes no viewer and has to work
  // without one.
  table.Add(QStringLiteral("FileInfo"), [](int64_t) {
    OFI::ViewerOFI_Info_Toggle();
    return false;
  }, &ServiceAvailable<FileInfoService>);
  // The index chosen in the submenu selects the format: 0 gives JPEG, 1 TIFF and 2 PNGf. The range
  // test keeps the array access valid, so its upper bound has to move along with the list of
  // formats.
  table.Add(QStringLiteral("FileExchangeTo"), [this](int64_t index) {
    static const char* const formats[] = {"JPEG", "TIFF", "PNGf"};
    if (!vif_ || index < 0 || index > 2) return false;
    if (OFI::ViewerOFI_ExchangeTo(vif_, QString::fromLatin1(formats[index]))) vif_->Redraw();
    return false;
  });
  forward("FileExportPic", [](const auto& vif) { OFI::ViewerOFI_ExportPicture(vif); }, false, false,
          &OutputCommandAvailable<PictureOutputService::Command::Conversion>);
  forward("FileExportHTML", [](const auto& vif) { OFI::ViewerOFI_CreateHTML(vif); }, false, false,
          &OutputCommandAvailable<PictureOutputService::Command::HTMLPage>);
  // The index goes on unchanged as the label, 0 included; a negative one sets nothing.
  table.Add(QStringLiteral("FileLabelItem"), [this](int64_t index) {
    if (vif_ && index >= 0) OFI::ViewerOFI_SetLabel(vif_, index);
    return false;
  });
  forward("FileAddtoFavorite", [](const auto& vif) { OFI::ViewerOFI_AddtoFavorite(vif); }, true, true);
  forward("FileInFinder", [](const auto& vif) { OFI::ViewerOFI_ShowInFinder(vif); }, false);
  forward("FileDuplicate", [](const auto& vif) { OFI::ViewerOFI_Duplicate(vif); }, true, true);
  forward("FileRoot", [](const auto& vif) { OFI::ViewerOFI_ShowRoot(vif); }, false);
  forward("FileQuickLook", [](const auto& vif) { OFI::ViewerOFI_QuickLook(vif); }, true, false,
          &ServiceAvailable<FileInfoService>);
  forward("FileDelPick", redrawAfter(&OFI::ViewerOFI_DelFromPickup), false);
  forward("FileTrash", redrawAfter(&OFI::ViewerOFI_TrashAll), false);
  forward("FilePrintPic", [](const auto& vif) { OFI::ViewerOFI_PrintSelection(vif); }, false, false,
          &OutputCommandAvailable<PictureOutputService::Command::Printing>);
  forward("FilePrintWin", [](const auto& vif) { OFI::ViewerOFI_PrintOrvelFolder(vif); }, false, false,
          &OutputCommandAvailable<PictureOutputService::Command::Printing>);
  forward("EditPaste", [](const auto& vif) { OFI::ViewerOFI_PasteImg(vif, false); }, false);
  forward("EditPasteSpecial", [](const auto& vif) { OFI::ViewerOFI_PasteImg(vif, true); }, false);
  forward("WindowSetDef", [](const auto& vif) { OFI::ViewerOFI_SetViewerAsDefault(vif); }, false);
  forward("OptionRenamer", [](const auto& vif) { OFI::ViewerOFI_OpenRenamer(vif); }, false, false,
          &ServiceAvailable<RenamerService>);
  forward("OptionCreateIcon", [](const auto& vif) { OFI::ViewerOFI_CreateIcon(vif); }, true, false,
          &OutputCommandAvailable<PictureOutputService::Command::CustomIcon>);
  forward("SlideStart", [](const auto& vif) { OFI::ViewerOFI_SlideShow(vif); }, false, false,
          &ServiceAvailable<SlideshowService>);

  forward("FileAddTab", [](const auto& vif) { vif->OpenTab(nullptr); }, true);
  // Closes the whole viewer when there is no tab table or it counts fewer than two entries,
  // otherwise a single tab. With a count of 1 the viewer closes; with 3 only CloseTab runs.
  forward("FileClose", [](const auto& vif) {
    const std::shared_ptr<ItemStatusTable> tabs = vif->Status()->StatusTable();
    if (!tabs || tabs->StackCount() < 2)
      vif->Close();
    else
      vif->CloseTab(-1);
  }, false);
  table.Add(QStringLiteral("EditSelectAll"), [this](int64_t) { return _EditSelectAll_Action(); });
  table.Add(QStringLiteral("EditSelectNone"), [this](int64_t) { return _EditSelectNone_Action(); });
  // Needs no viewer. The search field is recognised by the interface it implements, not by an
  // object name, at whatever depth it sits among the window's children. The first match takes the
  // focus and ends the command.
  table.Add(QStringLiteral("FileFind"), [this](int64_t) {
    for (QWidget* child : findChildren<QWidget*>()) {
      if (dynamic_cast<IncrementalFileSearchIF*>(child)) {
        child->setFocus();
        return true;
      }
    }
    return false;
  });
}

void ViewerBaseWindow::AddViewCommandHandlers() {
  MenuHandlerTable& table = menuHandlers_;
  // Opens the folder that make gives in this window; true, also without a viewer.
  auto open = [&table, this](const char* item, std::function<std::shared_ptr<OrvelFolder>()> make) {
    table.Add(QString::fromLatin1(item), [this, make = std::move(make)](int64_t) {
      // make runs only when there is a viewer to receive the result, and anew for each command, so
      // the folder is built when it is opened and not when the table is filled.
      if (vif_) vif_->Open(make());
      return true;
    });
  };
  // Inverts a visibility of the window state and redraws.
  auto toggle = [&table, this](const char* item, bool ViewerWindowStatus::*field) {
    table.Add(QString::fromLatin1(item), [this, field](int64_t) {
      if (!vif_) return true;
      // A reference into the window state, so the inversion below changes the state itself and the
      // redraw then sees the new value.
      bool& visible = (*vif_->Status()).*field;
      visible = !visible;
      vif_->Redraw();
      return true;
    });
  };
  // Runs one step through the viewer's history and redraws only if the step answers true. The
  // command answers false whether or not it moved.
  auto history = [&table, this](const char* item, bool (ViewerInterface::*step)()) {
    table.Add(QString::fromLatin1(item), [this, step](int64_t) {
      if (vif_ && ((*vif_).*step)()) vif_->Redraw();
      return false;
    });
  };

  toggle("ViewSideBar", &ViewerWindowStatus::SidebarVisible);
  toggle("ViewToolbar", &ViewerWindowStatus::ToolbarVisible);
  open("ViewCustomiseToolBar", [] { return OrvelFolderMng::NewOrvelFolder(SpFolders::ToolBarScripts(), nullptr); });
  history("ViewBack", &ViewerInterface::History_Back);
  history("ViewPrev", &ViewerInterface::History_Prev);
  open("ViewComputer", [] { return std::static_pointer_cast<OrvelFolder>(MakeFile<OrvelComputerFolder>()); });
  open("ViewDesktop", [] { return std::static_pointer_cast<OrvelFolder>(MakeFile<OrvelDesktopFolder>()); });
  open("ViewGoHome", [] { return OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder()); });
  // The trash folder keeps the trashed items themselves in its files subfolder, so that one is
  // opened and not its parent.
  open("ViewGoTrash", [] { return OrvelFolderMng::NewOrvelFolder(TrashPlaces::HomeTrash() / "files"); });
  open("ViewPickupFolder", [] { return OrvelFolderMng::NewOrvelFolder(SpFolders::Pickups(), nullptr); });

  table.Add(QStringLiteral("ViewFavoriteFolder"), [this](int64_t) {
    // Stays null when the lookup throws and also when it returns nothing, so both cases end in the
    // one error message below.
    std::shared_ptr<OrvelPickUpFolder> favorite;
    try {
      favorite = SpFolders::Favorite();
    } catch (const NilObjectException&) {
      // No settings folder, so no favourites pickup.
    }
    // Tested before the viewer, so the user is told of the failure even in a window that has none.
    if (!favorite) {
      ErrMng::Error(MC::FillMsg(MC::Msg_Fail(), {MC::Act_CreateFavolite()}));
      return true;
    }
    // A viewer that already shows the favourites is brought to the front instead of opening them a
    // second time here. This too works without a viewer in this window.
    if (const auto shown = FolderViewerMng::ViewerMng_GetViewerFromFolder(favorite->FolderItem())) {
      WindowOrder::ShowInFront(shown->ViewerWindow());
      return true;
    }
    if (vif_) vif_->Open(favorite);
    return true;
  });
  table.Add(QStringLiteral("ViewGoFolder"), [this](int64_t) {
    if (!vif_) return false;
    const std::filesystem::path chosen = OFI::ViewerOFI_GoFolder(vif_);
    // An empty path means there is nowhere to go: the window keeps its folder, but the command
    // still counts as handled.
    if (!chosen.empty()) vif_->Open(OrvelFolderMng::NewOrvelFolderForMainView(chosen));
    return true;
  }, &ServiceAvailable<SearchService>);

  for (const SortCommand& command : kSortCommands) {
    // Each handler holds its own copy of its table row, so one body serves all the sort commands.
    table.Add(QString::fromLatin1(command.item), [this, command](int64_t) {
      // The sorting belongs to the current tab entry, so a viewer without one is treated like no
      // viewer.
      const std::shared_ptr<ViewerStatus> entry = vif_ ? vif_->Status()->GetStatus() : nullptr;
      if (!entry) return false;
      int64_t& field = command.key ? entry->SortKey : entry->SortOrder;
      // Choosing the value already set costs no redraw. With SortKey at 1, ViewSortDir writes 9
      // and redraws; choosing it again does nothing.
      if (field != command.value) {
        field = command.value;
        vif_->Redraw();
      }
      return false;
    });
  }
}

void ViewerBaseWindow::AddPictureCommandHandlers() {
  MenuHandlerTable& table = menuHandlers_;
  // A picture edit posted on the selection: true without a viewer, else false after posting.
  // Unavailable while the picture editing has not registered its maker.
  auto edit = [&table, this](const char* item, std::function<TaskPtr(int64_t index)> make, bool withSettingWindow,
                             MenuHandlerTable::Availability available) {
    table.Add(
        QString::fromLatin1(item),
        [this, make = std::move(make), withSettingWindow](int64_t index) {
          if (!vif_) return true;
          // A null task is not posted. The posting's own answer is dropped, and the selection is
          // not tested here as it is in EditPictureWithTask.
          if (const TaskPtr task = make(index)) OFI::ViewerOFI_PostPicEditTask(vif_, task, withSettingWindow);
          return false;
        },
        std::move(available));
  };
  // Turns an unregistered maker into a null task instead of calling it, so a command stays
  // harmless even if it runs without its availability having been asked.
  auto call = [](const auto& maker, auto... args) -> TaskPtr { return maker ? maker(args...) : nullptr; };

  // Both reflections share one maker and differ only in its flags: true, false here and false,
  // true for MPicRefV.
  edit("MPicRefH", [call](int64_t) { return call(Makers().Reflect, true, false); }, false,
       [] { return bool(Makers().Reflect); });
  edit("MPicRefV", [call](int64_t) { return call(Makers().Reflect, false, true); }, false,
       [] { return bool(Makers().Reflect); });
  edit("MPicTurnR", [call](int64_t) { return call(Makers().Turn, true); }, false, [] { return bool(Makers().Turn); });
  edit("MPicTurnL", [call](int64_t) { return call(Makers().Turn, false); }, false, [] { return bool(Makers().Turn); });
  // From here on, commands that pass true are posted with the setting window; the reflections and
  // turns above carry fixed arguments and pass false.
  edit("MPicRotateWithAngle", [call](int64_t) { return call(Makers().Rotate); }, true,
       [] { return bool(Makers().Rotate); });
  edit("MPicResize", [call](int64_t) { return call(Makers().Resizer); }, true, [] { return bool(Makers().Resizer); });
  edit("MPicColorHSV", [call](int64_t) { return call(Makers().ChangeColor); }, true,
       [] { return bool(Makers().ChangeColor); });
  // Starts with no filter and with the setting window, whereas MPicFilterItem below starts from
  // the filter at the chosen index and skips that window.
  edit("MPicFilterEdit", [call](int64_t) { return call(Makers().Filter, std::shared_ptr<Object>()); }, true,
       [] { return bool(Makers().Filter); });
  edit(
      "MPicFilterItem",
      [call](int64_t index) -> TaskPtr {
        // An index that yields no filter must not reach the maker: a null filter is what
        // MPicFilterEdit passes to it.
        const std::shared_ptr<Object> filter = Makers().PictureFilterMenuGetFilter(index);
        return filter ? call(Makers().Filter, filter) : nullptr;
      },
      false, [] { return Makers().Filter && Makers().PictureFilterMenuFilter; });
  table.Add(QStringLiteral("MPicLastAction"), [this](int64_t) {
    if (!vif_) return true;
    // The task to repeat is kept in the tag of the menu item itself and read at each run. A tag
    // that holds no PicEditTask gives null, and nothing is posted.
    const TaskPtr task = MenuModel::Tag(MenuModel::Shared().Item(QStringLiteral("MPicLastAction"))).ToObjectAs<PicEditTask>();
    if (task) OFI::ViewerOFI_PostPicEditTask(vif_, task, false);
    return false;
  });

  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands()) {
    table.Add(
        QString::fromLatin1(command.item),
        [this, command](int64_t) {
          const auto& maker = Makers().CoreImageFilter;
          // A filter is made from the class name for each run, so no run shares its filter object
          // with another through this table.
          const std::shared_ptr<Object> filter = Makers().MakeCoreImageFilter(QString::fromLatin1(command.filterClass));
          if (!maker || !filter) return false;
          // The task is made first; the viewer and the selection are tested only inside
          // EditPictureWithTask, whose answer ends the command or passes it on.
          return EditPictureWithTask(maker(RequestViewEditor(), filter), true);
        },
        [] { return Makers().CoreImageFilter && Makers().CoreImageFilterFactory; });
  }

  table.Add(
      QStringLiteral("MPicClop"),
      [this](int64_t) {
        // The editor is requested only when there is a viewer. Without either the command ends
        // quietly, with no message.
        MivoImgEditor* editor = vif_ ? RequestViewEditor() : nullptr;
        if (!editor) return true;
        const Coordinates::sRect rect = editor->GetSelectionRect();
        // Both sides must be at least 1: a selection 40 wide and 0 high brings up the message, one
        // of 1 by 1 is accepted.
        if (rect.w < 1 || rect.h < 1) {
          ModMessage::Msg_ShowMessage(MC::Msg_NoClipAreaErr(), QString(), MC::OK(), QString(), 1);
          return true;
        }
        const TaskPtr task = Makers().Clop ? Makers().Clop(rect) : nullptr;
        // Unlike the commands added through edit, this one returns the posting's own answer;
        // without a task it answers false.
        return task ? OFI::ViewerOFI_PostPicEditTask(vif_, task, false) : false;
      },
      [] { return bool(Makers().Clop); });
}
