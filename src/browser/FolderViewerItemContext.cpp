/*
 * Builds the context menu of a folder window and carries out the row chosen from it. CreateMenu
 * has ReadState take a snapshot of the viewer, from which BuildRows decides what to offer; rows
 * added through MenuBuilder carry their Row number as the action's data. DoAction gets that number
 * back through RowOf and calls the viewer's history, a ViewerOptionalFuncsInterface function or
 * one of the two creators here. It works on the viewer as it is by then, not on the snapshot.
 */
#include "browser/FolderViewerItemContext.h"

#include "core/ErrMng.h"
#include "core/InputState.h"
#include "fileops/FileAction.h"
#include "fileops/OpenApp.h"
#include "fileops/OpenAppMenuItem.h"
#include "fileops/VolumeWrite.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/TrashPlaces.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "widgets/ContextualMenu.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
namespace OFI = ViewerOptionalFuncsInterface;
using FolderViewerItemContext::Row;

namespace {

const QString kContextSender = QStringLiteral("FolderViewerItemContext");

// One watcher serves every menu. It starts empty, and callers test it before each call.
FolderViewerItemContext::RowWatcher& Watcher() {
  static FolderViewerItemContext::RowWatcher watcher;
  return watcher;
}

// What the menu depends on, worked out once per menu.
struct MenuState {
  bool selection = false;
  bool single = false;
  bool clipboardPicture = false;
  bool pickup = false;
  // The folder lies in a trash: the rows that would make, copy, convert or rename an item there
  // stay out.
  bool inTrash = false;
  // One existing item of the kind is enough to set this, and likewise folder and alias below; it
  // does not mean that the whole selection is of that kind.
  bool picture = false;
  // The one selected item gives a picture to copy (read from its header).
  bool copyable = false;
  bool folder = false;
  bool alias = false;
  bool back = false;
  bool forward = false;
  bool option = false;
  // The working items of the selected items that exist.
  std::vector<fs::path> existing;
};

// An alias is a link, or a file named as an alias file.
bool IsAliasItem(const fs::path& item) {
  return FileFacts::IsAlias(item) ||
         BasicFileInfo::FInfo_GetFileNameExtension(item).compare(QStringLiteral("alias"), Qt::CaseInsensitive) == 0;
}

MenuState ReadState(ViewerInterface& viewer) {
  MenuState state;
  const std::shared_ptr<OFList> selection = viewer.Selection();
  const int64_t count = selection ? selection->Count() : 0;
  state.selection = count > 0;
  state.single = count == 1;
  // The clipboard can have no data object at all, so both pointers are tested.
  if (const QClipboard* clipboard = QGuiApplication::clipboard())
    if (const QMimeData* data = clipboard->mimeData()) state.clipboardPicture = data->hasImage();
  const std::shared_ptr<OrvelFolder> folder = viewer.Folder();
  // Without the folder on disk the items are not looked at: the rows that need them stay out.
  if (folder && folder->Exists()) {
    state.pickup = dynamic_cast<OrvelPickUpFolder*>(folder.get()) != nullptr;
    // For a pickup only the folder's type counts; the place of its own file is not asked about.
    state.inTrash = dynamic_cast<OrvelTrashFolder*>(folder.get()) != nullptr ||
                    (!state.pickup && TrashPlaces::TakesNoNewItem(folder->FolderItem()));
    // In a pickup any selection offers ShowOrg, even if none of its items is an alias.
    state.alias = state.pickup && state.selection;
    for (int64_t i = 0; i < count; ++i) {
      const std::shared_ptr<OrvelFile> file = selection->GetFileAtIndex(i);
      // A missing item is skipped here but still counts in selection and single. With one missing
      // file selected the menu thus has Open and EditName, but nothing that depends on picture or
      // folder.
      if (!file || !file->Exists()) continue;
      const fs::path item = file->FolderItem();
      state.existing.push_back(item);
      if (BasicFileInfo::FInfo_IsImageFile(item, true)) state.picture = true;
      if (FileFacts::IsFolder(item)) state.folder = true;
      // The stored target: the working item has the alias already resolved.
      if (IsAliasItem(file->TrueFolderItem())) state.alias = true;
    }
  }
  // The cheap tests come first, so the picture's header is read only for a single selected item
  // already known to be an image.
  state.copyable = state.single && state.picture && selection && OFI::CanCopyPicture(selection->GetFiles());
  // Fills in both fields, which decide on the history rows.
  viewer.History_Enable(state.back, state.forward);
  // Read once, while the menu is built: pressing Alt when it is already open does not turn the
  // file name row into the path row.
  state.option = InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier);
  return state;
}

