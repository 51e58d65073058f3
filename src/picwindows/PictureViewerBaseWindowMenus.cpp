// The picture viewer window's side of the shared menu bar: the handler table and the window's
// part of the enabling pass. Main thread.
#include "picwindows/PictureViewerBaseWindow.h"

#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"

#include "core/Exceptions.h"
#include "core/InputState.h"
#include "fileops/OpenApp.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "tasks/PicEditTask.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QMenu>

namespace {

// The named item of the shared menus, or the entry of the submenu of that name; a missing one
// is a fault of the menu bar.
QAction* MenuItem(const char* name) {
  // Items are looked up first, so where an item and a submenu share a name the item wins. A
  // submenu is represented by its menuAction(), so callers can enable or relabel it like an
  // ordinary item.
  const QString key = QString::fromLatin1(name);
  if (QAction* item = MenuModel::Shared().Item(key))
    return item;
  if (QMenu* menu = MenuModel::Shared().Submenu(key))
    return menu->menuAction();
  // Throwing here ends the caller's enabling pass at that name, so the items after it keep the
  // state they had.
  throw NilObjectException(QStringLiteral("menu item ") + key);
}

// Never returns null: an unknown name throws, which lets callers go straight on to the menu's
// actions().
QMenu* Submenu(const char* name) {
  QMenu* menu = MenuModel::Shared().Submenu(QString::fromLatin1(name));
  if (!menu)
    throw NilObjectException(QStringLiteral("menu ") + QString::fromLatin1(name));
  return menu;
}

void SetEnabled(const char* name, bool on) { MenuItem(name)->setEnabled(on); }

// The service is fetched anew on each call, so a test made through it sees the makers registered
// by then.
const PictureEditService& Makers() { return *PictureEditService::Get(); }

// The Picture menu's edit items that this window enables together, in their order.
constexpr const char* kEditItemsBeforeFilters[] = {"MPicColorHSV"};
// MPicClop is in this list although it also needs a selection; EnableMenuItems corrects it after
// the loop over these names.
constexpr const char* kEditItemsAfterFilters[] = {
    "MPicRefH",           "MPicRefV",             "MPicTurnL",           "MPicTurnR",
    "MPicRotateWithAngle", "MPicResize",          "MPicClop",            "MPicCICrystallize",
    "MPicCustomCIHSVAdjust", "MPicCIColorControls", "MPicCIGammaAdjust", "MPicCIExposureAdjust",
    "MPicCIBloom",        "MPicCIEdges",          "MPicCIGloom",         "MPicCIKaleidoscope",
    "MPicCIPointillize",  "MPicCIPixellate",      "MPicCIUnsharpMask",   "MPicCIGaussianBlur",
    "MPicCIMotionBlur",   "MPicCINoiseReduction", "MPicCIZoomBlur"};

}  // namespace

