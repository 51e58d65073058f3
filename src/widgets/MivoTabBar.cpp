/*
 * Lays out and paints a strip of tabs followed by system items, and turns mouse input and foreign
 * drags into tab changes and events. Tabs are addressed by their index in TabList, so code that
 * inserts, removes or moves one must also correct SelectedIndex. InsertNewTab, ChangeTab,
 * RemoveTab and TabReorder raise their event without laying out again; that takes a call of Paint.
 * Arrange sets an item's target Left at once while a tween moves its PhysicalLeft, and hit testing
 * uses the target. A press stores DragMode, DraggingTabItem and DragPoint, which MouseDrag and
 * MouseUp then act on.
 */
#include "widgets/MivoTabBar.h"

#include "core/Clock.h"
#include "core/DropChoice.h"
#include "core/ErrMng.h"
#include "core/InputState.h"
#include "core/Math.h"
#include "core/MivoCallback.h"
#include "core/PenDrawing.h"
#include "osbridge/FileUrlList.h"
#include "widgets/MivoTabAddTabItem.h"
#include "widgets/MivoTabItem.h"
#include "widgets/MivoTabDragging.h"
#include "widgets/MivoTabSepBar.h"
#include "widgets/MivoTween.h"
#include "widgets/MivoTweenContainer.h"
#include "widgets/TabStripLayout.h"
#include "widgets/WindowOrder.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Every bar that registered, in order; a closed bar's slot is emptied, and a bar that is
// destroyed empties its slot by itself.
std::vector<QPointer<MivoTabBar>>& Instances() {
  static std::vector<QPointer<MivoTabBar>> instances;
  return instances;
}

// A drag of one or more local files.
bool IsFileDrag(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  // One URL without a local path refuses the whole drag. The empty list needs its own test because
  // all_of is true for an empty range.
  return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return FileUrlList::PathOf(url).has_value(); });
}

// The timer repeats the drag check every 100 ms, so a pointer that rests on a tab still switches
// to it once 500000 microseconds, half a second, have passed.
constexpr int kDragWaitPeriodMs = 100;
constexpr double kDragSwitchDelayMicros = 500000;

}  // namespace

MivoTabBar::MivoTabBar(QWidget* parent) : QWidget(parent), AcceptsDrag(IsFileDrag) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  // A dragged tab looks for the bars of its group in the front-to-back order of windows.
  WindowOrder::Install();
  dragWait_.setInterval(kDragWaitPeriodMs);
  connect(&dragWait_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { DragWaitAction(); }); });
}

MivoTabBar::~MivoTabBar() { UnRegistInstance(this); }

// Runs its body once, at the first show; later shows return at the flag. The first tab goes
// straight into TabList, so no TabAdded is raised for it. Events.Open comes after the tab, the
// add-tab item and the separator exist, so its handler can change them before the first layout.
void MivoTabBar::Open() {
  if (opened_) return;
  opened_ = true;
  RegistInstance(this);
  setFocusPolicy(Qt::NoFocus);
  TabList.push_back(NewTabItem());
  SelectedIndex = 0;
  SysTabList.push_back(NewAddTabItem());
  SepBar = NewSepBar();
  if (Events.Open) Events.Open();
  Paint();
}

void MivoTabBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Open();
}

void MivoTabBar::closeEvent(QCloseEvent* event) {
  UnRegistInstance(this);
  QWidget::closeEvent(event);
}

MivoTabBar::ItemPtr MivoTabBar::NewTabItem() { return MivoTabItem::Create(this); }

MivoTabBar::ItemPtr MivoTabBar::NewAddTabItem() { return MivoTabItem::Create<MivoTabAddTabItem>(this); }

std::shared_ptr<MivoTabSepBar> MivoTabBar::NewSepBar() { return std::make_shared<MivoTabSepBar>(); }

