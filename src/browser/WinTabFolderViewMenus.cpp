#include "browser/WinTabFolderView.h"

#include "core/Exceptions.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelSingleViewPanel.h"
#include "osbridge/ClipboardPicture.h"
#include "widgets/MenuModel.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include <QAction>

// The window's own menu commands and its handler table.

bool WinTabFolderView::_EditSelectAll_Action() {
  // The grid has the first word while it has the focus; it declines, and the window does it.
  if (panelM_ && panelM_->hasFocus() && panelM_->_EditSelectAll_Action()) return true;
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return false;
  if (InSingleView(*viewer)) {
    OrvelSingleViewPanel* panel = MPanelS();
    panel->SelectAll();
    // A repaint only: the panel's Redraw would fit the picture again, or reload a changed file
    // and drop the selection just made.
    panel->update();
    return true;
  }
  if (const std::shared_ptr<OrvelFolder> folder = viewer->Folder()) folder->SelectAll();
  viewer->Redraw(true);
  return true;
}

// Menu commands.

void WinTabFolderView::AddMenuHandlers() {
  // The base's handlers in the order the window lists them; Select All and Select None come
  // twice and keep one entry each (the base binds them as virtual calls: the window's own).
  static const char* const kBaseOrder[] = {
      "EditPaste", "EditSelectAll", "FileAddtoFavorite", "FileClose", "FileDelPick", "FileExchangeTo",
      "FileExportHTML", "FileExportPic", "FileInFinder", "FileInfo", "FileLabelItem", "FileNewFolder", "FileOpen",
      "FilePrintPic", "FilePrintWin", "FileQuickLook", "FileRoot", "FileTrash", "MPicColorHSV", "MPicFilterEdit",
      "MPicFilterItem", "MPicLastAction", "MPicRefH", "MPicRefV", "MPicResize", "MPicRotateWithAngle", "MPicTurnL",
      "MPicTurnR", "OptionRenamer", "SlideStart", "ViewBack", "ViewComputer", "ViewCustomiseToolBar", "ViewDesktop",
      "ViewFavoriteFolder", "ViewGoFolder", "ViewGoHome", "ViewPickupFolder", "ViewPrev", "ViewSidebar",
      "ViewSortBig", "ViewSortCDate", "ViewSortDir", "ViewSortExt", "ViewSortLabel", "ViewSortModfDate",
      "ViewSortName", "ViewSortRnd", "ViewSortSize", "ViewSortSmall", "WindowSetDef", "ViewToolbar",
      "EditSelectNone", "ViewGoTrash", "FileAddTab", "MPicCICrystallize", "MPicCIBloom", "MPicCIColorControls",
      "MPicCIEdges", "MPicCIEdgeWork", "MPicCIExposureAdjust", "MPicCIGammaAdjust", "MPicCIGaussianBlur",
      "MPicCIGloom", "MPicCIKaleidoscope", "MPicCIMotionBlur", "MPicCINoiseReduction", "MPicCIPixellate",
      "MPicCIPointillize", "MPicCITriangleTitle", "MPicCIUnsharpMask", "MPicCIZoomBlur", "MPicCustomCIHSVAdjust",
      "MPicClop", "FileDuplicate", "FileFind", "EditPasteSpecial", "OptionCreateIcon",
  };
  handlers_ = MenuHandlerTable();
  handlers_.Add(QStringLiteral("EditSelectAll"), [this] { return _EditSelectAll_Action(); });
  handlers_.Add(QStringLiteral("EditSelectNone"), [this] { return _EditSelectNone_Action(); });
  handlers_.Add(QStringLiteral("EditCopy"), [this] { return _EditCopy_Action(); });
  const MenuHandlerTable& base = ViewerBaseWindow::MenuHandlers();
  for (const char* name : kBaseOrder) handlers_.AddFrom(base, QString::fromLatin1(name));
}

bool WinTabFolderView::InSingleView(const ViewerInterface& viewer) const {
  const std::shared_ptr<ViewerStatus> current = viewer.Status()->GetStatus();
  if (!current) throw NilObjectException(QStringLiteral("WinTabFolderView: current tab entry"));
  return current->SingleView;
}

bool WinTabFolderView::_EditSelectNone_Action() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return true;
  if (InSingleView(*viewer)) {
    OrvelSingleViewPanel* panel = MPanelS();
    panel->SelectNone();
    panel->update();
    return true;
  }
  viewer->SelectAtNum(0, false, true);  // position 0 holds no item: the selection is cleared
  viewer->Redraw(true);
  return true;
}

bool WinTabFolderView::_EditCopy_Action() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return false;
  // The grid copies as the item menu's picture copy does: the first selected picture.
  if (!InSingleView(*viewer)) return ViewerOptionalFuncsInterface::ViewerOFI_CopyFirstImgToClipboard(viewer);
  OrvelSingleViewPanel* panel = MPanelS();
  if (panel->State() == OrvelSingleViewPanel::ShownState::Shown) {
    ClipboardPicture::Write(panel->CopiedImage(), panel->LastF() ? panel->LastF()->FolderItem() : std::filesystem::path());
    return true;
  }
  // The placeholder (the cell's picture or the icon) is no picture of the file: the file's own,
  // or why it gives none.
  if (panel->LastF()) ViewerOptionalFuncsInterface::CopyFirstPicture({panel->LastF()});
  return true;
}

void WinTabFolderView::EnableMenuItems() {
  ViewerBaseWindow::EnableMenuItems();
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  // A window whose tab is not set up yet has no single view.
  const std::shared_ptr<ViewerWindowStatus> status = viewer ? viewer->Status() : nullptr;
  const std::shared_ptr<ViewerStatus> current = status ? status->GetStatus() : nullptr;
  if (!current || !current->SingleView) return;
  OrvelSingleViewPanel* panel = MPanelS();
  const bool picture = panel->State() == OrvelSingleViewPanel::ShownState::Shown ||
                       ViewerOptionalFuncsInterface::CanCopyPicture({panel->LastF()});
  if (QAction* copy = MenuModel::Shared().Item(QStringLiteral("EditCopy"))) copy->setEnabled(picture);
}