QString ExchangeText(const char* format) { return MC::FillMsg(MC::ExchangeTo_Format_r(), QString::fromLatin1(format)); }

// The menu under construction: rows tagged with their number.
class MenuBuilder {
 public:
  explicit MenuBuilder(QMenu* base) : builder_(base) {}

  void Add(Row row, const QString& text) {
    // Tells the watcher before the row exists, so it learns the number and not the action.
    if (Watcher()) Watcher()(row);
    builder_.AddRow(text);
    // The row just added is the last action of the menu, so it has to be tagged before anything
    // else is appended. Without the number RowOf would answer None and the row would do nothing in
    // DoAction.
    builder_.MenuBase()->actions().constLast()->setData(static_cast<int>(row));
  }
  void Separator() { builder_.AddSeparator(); }
  QMenu* Base() const { return builder_.MenuBase(); }

 private:
  ContextualMenu builder_;
};

// Rows 4 and 5: the default application as a row of its own, then the submenu of every
// application that opens all the items. Neither without an application.
void AddOpenWithRows(MenuBuilder& menu, const MenuState& state) {
  // Reported even if no application is found and neither row is added.
  if (Watcher()) Watcher()(Row::OpenWithDefault);
  QMenu* base = menu.Base();
  auto* apps = new QMenu(MC::OpenWith(), base);
  OpenApp::SetAppOpenMenuItem(apps, state.existing, true);
  // The cast gives null if the first entry is not an application row; the submenu is then deleted
  // instead of being shown without a default.
  const auto* first = apps->actions().isEmpty() ? nullptr : dynamic_cast<OpenAppMenuItem*>(apps->actions().constFirst());
  if (!first) {
    delete apps;
    return;
  }
  // A copy is needed because the original stays in the submenu under its plain name, while this
  // one gets the longer text.
  OpenAppMenuItem* row = first->Clone(base);
  row->setText(MC::FillMsg(MC::Act_OpenWith(), first->text()));
  // Added without a row number: RowOf recognises the copy by its type.
  base->addAction(row);
  base->addMenu(apps);
}

// For one existing image file selected in an ordinary folder, with no history and no Alt, the rows
// are Open, the application rows, EditName, ShowInFinder, Duplicate, MoveToTrash, CopyImage if
// copyable, CopyFileName, the three ExchangeTo rows and PrintImg. With nothing selected they are
// NewFolder, NewPickup, CopyFileName, PrintList and, with a picture on the clipboard, the two
// paste rows.
void BuildRows(MenuBuilder& menu, const MenuState& s) {
  if (s.back) menu.Add(Row::Back, MC::Back());
  if (s.forward) menu.Add(Row::Prev, MC::Prev());
  if (s.back || s.forward) menu.Separator();
  if (s.selection) {
    menu.Add(Row::Open, MC::Open());
    AddOpenWithRows(menu, s);
    // Offered as soon as one of the selected items is a folder, even among files.
    if (s.folder) menu.Add(Row::OpenInNewTab, MC::OpenInNewTab());
    menu.Separator();
    // A trash's entries keep their names: their records know them by those.
    if (s.single && !s.inTrash) menu.Add(Row::EditName, MC::EditName_r());
    menu.Add(Row::ShowInFinder, MC::ShowInFinder());
    if (s.alias) menu.Add(Row::ShowOrg, MC::ShowOrg());
    if (!s.inTrash) menu.Add(Row::Duplicate, MC::Duplicate());
    menu.Add(Row::MoveToTrash, MC::MoveToTrash());
    if (s.pickup) menu.Add(Row::RemovePickup, MC::RemovePickup());
    menu.Separator();
  } else if (!s.pickup && !s.inTrash) {
    menu.Add(Row::NewFolder, MC::NewFolder());
    menu.Add(Row::NewPickup, MC::NewPickup());
    menu.Separator();
  }
  if (s.copyable) menu.Add(Row::CopyImage, MC::FillMsg(MC::CopyX(), MC::Img()));
  // One of these two rows is present in every menu, with or without a selection.
  if (s.option)
    menu.Add(Row::CopyPath, MC::FillMsg(MC::CopyX(), MC::Path()));
  else
    menu.Add(Row::CopyFileName, MC::FillMsg(MC::CopyX(), MC::FileName()));
  menu.Separator();
  if (s.picture) {
    if (!s.inTrash) {
      menu.Add(Row::ExchangeToJPEG, ExchangeText("JPEG"));
      menu.Add(Row::ExchangeToTIFF, ExchangeText("TIFF"));
      menu.Add(Row::ExchangeToPNG, ExchangeText("PNG"));
      menu.Separator();
    }
    menu.Add(Row::PrintImg, MC::PrintImg_r());
  }
  if (!s.selection) {
    menu.Add(Row::PrintList, MC::PrintList_r());
    menu.Separator();
    // The clipboard is judged as it was when the menu was built, not when the row is chosen.
    if (!s.pickup && !s.inTrash && s.clipboardPicture) {
      menu.Add(Row::PasteImg, MC::PasteImg());
      menu.Add(Row::PasteImgSpecial, MC::PasteImgSpecial_r());
    }
  }
}