void MivoTabBar::InsertNewTab(bool select, int64_t index) {
  ItemPtr item = NewTabItem();
  // An index outside the present tabs appends: with three tabs, both -1 and 3 give position 3.
  const int64_t pos = (index >= 0 && index < TabCount()) ? index : TabCount();
  TabList.insert(TabList.begin() + pos, item);
  // Selecting the new tab here raises no TabChanged; a listener learns of it through TabAdded
  // alone.
  if (select) {
    SelectedIndex = pos;
  } else if (pos <= SelectedIndex) {
    ++SelectedIndex;  // the selected tab stays selected
  }
  if (Events.TabAdded) Events.TabAdded(item);
}

void MivoTabBar::ChangeTab(int64_t index) {
  const int64_t old = SelectedIndex;
  SelectedIndex = Math::BetweenInt(index, 0, TabCount() - 1);
  if (SelectedIndex == old) return;
  // SelectedIndex is already the new one, so a handler that calls CrTab gets the tab just
  // selected.
  if (Events.TabChanged) Events.TabChanged(GetAt(old), GetAt(SelectedIndex));
}

MivoTabBar::ItemPtr MivoTabBar::CrTab() const { return GetAt(SelectedIndex); }

MivoTabBar::ItemPtr MivoTabBar::GetAt(int64_t index) const {
  if (index < 0 || index >= TabCount()) return nullptr;
  return TabList[static_cast<size_t>(index)];
}

void MivoTabBar::RemoveTab(int64_t index) {
  // The last remaining tab cannot be removed, which keeps SelectedIndex on a real tab.
  if (index < 0 || index >= TabCount() || TabCount() <= 1) return;
  ItemPtr item = GetAt(index);
  // A handler that returns true keeps the tab.
  if (Events.TabRemoving && Events.TabRemoving(item, SelectedIndex)) return;
  // The handler may have changed the list: remove the very item, wherever it now is.
  const int64_t at = IndexOf(item.get());
  if (at < 0) return;
  TabList.erase(TabList.begin() + at);
  if (at == SelectedIndex) {
    // The right neighbour moves into the freed place and becomes selected. When the selected tab
    // was the last, the new last one is taken: removing index 2 of three gives min(2, 1) = 1.
    SelectedIndex = std::min(at, TabCount() - 1);
  } else if (at < SelectedIndex) {
    --SelectedIndex;
  }
  if (Events.TabRemoved) Events.TabRemoved(item);
}

void MivoTabBar::Paint() {
  Arrange();
  update();
}

MivoTweenContainer& MivoTabBar::TweenContainer() {
  if (!twCont_) {
    twCont_ = std::make_unique<MivoTweenContainer>(25);
    twCont_->DefaultTweenType = MivoTween::EaseOut;
    // The name must match the entry in CallbackMethods, through which each tween step repaints the
    // bar.
    twCont_->OnUpdate = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("Invalidate"), false);
    twCont_->RemovedFinished = true;
  }
  return *twCont_;
}

bool MivoTabBar::SlideTo(const ItemPtr& item, int64_t x, double pixelsPerMs) {
  if (item->Left == x) return false;  // an unchanged target keeps its running slide
  // The slide starts from where the item is now painted, so a tab redirected in mid-slide does not
  // jump.
  std::shared_ptr<MivoTween> tween = TweenContainer().TweenFor(item, QStringLiteral("PhysicalLeft"));
  const double from = static_cast<double>(item->PhysicalLeft);
  // A move from 0 to 100 at 0.5 pixels per ms takes 100 / 0.5 + 1 = 201 ms. The added 1 keeps the
  // duration above zero when the item already stands at x.
  tween->StartTween(from, static_cast<double>(x), std::abs(static_cast<double>(x) - from) / pixelsPerMs + 1);
  item->Left = x;
  return true;
}

