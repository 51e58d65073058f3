#include "browser/FolderWindowTabs.h"

#include "browser/FolderViewerTabBar.h"
#include "browser/FolderViewerTabItem.h"
#include "browser/FolderWindowMembers.h"
#include "browser/WinTabFolderView.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/PathIdentity.h"
#include "osbridge/FileUrlList.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOFICallbacks.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"
#include "widgets/WindowOrder.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

using FolderWindowMembers::Made;

void FolderWindowTabs::Create(QWidget* content) {
  tabbar_ = Made(new FolderViewerTabBar(content), "MTabbar", QRect(0, 58, 573, 20), false);
  tabbar_->DefaultTabWidth = 120;
  tabbar_->TabGroup.clear();
  tabbar_->BackgroundColor = QColor(238, 238, 238);
  tabbar_->setFocusPolicy(Qt::NoFocus);
}

void FolderWindowTabs::AttachHandlers() {
  tabbar_->Events.Open = [this] { MTabbar_Open(); };
  tabbar_->Events.TabAdded = [this](const MivoTabBar::ItemPtr& item) { MTabbar_TabAdded(item); };
  tabbar_->Events.TabChanged = [this](const MivoTabBar::ItemPtr& previous, const MivoTabBar::ItemPtr& current) {
    MTabbar_TabChanged(previous, current);
  };
  tabbar_->Events.TabRemoving = [this](const MivoTabBar::ItemPtr& item, int64_t selectedIndex) {
    return MTabbar_TabRemoving(item, selectedIndex);
  };
  tabbar_->Events.TabRemoved = [this](const MivoTabBar::ItemPtr& item) { MTabbar_TabRemoved(item); };
  tabbar_->Events.TabReordered = [this](const MivoTabBar::ItemPtr& item, int64_t from, int64_t to) {
    MTabbar_TabReordered(item, from, to);
  };
  tabbar_->Events.DropObject = [this](const QMimeData* data, int64_t index, Qt::DropAction action) {
    MTabbar_DropObject(data, index, action);
  };
  tabbar_->Events.TabTearoff = [this](const MivoTabBar::ItemPtr& item, int64_t index, MivoTabBar* toBar,
                                      int64_t toIndex) { MTabbar_TabTearoff(item, index, toBar, toIndex); };
}

FolderViewerTabBar* FolderWindowTabs::Bar() const { return FolderWindowMembers::Present(tabbar_, "MTabbar"); }

void FolderWindowTabs::MUpdateTab(const std::shared_ptr<ViewerWindowStatus>& status, bool) {
  FolderViewerTabBar* bar = Bar();
  // The bar makes its first item when it opens; before that it would be one item short.
  bar->Open();
  const std::shared_ptr<ItemStatusTable> table = status->StatusTable();
  // Each removal or insertion nests a whole pass (TabRemoved asks for a redraw), which may
  // already have fixed the count; both counts are read again before every step, so an item is
  // never removed while the counts are equal (that removal would read as a user's close).
  while (bar->TabCount() > table->StackCount()) {
    const int64_t before = bar->TabCount();
    bar->RemoveTab(before - 1);
    if (bar->TabCount() >= before) break;  // refused: never loop
  }
  while (bar->TabCount() < table->StackCount()) {
    const int64_t before = bar->TabCount();
    bar->InsertNewTab(false, -1);
    if (bar->TabCount() <= before) break;
  }
  const std::vector<MivoTabBar::ItemPtr> items = bar->GetTabArr();
  for (int64_t i = 0; i < table->StackCount() && i < static_cast<int64_t>(items.size()); ++i) {
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i);
    const auto entry = stack ? std::dynamic_pointer_cast<ViewerStatus>(stack->CrStatus()) : nullptr;
    auto* item = dynamic_cast<FolderViewerTabItem*>(items[static_cast<size_t>(i)].get());
    if (!entry || !item) continue;
    // Only another object renders the icon again.
    if (item->TargetOF() != entry->Folder) item->SetTargetOF(entry->Folder);
  }
  if (bar->CrIndex() != table->CrIndex()) bar->ChangeTab(table->CrIndex());
  bar->Paint();
}

void FolderWindowTabs::MTabbar_Open() {
  // Files and folders of any kind; the bar's own test keeps to local files.
  tabbar_->setAcceptDrops(true);
}

void FolderWindowTabs::MTabbar_TabAdded(const std::shared_ptr<MivoTabItem>& item) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer || !tabbar_) return;
  // One item more than stacks: the user's "+"; otherwise the tab step added it.
  if (viewer->Status()->StatusTable()->StackCount() >= tabbar_->TabCount()) return;
  if (!viewer->OpenTab(nullptr) && tabbar_) tabbar_->RemoveTab(tabbar_->IndexOf(item.get()));
}

