#include "picwindows/WinPictureViewer.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"
#include "picwindows/PictureWindowStatus.h"

#include "core/ModMessage.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MivoTabItem.h"
#include "widgets/WindowOrder.h"

#include <QKeyEvent>
#include <QPainter>

// ---- Tabs, closing questions and keys ----

void WinPictureViewer::WireTabsAndClosing() {
  events.ViewerCancelCloseAllTabs = [this] { return CancelCloseAllTabs(); };
  events.ViewerCancelCloseTab = [this](const std::shared_ptr<ItemStatusStack>& stack) { return CancelCloseTab(stack); };
  MivoTabBar::EventHandlers& bar = mTab_->Events;
  bar.TabChanged = [this](const TabItem& left, const TabItem& chosen) { MTab_TabChanged(left, chosen); };
  bar.TabRemoving = [this](const TabItem& item, int64_t selected) { return MTab_TabRemoving(item, selected); };
  bar.TabRemoved = [this](const TabItem& item) { MTab_TabRemoved(item); };
  bar.TabReordered = [this](const TabItem& item, int64_t from, int64_t to) { MTab_TabReordered(item, from, to); };
  bar.TabTearoff = [this](const TabItem& item, int64_t from, MivoTabBar* target, int64_t to) {
    MTab_TabTearoff(item, from, target, to);
  };
  bar.TabDragStarted = [this](const TabItem& item) { MTab_TabDragStarted(item); };
}

void WinPictureViewer::MTab_TabChanged(const TabItem&, const TabItem& chosen) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return;
  vif->Status()->StatusTable()->ChangeStack(mTab_->IndexOf(chosen.get()));
  vif->Redraw();
}

bool WinPictureViewer::MTab_TabRemoving(const TabItem& item, int64_t) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return false;
  // One tab fewer than the table holds: the update from state is dropping a surplus tab.
  if (mTab_->TabCount() - 1 >= vif->Status()->StatusTable()->StackCount())
    return false;
  vif->CloseTab(mTab_->IndexOf(item.get()));
  return true;
}

void WinPictureViewer::MTab_TabRemoved(const TabItem&) {
  if (const std::shared_ptr<PictureViewerInterface> vif = VIF())
    vif->Redraw();
}

void WinPictureViewer::MTab_TabReordered(const TabItem&, int64_t fromIndex, int64_t toIndex) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return;
  vif->Status()->StatusTable()->Order(fromIndex, toIndex);
  // The bar moved its tab without repainting: the redraw repaints it.
  vif->Redraw();
}

bool WinPictureViewer::LetGoOfStack(int64_t fromIndex) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  const std::shared_ptr<ItemStatusTable> table = vif->Status()->StatusTable();
  if (table->StackCount() > 1) {
    table->RemoveStack(fromIndex);
    vif->Redraw();
    return true;
  }
  return vif->Close(true);
}

void WinPictureViewer::MTab_TabTearoff(const TabItem&, int64_t fromIndex, MivoTabBar* target, int64_t toIndex) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return;
  const std::shared_ptr<ItemStatusTable> table = vif->Status()->StatusTable();
  if (target) {
    const auto* window = dynamic_cast<const PictureViewerBaseWindow*>(target->window());
    const std::shared_ptr<PictureViewerInterface> tvif = window ? window->VIF() : nullptr;
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(fromIndex);
    if (!tvif || !stack || !LetGoOfStack(fromIndex))
      return;
    tvif->Status()->StatusTable()->InsertStack(stack, true, toIndex);
    tvif->Redraw();
    return;
  }
  const std::shared_ptr<PictureViewerInterface> nvif = PictureViewerInterface::Create(nullptr);
  const std::shared_ptr<ItemStatusStack> stack = table->GetAt(fromIndex);
  if (!stack || !LetGoOfStack(fromIndex)) {
    // Nothing moves: no empty window is left behind.
    nvif->Close(false);
    return;
  }
  nvif->Status()->StatusTable()->ReplaceStack(0, stack);
  nvif->Redraw();
}