// Fills menuHandlers_ with one entry per item name: a handler, and for some an availability test
// that is run later, not here. The handlers keep a plain this, so they must not be called once the
// window is gone.
void PictureViewerBaseWindow::AddMenuHandlers() {
  MenuHandlerTable& table = menuHandlers_;
  using Command = void (PictureViewerBaseWindow::*)();
  // A command that always takes its item; available while available() says so (an edit whose
  // maker is not registered yet is listed but unavailable, so its item stays disabled).
  auto add = [&table, this](const char* item, Command command, MenuHandlerTable::Availability available = {}) {
    // The stored handler holds this and the member pointer by value. Only the add helper refers to
    // the local table, and it ends with this function. The index a handler receives is dropped
    // here, as these commands take no argument.
    table.Add(
        QString::fromLatin1(item),
        [this, command](int64_t) {
          (this->*command)();
          return true;
        },
        std::move(available));
  };
  // One handler serves all the filter items, passing the item's own name on to MPicCI_Action,
  // which looks the filter class up by it. The handler stores the bare char pointer, not a copy of
  // the text, so item must be a string literal or otherwise outlive the table.
  auto coreImage = [&table, this](const char* item) {
    table.Add(
        QString::fromLatin1(item),
        [this, item](int64_t) {
          MPicCI_Action(QString::fromLatin1(item));
          // The result of MPicCI_Action is dropped: the item counts as handled even when no filter
          // was made or its setting window was cancelled.
          return true;
        },
        [] { return Makers().CoreImageFilterOnPicture && Makers().CoreImageFilterFactory; });
  };
  // Turns a pointer to one of the service's maker fields into an availability test. The field is
  // read each time the test runs, so an edit registered after this table was built becomes
  // available without rebuilding it. For example, maker(&M::Turn) serves both turn items.
  auto maker = [](auto field) { return [field] { return bool(Makers().*field); }; };
  using M = PictureEditService;

  add("ViewOrgsize", &PictureViewerBaseWindow::ViewOrgsize_Action);
  add("ViewLarge", &PictureViewerBaseWindow::ViewLarge_Action);
  add("EditCopy", &PictureViewerBaseWindow::EditCopy_Action);
  add("EditSelectAll", &PictureViewerBaseWindow::EditSelectAll_Action);
  add("ViewReSize", &PictureViewerBaseWindow::ViewReSize_Action);
  add("ViewInputSize", &PictureViewerBaseWindow::ViewInputSize_Action);
  add("FileClose", &PictureViewerBaseWindow::FileClose_Action);
  add("FileCloseAll", &PictureViewerBaseWindow::FileCloseAll_Action);
  add("MPicColorHSV", &PictureViewerBaseWindow::MPicColorHSV_Action, maker(&M::ChangeColor));
  // Added without the helper because this handler needs the index: it picks the filter within the
  // filter menu. Both the filter maker and the menu's own filter lookup must be registered.
  table.Add(
      QStringLiteral("MPicFilterItem"),
      [this](int64_t index) {
        MPicFilterItem_Action(index);
        return true;
      },
      [] { return Makers().Filter && Makers().PictureFilterMenuFilter; });
  add("EditUndo", &PictureViewerBaseWindow::EditUndo_Action);
  add("EditRedo", &PictureViewerBaseWindow::EditRedo_Action);
  add("MPicFilterEdit", &PictureViewerBaseWindow::MPicFilterEdit_Action, maker(&M::Filter));
  add("MPicRefH", &PictureViewerBaseWindow::MPicRefH_Action, maker(&M::Reflect));
  add("MPicRefV", &PictureViewerBaseWindow::MPicRefV_Action, maker(&M::Reflect));
  add("MPicTurnL", &PictureViewerBaseWindow::MPicTurnL_Action, maker(&M::Turn));
  add("MPicTurnR", &PictureViewerBaseWindow::MPicTurnR_Action, maker(&M::Turn));
  add("MPicRotateWithAngle", &PictureViewerBaseWindow::MPicRotateWithAngle_Action, maker(&M::Rotate));
  add("MPicResize", &PictureViewerBaseWindow::MPicResize_Action, maker(&M::Resizer));
  // Needs no maker test: the crop cuts the picture itself through PicEditServices::CutOut instead
  // of posting a PicEditTask.
  add("MPicClop", &PictureViewerBaseWindow::MPicClop_Action);
  add("FileSaveSeve", &PictureViewerBaseWindow::FileSaveSeve_Action);
  add("FileSaveSeveAs", &PictureViewerBaseWindow::FileSaveSeveAs_Action);
  add("MPicLastAction", &PictureViewerBaseWindow::MPicLastAction_Action);
  add("FilePrintPic", &PictureViewerBaseWindow::FilePrintPic_Action,
      &OutputCommandAvailable<PictureOutputService::Command::Printing>);
  add("FileInfo", &PictureViewerBaseWindow::FileInfo_Action, &ServiceAvailable<FileInfoService>);
  add("FileAddtoFavorite", &PictureViewerBaseWindow::FileAddtoFavorite_Action);
  add("SlideStart", &PictureViewerBaseWindow::SlideStart_Action, &ServiceAvailable<SlideshowService>);
  add("WindowFullScreen", &PictureViewerBaseWindow::WindowFullScreen_Action);
  add("ViewToolbar", &PictureViewerBaseWindow::ViewToolbar_Action);
  add("ViewGuide", &PictureViewerBaseWindow::ViewGuide_Action);
  add("EditSelectNone", &PictureViewerBaseWindow::EditSelectNone_Action);
  // The list itself is temporary, but its elements point to string literals, so the pointers kept
  // by the handlers stay valid.
  for (const char* item : {"MPicCICrystallize", "MPicCustomCIHSVAdjust", "MPicCIColorControls", "MPicCIExposureAdjust",
                           "MPicCIGammaAdjust", "MPicCIBloom", "MPicCIGloom", "MPicCIEdgeWork", "MPicCIEdges",
                           "MPicCIPixellate", "MPicCIPointillize", "MPicCIKaleidoscope", "MPicCITriangleTitle",
                           "MPicCIUnsharpMask", "MPicCIGaussianBlur", "MPicCIMotionBlur", "MPicCINoiseReduction",
                           "MPicCIZoomBlur"})
    coreImage(item);
  add("ViewSmall", &PictureViewerBaseWindow::ViewSmall_Action);
  add("EditSelectInput", &PictureViewerBaseWindow::EditSelectInput_Action);
}