// A name made from a translatable text must stay one name inside the folder shown.
bool IsPlainName(const QString& name) {
  // Joined to the folder's path, "a/b" would name something one level down and ".." the parent
  // folder.
  const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                     !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
  if (!plain) ErrMng::LogError(kContextSender, QStringLiteral("Refused name: ") + name);
  return plain;
}

void NewFolder(ViewerInterface& viewer, const std::shared_ptr<ViewerInterface>& shared) {
  // If nothing was created, neither the selection nor the drawing is touched.
  if (!OFI::ViewerOFI_CreateFolder(shared, MC::DefautlFolderName())) return;
  if (viewer.SelectAtNum(viewer.Folder()->Count(), false, true)) viewer.Redraw();
}

void NewPickup(const std::shared_ptr<ViewerInterface>& viewer) {
  const fs::path folder = viewer->Folder()->FolderItem();
  const QString body = MC::DefaultPickupName();
  if (!IsPlainName(body)) return;
  // The name search and the new file, on the folder's volume; the window goes on meanwhile.
  const auto write = [folder, body] {
    // Works on copies of the path and the text and does not touch the viewer, which may show
    // another folder or be gone while this runs.
    const QString name = FileAction::FindName(folder, body, QStringLiteral("pickup"));
    // The name found is checked again, because this one and not the body is joined to the path.
    if (name.isEmpty() || !IsPlainName(name)) return false;
    // Its constructor writes the new, empty pickup file.
    OrvelPickUpFolder pickup(folder / fs::path(QFile::encodeName(name).toStdString()));
    return true;
  };
  // Held weakly, so a write still under way does not keep a closed window's viewer alive.
  const std::weak_ptr<ViewerInterface> weak = viewer;
  VolumeWrite::Run<bool>(MC::NewPickup(), folder, write, [weak, folder](bool made) {
    const std::shared_ptr<ViewerInterface> shown = weak.lock();
    // If the window has moved to another folder meanwhile, the new file stays on disk but the view
    // is left alone.
    if (!made || !shown || shown->Folder()->FolderItem() != folder) return;
    // The count is asked for after the update, so that it can take in the new file. The redraw
    // follows even if the update reports false.
    if (shown->Update()) shown->SelectAtNum(shown->Folder()->Count(), false, true);
    shown->Redraw();
  });
}

}  // namespace

// Passing an empty function turns the reports off again.
void FolderViewerItemContext::SetRowWatcher(RowWatcher watcher) { Watcher() = std::move(watcher); }