void MivoTabBar::Arrange() {
  // Holding Alt slows the slides down five times, to watch them.
  const bool slow = InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier);
  const double pixelsPerMs = slow ? 0.1 : 0.5;
  std::vector<int64_t> itemWidths;
  itemWidths.reserve(SysTabList.size());
  for (const ItemPtr& s : SysTabList) itemWidths.push_back(s->Width);  // hidden items too
  const TabStripLayout::Layout layout =
      TabStripLayout::Compute(width(), DefaultTabWidth, TabCount(), CrTab() ? SelectedIndex : -1, itemWidths);
  // The lowest 3 pixels belong to the separator bar, which paintEvent draws at height() - 3.
  const int64_t itemHeight = height() - 3;

  bool moved = false;
  const ItemPtr cr = CrTab();
  const std::vector<ItemPtr> tabs = TabList;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const ItemPtr& t = tabs[i];
    // SlideTo must stand to the left of the ||. The other way round, the first tab that moved
    // would short-circuit the calls for the tabs after it, and they would keep their old places.
    moved = SlideTo(t, layout.tabs[i].left, pixelsPerMs) || moved;
    t->Width = layout.tabs[i].width;
    t->Height = itemHeight;
    t->IsSelected = t == cr;
    t->IconSize = t->Height - 4;
  }
  const std::vector<ItemPtr> sysItems = SysTabList;
  for (size_t i = 0; i < sysItems.size(); ++i) {
    const ItemPtr& s = sysItems[i];
    moved = SlideTo(s, layout.itemLefts[i], pixelsPerMs) || moved;
    s->Height = itemHeight;
    s->IsSelected = false;
  }
  if (moved) TweenContainer().Start(50);
}

void MivoTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const AreaGraphics g{&p, width(), height()};
  // A handler that returns true has painted the background itself; otherwise the plain fill is
  // used.
  if (!(Events.PaintBackground && Events.PaintBackground(g)))
    PenDrawing::FillRect(p, 0, 0, width(), height(), BackgroundColor);
  // Later tabs cover earlier ones where they overlap.
  for (const ItemPtr& t : std::vector<ItemPtr>(TabList)) t->Paint(&p);
  // Walking a copy keeps the loop valid and the items alive if painting one of them changes the
  // list.
  for (const ItemPtr& s : std::vector<ItemPtr>(SysTabList)) s->Paint(&p);
  ItemPtr active = CrTab();
  if (active && !active->Visible) active = nullptr;  // being dragged
  if (std::shared_ptr<MivoTabSepBar> sepBar = SepBar) sepBar->Paint(g, {0, height() - 3, width(), 3}, active);
}

int64_t MivoTabBar::TabIndexAtPoint(int64_t x, bool forInsert) const {
  if (TabList.empty()) return -1;
  const int64_t d = DefaultTabWidth;
  // While the selected tab is itself being dragged, its neighbour gets no special insert zone.
  const bool dragged = DraggingTabItem && DraggingTabItem == CrTab();
  // Going down the loop, e is the right end of the stretch still to be tested: first the end of
  // the last tab, then the left edge of the tab just passed.
  int64_t e = TabList.back()->Left + TabList.back()->Width;
  // From the top-most painted tab down.
  for (int64_t i = TabCount() - 1; i >= 0; --i) {
    const MivoTabItem& t = *TabList[static_cast<size_t>(i)];
    // The tab after the selected one is tested by the default width back from e, not by its own
    // Left. With e = 300 and d = 100, x from 200 to 300 gives its index.
    if (forInsert && !dragged && i >= 1 && i == SelectedIndex + 1) {
      // Dropping over the right part of the selected tab inserts after it.
      if (e - d <= x && x <= e) return i;
      e -= d;
    } else {
      // Both edges count as inside, so a point on an edge shared by two tabs goes to the later
      // one, which is tested first.
      if (t.Left <= x && x <= t.Left + t.Width) return i;
      e = t.Left;
    }
  }
  return -1;
}

int64_t MivoTabBar::IndexOf(const MivoTabItem* item) const {
  for (size_t i = 0; i < TabList.size(); ++i)
    if (TabList[i].get() == item) return static_cast<int64_t>(i);
  return -1;
}

MivoTabBar::ItemPtr MivoTabBar::TabAtPoint(int64_t x) const {
  // Tabs win over system items where the two overlap.
  const int64_t index = TabIndexAtPoint(x, false);
  if (index >= 0) return GetAt(index);
  const int64_t sysIndex = SysTabIndexAtPoint(x);
  if (sysIndex >= 0) return SysTabList[static_cast<size_t>(sysIndex)];
  return nullptr;
}