// Sets the items from the current tab's state. Some are only touched under a condition and have no
// else branch, so otherwise they keep the state they had before this call.
void PictureViewerBaseWindow::EnableMenuItems() {
  if (!vif_)
    return;
  const std::shared_ptr<PictureWindowStatus> ws = vif_->Status();
  const std::shared_ptr<PictureViewerStatus> cs = CurrentStatus();
  // Null when the tab has no file. hasPic is then false, and the later uses of pic and cs->File
  // that test hasPic first rely on that.
  const std::shared_ptr<EditablePicture> pic = cs->File ? cs->GetImg() : nullptr;
  // A picture still being decoded counts as there: the pass must not wait for it.
  const bool hasPic = pic && (pic->IsPictureComing() || !pic->Picture(false).isNull());
  const bool sel = cs->Selection.w >= 1 && cs->Selection.h > 0;
  const std::filesystem::path item = cs->File ? cs->File->FolderItem() : std::filesystem::path();
  const bool locked = hasPic && pic->IsLocked();
  // An edit still running will leave the picture edited: a save asked for meanwhile waits for it.
  const bool edited = hasPic && (pic->IsEditted() || cs->GetEditor()->IsEditing());
  const double scale = cs->Scale;
  const std::shared_ptr<ItemStatusTable> table = ws->StatusTable();
  const int64_t tabs = table ? table->StackCount() : 0;

  SetEnabled("FileClose", true);
  // Alt is read at the moment of this pass. With two tabs and Alt held the item appears, worded as
  // closing the window; with one tab it is left as it was.
  if (tabs > 1 && InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier)) {
    QAction* closeAll = MenuItem("FileCloseAll");
    closeAll->setEnabled(true);
    closeAll->setVisible(true);
    closeAll->setText(MC::CloseWindow());
  }
  SetEnabled("FileInfo", true);
  SetEnabled("FileAddtoFavorite", hasPic);
  // Offered for every edited picture: a save the program cannot make over this file (a format it
  // does not write, a folder it cannot write to) says why and offers Save As.
  SetEnabled("FileSaveSeve", edited);
  // Unlike plain saving, this does not ask for an edit, but the file must still exist.
  SetEnabled("FileSaveSeveAs", hasPic && cs->File->Exists());
  SetEnabled("FilePrintPic", hasPic);
  // While the picture is locked, undo and redo are left alone here, just as the edit items are
  // further down.
  if (hasPic && !locked) {
    SetEnabled("EditUndo", pic->EnableUndo());
    SetEnabled("EditRedo", pic->EnableRedo());
  }
  SetEnabled("EditCopy", hasPic);
  SetEnabled("EditSelectAll", hasPic);
  SetEnabled("EditSelectNone", sel);
  SetEnabled("EditSelectInput", hasPic);
  SetEnabled("ViewToolbar", true);
  // The label names what choosing the item will do, so a visible toolbar gives the hide text.
  MenuItem("ViewToolbar")->setText(ws->ToolBarVisible() ? MC::HideToolbar() : MC::ShowToolbar());
  SetEnabled("ViewGuide", true);
  MenuItem("ViewGuide")->setText(PictureViewerSettings::ShouldShowGuide.load() ? MC::HideGuide() : MC::ShowGuide());
  SetEnabled("ViewZoom", hasPic);
  // The limit sits just under 0.4 because zooming out from 0.6 gives a double slightly below 0.4,
  // which must still allow the step to 0.2. At 0.2 a further step would give 0, the value
  // ViewReSize_Action sets.
  SetEnabled("ViewSmall", hasPic && scale > 0.39);
  // 12 is also the largest scale ViewInputSize_Action will set. From 11 one step reaches 12, and
  // the item then goes off.
  SetEnabled("ViewLarge", hasPic && scale < 12);
  SetEnabled("ViewOrgsize", hasPic && scale != 1.0);
  SetEnabled("ViewReSize", hasPic);
  SetEnabled("ViewInputSize", hasPic);
  if (!item.empty())
    OrvelViewersMng::CreateDirMenu(item);
  if (hasPic && !locked) {
    for (const char* name : kEditItemsBeforeFilters)
      SetEnabled(name, true);
    // The filter entries are taken from the submenu as it stands, not from a list of names, so
    // whatever filters it holds are covered.
    for (QAction* filter : Submenu("MPicFilter")->actions())
      if (!filter->isSeparator())
        filter->setEnabled(true);
    for (const char* name : kEditItemsAfterFilters)
      SetEnabled(name, true);
    // Cropping needs a selection to crop to.
    SetEnabled("MPicClop", sel);
  }
  QAction* last = MenuItem("MPicLastAction");
  // PostEdit leaves a copy of the posted task in this item's tag, and its name becomes the label.
  // A crop does not go through PostEdit, so it never shows up here.
  if (const auto task = MenuModel::Tag(last).ToObjectAs<PicEditTask>()) {
    last->setText(task->TaskName());
    last->setEnabled(true);
  }
  SetEnabled("SlideStart", true);
  // Without a file the list is empty; otherwise it holds just the current tab's file.
  OpenApp::SetAppOpenMenuItem(Submenu("MOptionOpenWith"),
                              item.empty() ? std::vector<std::filesystem::path>() : std::vector{item}, true);
  QAction* fullScreen = MenuItem("WindowFullScreen");
  // Set before the check state, since an action shows a check mark only when it is checkable. The
  // state is read from the window on each pass, so it also follows changes not made through this
  // item.
  fullScreen->setCheckable(true);
  fullScreen->setChecked(isFullScreen());
  fullScreen->setEnabled(true);
}
