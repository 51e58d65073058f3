#pragma once
// The context menu of the items of a folder browser window's grid: CreateMenu fills a menu for
// the viewer's selection, folder, history, the clipboard and the Alt key; DoAction runs the row
// the user chose. Each row made here carries its Row number in QAction::data(), and DoAction
// goes by that number, never by the row's text, so that two rows that a translation gives the
// same text still run their own commands. The open-with rows act by themselves and carry no
// number. Main thread only.
#include <QMenu>

#include <functional>
#include <memory>

class QAction;
class ViewerInterface;

namespace FolderViewerItemContext {

enum class Row : int {
  None = 0,
  Back = 1,
  Prev,
  Open,
  OpenWithDefault,  // acts by itself
  OpenWith,         // the submenu of applications; its rows act by themselves
  OpenInNewTab,
  EditName,
  ShowInFinder,
  ShowOrg,
  Duplicate,
  MoveToTrash,
  RemovePickup,
  NewFolder,
  NewPickup,
  CopyImage,
  CopyPath,
  CopyFileName,
  ExchangeToJPEG,
  ExchangeToTIFF,
  ExchangeToPNG,
  PrintImg,
  PrintList,
  PasteImg,
  PasteImgSpecial,
};

// Appends the rows that fit the viewer's state to base; nothing for a nil viewer or menu. A
// failure while building is logged with its exception under "FolderViewerItemContext" and
// keeps the rows made so far.
void CreateMenu(QMenu* base, const std::shared_ptr<ViewerInterface>& viewer);

// Runs the command of the row; nothing for a nil viewer or item, a viewer whose folder does not
// exist, or a row without a number. Failures of the commands reach the caller.
void DoAction(QAction* item, const std::shared_ptr<ViewerInterface>& viewer);

// The row number an item carries; Row::None for none.
Row RowOf(const QAction* item);

// Tests: sees each row's number just before CreateMenu appends it; a throw there is a failure
// of the building. nullptr removes it.
using RowWatcher = std::function<void(Row row)>;
void SetRowWatcher(RowWatcher watcher);

}  // namespace FolderViewerItemContext