int64_t MivoTabBar::SysTabIndexAtPoint(int64_t x) const {
  for (size_t i = 0; i < SysTabList.size(); ++i) {
    const MivoTabItem& s = *SysTabList[i];
    if (s.Visible && s.Left <= x && x <= s.Left + s.Width) return static_cast<int64_t>(i);
  }
  return -1;
}

Coordinates::sPoint MivoTabBar::toLocal(const MivoTabItem& item, int64_t x, int64_t y) const {
  // Measured from the target Left, as in the hit tests, so a press during a slide is judged by
  // where the item will stand. Items start at the top of the bar, so y stays as it is.
  return {x - item.Left, y};
}

void MivoTabBar::TabReorder(int64_t fromIndex, int64_t toIndex) {
  if (fromIndex == toIndex || !GetAt(fromIndex) || !GetAt(toIndex)) return;
  ItemPtr item = GetAt(fromIndex);
  TabList.erase(TabList.begin() + fromIndex);
  // toIndex counts in the list without the item, which makes it the item's final index: moving 0
  // to 2 in A B C D gives B C A D.
  TabList.insert(TabList.begin() + toIndex, item);
  if (fromIndex == SelectedIndex) {
    SelectedIndex = toIndex;
  } else if (fromIndex < SelectedIndex && SelectedIndex <= toIndex) {
    // With B selected at 1, moving A from 0 to 2 shifts B to 0.
    --SelectedIndex;
  } else if (toIndex <= SelectedIndex && SelectedIndex < fromIndex) {
    // With B selected at 1, moving D from 3 to 1 gives A D B C and shifts B to 2.
    ++SelectedIndex;
  }
  if (Events.TabReordered) Events.TabReordered(item, fromIndex, toIndex);
}

void MivoTabBar::TabTearoff(int64_t index, MivoTabBar* toBar, int64_t toIndex) {
  ItemPtr item = GetAt(index);
  if (toBar == this || !item) return;
  // toIndex may equal the target's tab count, which means after its last tab. Without a target bar
  // it is passed on unchecked.
  if (toBar && (toIndex < 0 || toIndex > toBar->TabCount())) return;
  // Neither bar's list is touched here; moving the tab is left to the handler.
  if (Events.TabTearoff) Events.TabTearoff(item, index, toBar, toIndex);
}

bool MivoTabBar::IsEventImplemented(const QString& name) const {
  const std::pair<const char*, bool> events[] = {
      {"TabAdded", bool(Events.TabAdded)},         {"TabChanged", bool(Events.TabChanged)},
      {"TabRemoved", bool(Events.TabRemoved)},     {"PaintBackground", bool(Events.PaintBackground)},
      {"TabRemoving", bool(Events.TabRemoving)},   {"Open", bool(Events.Open)},
      {"DropObject", bool(Events.DropObject)},     {"TabReordered", bool(Events.TabReordered)},
      {"TabTearoff", bool(Events.TabTearoff)},     {"TabDragStarted", bool(Events.TabDragStarted)},
  };
  for (const auto& [event, handled] : events)
    if (name.compare(QLatin1String(event), Qt::CaseInsensitive) == 0) return handled;
  return false;
}

const CallbackTarget::MethodTable& MivoTabBar::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("Invalidate"), 1, [](CallbackTarget& t, const VariantArray& args) -> Variant {
         BooleanArg(args[0]);  // whether to erase first: a widget repaint always does
         Self<MivoTabBar>(t).update();
         return {};
       }},
  };
  return table;
}

void MivoTabBar::RegistInstance(MivoTabBar* bar) {
  std::vector<QPointer<MivoTabBar>>& instances = Instances();
  // Emptied slots are swept out here, while UnRegistInstance only clears its slot and leaves the
  // list's length alone.
  std::erase_if(instances, [](const QPointer<MivoTabBar>& slot) { return slot.isNull(); });
  instances.emplace_back(bar);
}