void FolderWindowTabs::MTabbar_TabChanged(const std::shared_ptr<MivoTabItem>&, const std::shared_ptr<MivoTabItem>& current) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer || !tabbar_) return;
  const std::shared_ptr<ItemStatusTable> table = viewer->Status()->StatusTable();
  const int64_t index = tabbar_->IndexOf(current.get());
  // The tab step selecting the table's current tab: the pass running now shows it already.
  if (index == table->CrIndex()) return;
  table->ChangeStack(index);
  viewer->Redraw();
}

bool FolderWindowTabs::MTabbar_TabRemoving(const std::shared_ptr<MivoTabItem>& item, int64_t) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer || !tabbar_) return false;
  // No more items than stacks: the user closes this tab. More: the tab step trims the bar.
  if (tabbar_->TabCount() - 1 < viewer->Status()->StatusTable()->StackCount()) {
    viewer->CloseTab(tabbar_->IndexOf(item.get()));
    return true;
  }
  return false;
}

void FolderWindowTabs::MTabbar_TabRemoved(const std::shared_ptr<MivoTabItem>&) {
  if (const std::shared_ptr<ViewerInterface> viewer = window_.VIF()) viewer->Redraw();
}

void FolderWindowTabs::MTabbar_TabReordered(const std::shared_ptr<MivoTabItem>&, int64_t fromIndex, int64_t toIndex) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  viewer->Status()->StatusTable()->Order(fromIndex, toIndex);
  viewer->Redraw();
}

void FolderWindowTabs::MTabbar_DropObject(const QMimeData* data, int64_t, Qt::DropAction action) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  std::shared_ptr<OrvelFolder> folder;
  try {
    const std::vector<OrvelFile::Path> items = FileUrlList::Files(data);
    folder = viewer->Folder();
    // A copy or a move by the drop's action; a pickup registers, the Trash trashes.
    folder->MoveFInto(items, action);
    // What came in is selected once the folder lists it: the items by their names, but for
    // those already in the folder (a copy beside itself takes a free name).
    QStringList names;
    for (const OrvelFile::Path& item : items)
      if (!PathIdentity::Same(item.parent_path(), folder->FolderItem()))
        names << QFile::decodeName(QByteArray::fromStdString(item.filename().native()));
    if (!names.isEmpty())
      folder->AddEventListener(ViewerOFICallbacks::CreateCallback_SelectMade(viewer, names),
                               QStringLiteral("ContentsChanged"));
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("WinTabFolder.MDirList.DropObject"),
                     QStringLiteral("ファイルの移動に失敗しました(to=") + (folder ? folder->DisplayName() : QString()) +
                         QStringLiteral("): ") + ErrMng::ExceptionText(e));
  }
}

void FolderWindowTabs::MTabbar_TabTearoff(const std::shared_ptr<MivoTabItem>&, int64_t index, MivoTabBar* toBar,
                                          int64_t toIndex) {
  // Held for the whole handler: closing the source viewer drops the registry's reference.
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer) return;
  const std::shared_ptr<ItemStatusTable> table = viewer->Status()->StatusTable();
  // The stack object itself moves, with its whole history and current entry.
  const std::shared_ptr<ItemStatusStack> stack = table->GetAt(index);
  const auto giveUp = [&] {
    if (table->StackCount() < 2) {
      viewer->Close();
    } else {
      table->RemoveStack(index);
      viewer->Redraw();
    }
  };
  if (toBar) {
    const std::shared_ptr<ViewerInterface> target = FolderViewerMng::ViewerMng_GetViewerFromWindow(toBar->window());
    if (!target || !stack || target == viewer) return;
    giveUp();
    target->Status()->StatusTable()->InsertStack(stack, true, toIndex);
    target->Redraw();
    BringToFront(target);
    return;
  }
  // The stack first: without one no viewer is made (it would stay behind, empty, and be saved).
  if (!stack) return;
  const std::shared_ptr<ViewerInterface> made = ViewerInterface::Create();
  giveUp();
  made->Status()->StatusTable()->ReplaceStack(0, stack);
  made->Redraw();
  BringToFront(made);
}

void FolderWindowTabs::BringToFront(const std::shared_ptr<ViewerInterface>& viewer) {
  // The window that received the tab is where the user goes on working.
  WindowOrder::ShowInFront(viewer->ViewerWindow());
}