void WinPictureViewer::MTab_TabDragStarted(const TabItem& item) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!item || !vif)
    return;
  const std::shared_ptr<ItemStatusStack> stack = vif->Status()->StatusTable()->GetAt(mTab_->IndexOf(item.get()));
  if (!stack)
    return;
  const auto st = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  if (!st)
    return;
  if (st == CurrentStatus()) {
    // The picture with its current edits.
    st->GetThumbnail();
    QPainter g(st->Thumb.get());
    DrawThumbnail(&g);
  }
  item->Thumbnail = st->GetThumbnail();
}

void WinPictureViewer::AskInFront() {
  // A quit asks each viewer in turn, most of them behind other windows: the one asked about
  // comes forward, and the question, which sits on the front window, comes on it.
  WindowOrder::ShowInFront(this);
}

bool WinPictureViewer::CancelCloseAllTabs() {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return false;
  const std::shared_ptr<ItemStatusTable> table = vif->Status()->StatusTable();
  const int64_t count = table->StackCount();
  bool edited = false;
  for (int64_t i = 0; i < count && !edited; ++i) {
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i);
    const auto st = stack ? std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus()) : nullptr;
    // A picture never made has no edits: it is not opened for the question.
    edited = st && st->Img && st->Img->IsEditted();
  }
  if (count < 2)
    return false;
  AskInFront();
  return !ModMessage::Msg_ShowMessage(
      MC::FillMsg(MC::Msg_PVT_BeforeClosing(), QString::number(count)),
      edited ? MC::Msg_PVT_BreforeClosing_DetEditing() : MC::Msg_PVT_BreforeClosing_DetNotEditing(), MC::OK(),
      MC::Cancel(), 1);
}

bool WinPictureViewer::CancelCloseTab(const std::shared_ptr<ItemStatusStack>& stack) {
  if (!stack)
    return false;
  const auto st = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  if (!st || !st->Img)
    return false;
  // The user has already asked for the save, which waits for an edit or is being written: the
  // tab closes once saved. Another close meanwhile (a quit from outside) is refused, as asking
  // again would write the picture twice.
  if (st->GetEditor()->CloseAfterSave() || (st->Img->Saver && st->Img->Saver->IsWaiting()))
    return true;
  if (!st->Img->IsEditted())
    return false;
  AskInFront();
  const QString answer = ModMessage::Msg_ShowMessage_3(
      MC::FillMsg(MC::Msg_SaveBeforeClose_q(), MC::Img(), st->GetDisplayName()), MC::FillMsg(MC::Msg_IfNotSave(), MC::Img()),
      MC::Save(), MC::Cancel(), MC::DoNotSave(), 2);
  if (answer.compare(MC::Save(), Qt::CaseInsensitive) == 0) {
    // Written while the windows repaint; the tab closes once the write has landed.
    if (!PictureViewerMng::SavePicture(st, true, ImgFileSaver::Timing::RunToEnd))
      return true;
    // Behind an edit the save only waits: the tab stays until it has been saved.
    return st->GetEditor()->CloseAfterSave();
  }
  if (answer.compare(MC::DoNotSave(), Qt::CaseInsensitive) == 0)
    return false;
  // Cancel, or no answer at all (a dialog that failed): the edits stay.
  return true;
}

bool WinPictureViewer::KeyDown(int key) {
  const std::shared_ptr<PictureViewerInterface> vif = VIF();
  if (!vif)
    return false;
  const std::shared_ptr<ItemStatusTable> table = vif->Status()->StatusTable();
  const int64_t count = table->StackCount();
  if (count <= 1)
    return true;
  const int64_t current = table->CrIndex();
  int64_t target = current;
  if (key == Qt::Key_Left)
    target = current - 1;
  else if (key == Qt::Key_Right)
    target = current + 1;
  const int64_t next = (count + target) % count;
  if (next == current)
    return true;
  table->ChangeStack(next);
  vif->Redraw();
  return true;
}

void WinPictureViewer::keyPressEvent(QKeyEvent* event) {
  if (KeyDown(event->key()))
    event->accept();
  else
    PictureViewerBaseWindow::keyPressEvent(event);
}