void MivoTabBar::UnRegistInstance(MivoTabBar* bar) {
  for (QPointer<MivoTabBar>& slot : Instances()) {
    if (slot.data() == bar) {
      slot.clear();
      return;
    }
  }
}

std::vector<MivoTabBar*> MivoTabBar::GetInstances(const QString& group) {
  std::vector<MivoTabBar*> bars;
  for (const QPointer<MivoTabBar>& slot : Instances())
    if (slot && slot->TabGroup.compare(group, Qt::CaseInsensitive) == 0) bars.push_back(slot.data());
  return bars;
}

// ---- Mouse

void MivoTabBar::mousePressEvent(QMouseEvent* event) {
  // Only the primary button presses, drags and selects tabs; the dragging window follows that
  // button too.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint p = event->position().toPoint();
  // A press on the empty part of the bar is not accepted, so Qt offers it to the parent widget.
  event->setAccepted(MouseDown(p.x(), p.y()));
}

void MivoTabBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->buttons().testFlag(Qt::LeftButton)) {
    MouseDrag(p.x(), p.y());
  } else {
    MouseMove(p.x(), p.y());
  }
}

void MivoTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint p = event->position().toPoint();
  MouseUp(p.x(), p.y());
}

void MivoTabBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  MouseExit();
}

bool MivoTabBar::MouseDown(int64_t x, int64_t y) {
  const ItemPtr item = TabAtPoint(x);
  if (!item) return false;
  const Coordinates::sPoint local = toLocal(*item, x, y);
  const bool taken = item->MouseDown(local.x, local.y);
  // An item that takes the press also gets the release, and no drag starts. Otherwise the press
  // stays open: a release selects the tab, and a long enough move turns it into a drag.
  DragMode = taken ? TakenByItem : ClickOrDrag;
  DraggingTabItem = item;
  DragPoint.emplace(x, y);
  return true;
}

void MivoTabBar::MouseDrag(int64_t x, int64_t y) {
  if (DragMode != ClickOrDrag || !DraggingTabItem || !DragPoint || !DragPoint->IsDrag(x, y)) return;
  // Set before the handler runs, so a further move arriving meanwhile fails the ClickOrDrag test
  // above and cannot start a second drag.
  DragMode = TabDrag;
  const ItemPtr item = DraggingTabItem;
  if (Events.TabDragStarted) Events.TabDragStarted(item);
  item->Visible = false;
  update();
  // The window closes and deletes itself after the release; the bar keeps no reference to it.
  auto* dragging = new MivoTabDragging();
  dragging->StartDrag(item);
}

void MivoTabBar::MouseUp(int64_t x, int64_t y) {
  const ItemPtr item = DraggingTabItem;
  if (item) {
    switch (DragMode) {
      case TakenByItem: {
        const Coordinates::sPoint local = toLocal(*item, x, y);
        item->MouseUp(local.x, local.y);
        break;
      }
      case ClickOrDrag: {
        // Looked up at release because the tabs may have changed since the press. The add-tab item
        // is not in TabList, gives -1 and selects nothing.
        const int64_t index = IndexOf(item.get());
        if (index >= 0) ChangeTab(index);
        break;
      }
      case TabDrag:
        item->Visible = true;
        break;
      default:
        break;
    }
  }
  // Cleared whatever the mode was, so the next move without a new press starts no drag.
  DraggingTabItem = nullptr;
  DragMode = NoPress;
  DragPoint.reset();
  update();
}

void MivoTabBar::MouseMove(int64_t x, int64_t y) {
  const int64_t index = TabIndexAtPoint(x, false);
  // Moving about outside the tabs changes nothing, so it costs no repaint.
  if (index < 0 && index == LastFocusIndex) return;
  if (index != LastFocusIndex) {
    if (const ItemPtr last = GetAt(LastFocusIndex)) {
      const Coordinates::sPoint local = toLocal(*last, x, y);
      last->MouseExit(local.x, local.y);
    }
    if (const ItemPtr now = GetAt(index)) {
      const Coordinates::sPoint local = toLocal(*now, x, y);
      now->MouseEnter(local.x, local.y);
    }
  }
  // Looked up again, since the exit and enter calls may have changed the list. Unlike those two,
  // the move is passed on even when the hovered tab stays the same.
  if (const ItemPtr now = GetAt(index)) {
    const Coordinates::sPoint local = toLocal(*now, x, y);
    now->MouseMove(local.x, local.y);
  }
  LastFocusIndex = index;
  update();
}