Row FolderViewerItemContext::RowOf(const QAction* item) {
  // Application rows are ruled out by type before their data is looked at, whatever it holds.
  if (!item || dynamic_cast<const OpenAppMenuItem*>(item)) return Row::None;
  bool ok = false;
  const int number = item->data().toInt(&ok);
  // A separator or submenu entry has no data, so ok is false. The range test keeps the cast within
  // the enumeration, and relies on Back and PasteImgSpecial being its lowest and highest row
  // numbers.
  if (!ok || number < static_cast<int>(Row::Back) || number > static_cast<int>(Row::PasteImgSpecial)) return Row::None;
  return static_cast<Row>(number);
}

void FolderViewerItemContext::CreateMenu(QMenu* base, const std::shared_ptr<ViewerInterface>& viewer) {
  if (!base || !viewer) return;
  try {
    // An exception in ReadState leaves the menu without any of these rows; one thrown later leaves
    // the rows added up to then. Either way it is logged and does not reach the caller.
    MenuBuilder menu(base);
    BuildRows(menu, ReadState(*viewer));
  } catch (const std::exception& e) {
    ErrMng::LogError(kContextSender, e);
  }
}

void FolderViewerItemContext::DoAction(QAction* item, const std::shared_ptr<ViewerInterface>& viewer) {
  if (!item || !viewer) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  // Checked again because the folder may have vanished while the menu was open. This stops every
  // row, Back and Prev included.
  if (!folder || !folder->Exists()) return;
  ViewerInterface& v = *viewer;
  switch (RowOf(item)) {
    case Row::Back: v.History_Back(); break;
    case Row::Prev: v.History_Prev(); break;
    case Row::Open: OFI::ViewerOFI_Open(viewer, false); break;
    case Row::OpenInNewTab: OFI::ViewerOFI_Open(viewer, true); break;
    case Row::EditName: {
      // The selection is read afresh, and without one a null file is handed on.
      const std::shared_ptr<OFList> selection = v.Selection();
      OFI::ViewerOFI_EditName(viewer, selection ? selection->GetFileAtIndex(0) : nullptr, QString());
      break;
    }
    case Row::ShowInFinder: OFI::ViewerOFI_ShowInFinder(viewer); break;
    case Row::ShowOrg: OFI::ViewerOFI_ShowRoot(viewer); break;
    case Row::Duplicate: OFI::ViewerOFI_Duplicate(viewer); break;
    case Row::MoveToTrash:
      // Redrawn only if the call reports true, as for RemovePickup below.
      if (OFI::ViewerOFI_TrashAll(viewer)) v.Redraw();
      break;
    case Row::RemovePickup:
      if (OFI::ViewerOFI_DelFromPickup(viewer)) v.Redraw();
      break;
    case Row::NewFolder: NewFolder(v, viewer); break;
    case Row::NewPickup: NewPickup(viewer); break;
    case Row::CopyImage: OFI::ViewerOFI_CopyFirstImgToClipboard(viewer); break;
    case Row::CopyPath: OFI::ViewerOFI_CopyInfoToClipboard(viewer, 9); break;
    case Row::CopyFileName: OFI::ViewerOFI_CopyInfoToClipboard(viewer, 1); break;
    case Row::ExchangeToJPEG: OFI::ViewerOFI_ExchangeTo(viewer, QStringLiteral("JPEG")); break;
    case Row::ExchangeToTIFF: OFI::ViewerOFI_ExchangeTo(viewer, QStringLiteral("TIFF")); break;
    // The format passed on is spelled differently from the menu text, which says PNG.
    case Row::ExchangeToPNG: OFI::ViewerOFI_ExchangeTo(viewer, QStringLiteral("PNGf")); break;
    case Row::PrintImg: OFI::ViewerOFI_PrintSelection(viewer); break;
    case Row::PrintList: OFI::ViewerOFI_PrintOrvelFolder(viewer); break;
    case Row::PasteImg: OFI::ViewerOFI_PasteImg(viewer, false); break;
    case Row::PasteImgSpecial: OFI::ViewerOFI_PasteImg(viewer, true); break;
    // Application rows arrive here as None, so choosing one has no effect in this function.
    case Row::None:
    case Row::OpenWithDefault:
    case Row::OpenWith: break;
  }
}
