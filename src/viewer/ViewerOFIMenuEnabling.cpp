// The folder browser's part of the menus' enabling pass.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "fileops/FileAction.h"
#include "fileops/OpenApp.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/PicEditTask.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {

// What the pass decides from; recomputed on every pass.
struct MenuConditions {
  bool hasSelection = false;
  bool clipboardHasPicture = false;
  bool folderExists = false;
  // Stays true when the folder is missing, because ReadConditions returns before it counts. The
  // sort items, EditSelectAll, SlideStart and FileExportHTML are then enabled as for a filled
  // folder.
  bool hasContents = true;
  // Starts true so that a missing folder, whose lock is not read, keeps FileNewFolder and
  // FileTrash disabled.
  bool folderLocked = true;
  bool isPickup = false;
  // The folder shown lies in a trash (the Trash window, or a trashed folder opened): nothing is
  // made, copied or renamed there.
  bool inTrash = false;
  bool canShowOriginal = false;
  // Set only together with selHasPicture, so an editable picture also counts as a picture. The
  // reverse does not hold.
  bool selHasEditablePicture = false;
  bool selHasPicture = false;
};

// The named item of the shared menus; a missing one is a fault of the menu bar.
QAction* NamedItem(const char* name, int64_t index = -1) {
  const QString key = QString::fromLatin1(name);
  // The default index of -1 asks for an item that stands alone; 0 and up ask for one member of a
  // group sharing the name. The throw below ends the pass, and the items after it keep the state
  // they had.
  QAction* item = index < 0 ? MenuModel::Shared().Item(key) : MenuModel::Shared().Item(key, index);
  if (!item) throw NilObjectException(QStringLiteral("menu item ") + key);
  return item;
}

// Enable can only switch on. An item reached through it alone is not switched off anywhere in the
// pass, so where its branch is skipped it keeps the state it had before.
void Enable(const char* name) { NamedItem(name)->setEnabled(true); }
void SetEnabled(const char* name, bool on) { NamedItem(name)->setEnabled(on); }
void SetChecked(const char* name, bool on) {
  QAction* item = NamedItem(name);
  // An action shows a check mark only while it is checkable, so this comes before the mark is set.
  item->setCheckable(true);
  item->setChecked(on);
}