void MivoTabBar::MouseExit() {
  // The tab last hovered would otherwise keep its close box highlighted.
  if (const ItemPtr last = GetAt(LastFocusIndex)) {
    // The leave event carries no position here, so the pointer is asked for its own.
    const QPoint p = mapFromGlobal(InputState::Current()->PointerPos());
    const Coordinates::sPoint local = toLocal(*last, p.x(), p.y());
    last->MouseExit(local.x, local.y);
  }
  LastFocusIndex = -1;
  update();
}

// ---- Foreign drags

void MivoTabBar::dragEnterEvent(QDragEnterEvent* event) {
  // The content test comes first, and a bar without an AcceptsDrag function refuses every foreign
  // drag.
  if (!AcceptsDrag || !AcceptsDrag(event->mimeData()) ||
      !DropChoice::Answer(*event, DropChoice::ForItems(event->possibleActions()))) {
    event->ignore();
    return;
  }
  dragPos_ = event->position().toPoint();
  DragEnter();
}

void MivoTabBar::dragMoveEvent(QDragMoveEvent* event) {
  DropChoice::Answer(*event, DropChoice::ForItems(event->possibleActions()));
  const QPoint p = event->position().toPoint();
  DragOver(p.x(), p.y());
}

void MivoTabBar::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  DragExit();
}

void MivoTabBar::dropEvent(QDropEvent* event) {
  // The drag is over once dropped; Qt sends no leave after a drop.
  DragExit();
  // The drop brings the dragged items in: a move or a copy, of what the source allows.
  const Qt::DropAction action = DropChoice::ForItems(event->possibleActions());
  if (action != Qt::IgnoreAction && DropObject(event->mimeData(), event->position().toPoint().x(), action))
    DropChoice::Answer(*event, action);
  else
    event->ignore();
}

void MivoTabBar::DragEnter() {
  // Zero stands for no foreign drag over the bar; DragOver and DragWaitAction both test for it.
  DragEnterTime = static_cast<double>(Clock::Microseconds());
  dragWait_.start();
}

void MivoTabBar::DragOver(int64_t x, int64_t y) {
  // Kept for DragWaitAction, which repeats this check at the last known place while the pointer
  // rests.
  dragPos_ = QPoint(static_cast<int>(x), static_cast<int>(y));
  // The half second counts from entering the bar, not from reaching a tab.
  if (DragEnterTime <= 0 || static_cast<double>(Clock::Microseconds()) - DragEnterTime <= kDragSwitchDelayMicros) return;
  const int64_t index = TabIndexAtPoint(x, false);
  // The entry time is not renewed, so after the first half second each further tab the pointer
  // reaches is selected without a wait.
  if (index >= 0 && index != SelectedIndex) ChangeTab(index);
}

void MivoTabBar::DragWaitAction() {
  if (DragEnterTime <= 0) {
    dragWait_.stop();
    return;
  }
  DragOver(dragPos_.x(), dragPos_.y());
}

void MivoTabBar::DragExit() {
  DragEnterTime = 0;
  dragWait_.stop();
}

bool MivoTabBar::DropObject(const QMimeData* data, int64_t x, Qt::DropAction action) {
  const int64_t index = TabIndexAtPoint(x, false);
  if (index < 0) return false;  // the add-tab item or the empty part of the bar
  // A drop does not wait for the half second: its tab is selected first, so the DropObject handler
  // finds it as the current one.
  if (index != SelectedIndex) ChangeTab(index);
  if (Events.DropObject) Events.DropObject(data, index, action);
  return true;
}