bool ClipboardHasPicture() {
  // Asks only whether an image is on offer. The paste command fetches the picture itself and still
  // gives up when that comes back null.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

MenuConditions ReadConditions(const std::shared_ptr<ViewerInterface>& viewer) {
  MenuConditions c;
  // The clipboard and the selection are read before the folder is tested, so their flags hold even
  // when the early return below leaves the rest at the defaults.
  c.clipboardHasPicture = ClipboardHasPicture();
  const std::shared_ptr<OFList> selection = viewer->Selection();
  c.hasSelection = selection && selection->Count() > 0;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  c.folderExists = folder && folder->Exists();
  if (!c.folderExists) return c;
  c.hasContents = folder->Count() != 0;
  c.folderLocked = FileFacts::IsLocked(folder->FolderItem());
  c.isPickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(folder) != nullptr;
  // A pickup folder skips the path test, since its entries may lie anywhere and its own place says
  // nothing about them.
  c.inTrash = std::dynamic_pointer_cast<OrvelTrashFolder>(folder) != nullptr ||
              (!c.isPickup && TrashPlaces::TakesNoNewItem(folder->FolderItem()));
  const int64_t count = selection ? selection->Count() : 0;
  if (c.isPickup) {
    // A pickup entry refers to an item elsewhere, so a selection is enough here. In other folders
    // one existing alias is needed, matching ViewerOFI_ShowRoot, which passes over plain items
    // there.
    c.canShowOriginal = c.hasSelection;
  } else {
    for (int64_t i = 0; i < count; ++i) {
      const auto item = selection->GetFileAtIndex(i);
      if (item && item->Exists() && FileFacts::IsAlias(item->FolderItem())) {
        c.canShowOriginal = true;
        break;
      }
    }
  }
  // The stricter test, with true, goes first and settles both flags. For a selection of a text
  // file, a picture passing only the looser test and an editable picture, the first changes
  // nothing, the second sets selHasPicture, and the third sets both and ends the loop.
  for (int64_t i = 0; i < count; ++i) {
    const auto item = selection->GetFileAtIndex(i);
    if (!item) continue;
    const std::filesystem::path file = item->FolderItem();
    if (BasicFileInfo::FInfo_IsImageFile(file, true)) {
      c.selHasEditablePicture = c.selHasPicture = true;
      break;
    }
    if (!c.selHasPicture) c.selHasPicture = BasicFileInfo::FInfo_IsImageFile(file, false);
  }
  return c;
}

void SetSortItems(const MenuConditions& c, const std::shared_ptr<ViewerStatus>& entry) {
  // An empty folder leaves the sort items and their check marks as they were, and needs no tab
  // entry.
  if (!c.hasContents) return;
  Enable("ViewSort");
  SetEnabled("ViewSortDir", c.isPickup);
  for (const char* name : {"ViewSortCDate", "ViewSortExt", "ViewSortLabel", "ViewSortModfDate", "ViewSortName",
                           "ViewSortSize", "ViewSortRnd", "ViewSortSmall", "ViewSortBig"})
    Enable(name);
  if (!entry) throw NilObjectException(QStringLiteral("current tab entry"));
  // Orders 0 and 1 both count as ascending; another value, such as -1, checks ViewSortBig instead.
  const bool ascending = entry->SortOrder == 1 || entry->SortOrder == 0;
  SetChecked("ViewSortSmall", ascending);
  SetChecked("ViewSortBig", !ascending);
  const struct {
    const char* name;
    int64_t key;
  } keys[] = {{"ViewSortCDate", 7}, {"ViewSortDir", 9}, {"ViewSortExt", 4},  {"ViewSortLabel", 10},
              {"ViewSortModfDate", 8}, {"ViewSortName", 1}, {"ViewSortRnd", 1000}, {"ViewSortSize", 5}};
  // Every mark is written, so the previous one is cleared: key 8 checks ViewSortModfDate and
  // unchecks the other seven. A key not in the table leaves none checked.
  for (const auto& key : keys) SetChecked(key.name, entry->SortKey == key.key);
}

void SetPictureItems(const MenuConditions& c, const std::shared_ptr<ViewerInterface>& viewer) {
  if (!c.selHasEditablePicture) return;
  QAction* last = NamedItem("MPicLastAction");
  // The item takes the name of the task kept in its tag. With no such task, or one without a name,
  // its text and state stay as they are.
  if (const auto task = MenuModel::Tag(last).ToObjectAs<PicEditTask>(); task && !task->TaskName().isEmpty()) {
    last->setText(task->TaskName());
    last->setEnabled(true);
  }
  Enable("MPicColorHSV");
  Enable("MPicFilterEdit");
  // With 10 entries the loop below runs from 0 to 7, leaving out the last two. The size is signed,
  // so a menu of fewer than three entries gives a negative bound and no turns.
  QMenu* filters = MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"));
  if (!filters) throw NilObjectException(QStringLiteral("menu MPicFilter"));
  // The filter menu ends with a separator and MPicFilterEdit; the entries before are the items.
  for (int64_t i = 0; i <= filters->actions().size() - 3; ++i) NamedItem("MPicFilterItem", i)->setEnabled(true);
  for (const char* name :
       {"MPicRefH", "MPicRefV", "MPicResize", "MPicRotateWithAngle", "MPicTurnL", "MPicTurnR", "MPicCICrystallize",
        "MPicCIBloom", "MPicCIColorControls", "MPicCIEdges", "MPicCIExposureAdjust", "MPicCIGammaAdjust",
        "MPicCIGaussianBlur", "MPicCIGloom", "MPicCIKaleidoscope", "MPicCIMotionBlur", "MPicCINoiseReduction",
        "MPicCIPixellate", "MPicCIPointillize", "MPicCIUnsharpMask", "MPicCIZoomBlur", "MPicCustomCIHSVAdjust"})
    Enable(name);
  // RunPass has already thrown if the window state is nil, so only the tab entry needs a check
  // here.
  const std::shared_ptr<ViewerStatus> entry = viewer->Status()->GetStatus();
  if (!entry) throw NilObjectException(QStringLiteral("current tab entry"));
  SetEnabled("MPicClop", entry->SingleView);
}

// The commands disabled in a trash because they would make an item there: their shortcut tells
// why (under the command's name, as the command itself refuses) instead of doing nothing.
void GiveTrashRefusals(const std::filesystem::path& folder) {
  // The message functions are kept rather than their texts, so the command's name is looked up
  // when the refusal is shown.
  const struct {
    const char* item;
    QString (*job)(const QString&);
  } refused[] = {
      {"FileNewFolder", MC::Act_CreateFolder}, {"FileDuplicate", MC::Duplicate},
      {"EditPaste", MC::Paste},                {"EditPasteSpecial", MC::Paste},
      {"OptionRenamer", MC::Act_RenameFiles},
  };
  for (const auto& r : refused) {
    QAction* item = NamedItem(r.item);
    // The refusal runs after this pass has ended, so the function and the folder are captured by
    // value.
    if (!item->isEnabled())
      MenuDispatch::SetRefusal(item, [job = r.job, folder] { FileAction::RefusedInTrash(job({}), folder); });
  }
}

// The conditions are read once and every group of items is set from that one reading, so the items
// agree with each other. A throw midway leaves the items already set as they are and the later
// ones untouched.
void RunPass(const std::shared_ptr<ViewerInterface>& viewer) {
  const std::shared_ptr<ViewerWindowStatus> status = viewer->Status();
  if (!status) throw NilObjectException(QStringLiteral("window state"));
  // May be nil here: SetSortItems and SetPictureItems throw for it only when they have something
  // to set.
  const std::shared_ptr<ViewerStatus> entry = status->GetStatus();
  const MenuConditions c = ReadConditions(viewer);

  SetEnabled("FileOpen", c.hasSelection);
  SetEnabled("FileClose", true);
  SetEnabled("FileNew", true);
  SetEnabled("FileAddTab", true);
  SetEnabled("FileNewFolder", !c.folderLocked && !c.inTrash);
  Enable("FileInfo");
  SetEnabled("FileDuplicate", c.hasSelection && !c.inTrash);
  SetEnabled("FileAddtoFavorite", c.hasSelection);
  Enable("FileInFinder");
  SetEnabled("FileRoot", c.canShowOriginal);
  SetEnabled("FileQuickLook", c.hasSelection);
  SetEnabled("FileTrash", c.hasSelection && !c.folderLocked);
  SetEnabled("FileDelPick", c.hasSelection && c.isPickup);
  Enable("FileLabel");
  Enable("FileExport");
  SetEnabled("FileExportPic", c.hasSelection);
  // ViewerOFI_ExchangeTo turns down pictures lying in a trash, so the formats are not offered
  // there.
  if (c.selHasPicture && !c.inTrash)
    for (int64_t i = 0; i <= 2; ++i) NamedItem("FileExchangeTo", i)->setEnabled(true);
  SetEnabled("FileExportHTML", c.hasContents);
  if (c.hasSelection)
    for (int64_t i = 0; i <= 7; ++i) NamedItem("FileLabelItem", i)->setEnabled(true);
  Enable("FilePrintWin");
  SetEnabled("FilePrintPic", c.selHasPicture);
  // Copy takes the grid's first selected picture: enabled only where one can be opened. (The
  // single view's window decides for the picture it shows.)
  SetEnabled("EditCopy", ViewerOptionalFuncsInterface::ViewerOFI_CanCopyImg(viewer));
  SetEnabled("EditPaste", c.clipboardHasPicture && !c.inTrash);
  SetEnabled("EditPasteSpecial", c.clipboardHasPicture && !c.isPickup && !c.inTrash);
  SetEnabled("EditSelectAll", c.hasContents);
  SetEnabled("EditSelectNone", c.hasSelection);
  Enable("ViewCustomiseToolBar");
  // The text names what choosing the item will do, so a visible sidebar reads as hide.
  NamedItem("ViewSidebar")->setText(status->SidebarVisible ? MC::HideSidebar() : MC::ShowSidebar());
  NamedItem("ViewToolbar")->setText(status->ToolbarVisible ? MC::HideToolbar() : MC::ShowToolbar());
  Enable("ViewSidebar");
  bool back = false;
  bool forward = false;
  // Fills both flags, which start false.
  viewer->History_Enable(back, forward);
  SetEnabled("ViewBack", back);
  SetEnabled("ViewPrev", forward);
  Enable("ViewGoHome");
  Enable("ViewPickupFolder");
  Enable("ViewGoFolder");
  SetSortItems(c, entry);
  Enable("ViewDesktop");
  Enable("ViewComputer");
  Enable("ViewFavoriteFolder");
  if (const std::shared_ptr<OrvelFolder> folder = viewer->Folder(); folder && folder->Exists())
    OrvelViewersMng::CreateDirMenu(folder->FolderItem());
  SetPictureItems(c, viewer);
  SetEnabled("SlideStart", c.hasContents);
  SetEnabled("OptionRenamer", c.hasSelection && !c.inTrash);
  SetEnabled("OptionCreateIcon", c.hasSelection);
  QMenu* openWith = MenuModel::Shared().Submenu(QStringLiteral("MOptionOpenWith"));
  if (!openWith) throw NilObjectException(QStringLiteral("menu MOptionOpenWith"));
  const std::shared_ptr<OFList> selection = viewer->Selection();
  OpenApp::SetAppOpenMenuItem(openWith, selection ? selection->GetFileList().GetFiles() : std::vector<std::filesystem::path>(),
                              true);
  // Disables the submenu's own entry in its parent menu, so without a selection it cannot be
  // opened.
  openWith->menuAction()->setEnabled(c.hasSelection);
  Enable("WindowSetDef");
  // Must come last, since it gives a refusal only to items it finds disabled. The folder is not
  // nil here: inTrash is set only after the folder was found to exist.
  if (c.inTrash) GiveTrashRefusals(viewer->Folder()->FolderItem());
}

}  // namespace

// Nothing derived from std::exception leaves this function: a missing menu item or window state is
// logged and the pass simply stops there. A nil viewer leaves the menus untouched.
void ViewerOptionalFuncsInterface::ViewerOFI_SetMenu(const ViewerPtr& viewer) {
  if (!viewer) return;
  LogMng::AddToLog(QStringLiteral("ViewerOFI"), QStringLiteral("SetMenu"));
  try {
    RunPass(viewer);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerOFI"), e);
  }
}
