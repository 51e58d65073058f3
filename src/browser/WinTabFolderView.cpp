/*
 * Builds the browser window's widgets by hand and keeps them in line with the viewer's state.
 * Construction makes the content area, then the controls, then connects their handlers. From then
 * on Event_ViewerStatusChanged drives the display: it works out the focus file, sizes the window,
 * places the members and lets the toolbar, tabs, sidebar, panel and file information update in
 * turn. Input runs the other way: the scroll bar and the wheel write FirstIndex in the current
 * entry and ask the viewer to redraw, while keys go straight to the visible panel.
 */
#include "browser/WinTabFolderView.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerItemContext.h"
#include "browser/FolderViewerTabBar.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/FolderWindowMembers.h"
#include "browser/FolderWindowSidebar.h"
#include "browser/FolderWindowStrip.h"
#include "browser/FolderWindowTabs.h"
#include "browser/KeyRepeatFilter.h"
#include "browser/PanelNavigationMath.h"
#include "browser/PanelScrollMath.h"
#include "browser/SideFilePreview.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Math.h"
#include "core/StringUtil.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelFolderListbox.h"
#include "panels/OrvelSingleViewPanel.h"
#include "panels/PanelKeys.h"
#include "panels/SidePreviewIF.h"
#include "themes/OrvelStyle.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoImgEditor.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"
#include "widgets/MonoColorButton.h"
#include "widgets/SmoothSlider.h"
#include "widgets/WindowOrder.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace {

// These sizes are for the content area alone; ResizeContent adds the menu bar's height to get the
// window's.
constexpr int kCreatedWidth = 573;
constexpr int kCreatedHeight = 470;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 300;
constexpr int kInitCheckMs = 2000;

// One runner serves all windows, and it is made on first use. While it is empty, RunContextMenu
// falls back to the menu's own exec.
WinTabFolderView::MenuRunner& Runner() {
  static WinTabFolderView::MenuRunner runner;
  return runner;
}

// SetControlRect both compares with and writes this int rectangle, so a member already in place
// compares equal on the next pass.
QRect ToQRect(const Coordinates::sRect& r) {
  return QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
}

}  // namespace

using FolderWindowMembers::Made;
using FolderWindowMembers::Present;

// The parts receive a window that has no content area or widgets yet. Their widgets are made in
// CreateControls and their handlers connected in AttachHandlers, so their constructors cannot rely
// on any member widget.
WinTabFolderView::WinTabFolderView(QWidget* parent)
    : ViewerBaseWindow(parent),
      tabs_(std::make_unique<FolderWindowTabs>(*this)),
      sidebar_(std::make_unique<FolderWindowSidebar>(*this)),
      strip_(std::make_unique<FolderWindowStrip>(*this)) {
  // Must exist before CreateControls, which dereferences it for the sidebar and the strip.
  anchors_ = new ControlAnchors(this);
  // Layout: the window settings.
  setWindowTitle(MC::Orvel());
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("Content"));
  // The members' anchors start from the size they were designed in.
  content_->resize(kCreatedWidth, kCreatedHeight);
  content_->setMinimumSize(kMinWidth, kMinHeight);
  content_->setMaximumSize(FolderWindowMembers::kMaxSize, FolderWindowMembers::kMaxSize);
  content_->setAutoFillBackground(true);
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  content_->setPalette(palette);
  setCentralWidget(content_);
  // Filled before ResizeContent runs below, since that call measures the bar to find the window's
  // height.
  MenuModel::Shared().FillMenuBar(menuBar());
  // The information window describes this window and floats over it.
  WindowOrder::SetFloatedOver(this);
  // The controls come first because AttachHandlers connects to the widgets made here.
  CreateControls();
  AttachHandlers();
  ResizeContent(kCreatedWidth, kCreatedHeight);
  // No visible member starts with the keyboard focus.
  content_->setFocusPolicy(Qt::StrongFocus);
  // Shown by its viewer's first status update (ViewerBaseWindow::ViewerStatusChanged), once the
  // state has given it its size and place: shown here, the window manager would place it at the
  // size it is made with, and the state's larger size would then push it over the screen's edge.
  content_->setFocus();
  // Started last, so the two seconds begin once the window is fully built. The timer fires a
  // single time.
  initChecker_->start();
}

// Defined here, where the three parts are complete types; the header merely declares them, and
// unique_ptr needs the full type to delete them.
WinTabFolderView::~WinTabFolderView() = default;

// The order of creation matters: Qt stacks later siblings above earlier ones and builds the
// default tab order from it. The rectangles given here are starting values that the status pass
// replaces.
void WinTabFolderView::CreateControls() {
  QWidget* w = content_;
  panelM_ = Made(new OrvelFileViewPanel(w), "MPanelM", QRect(154, 78, 1024, 768), false);
  tabs_->Create(w);
  initChecker_ = new QTimer(this);
  initChecker_->setObjectName(QStringLiteral("TimerContInitChecker"));
  initChecker_->setSingleShot(true);
  initChecker_->setInterval(kInitCheckMs);
  sidebar_->Create(w, *anchors_);
  panelS_ = Made(new OrvelSingleViewPanel(w), "MPanelS", QRect(0, 492, 192, 273), false);
  panelS_->EnableModeZoom = true;
  panelS_->EnableModeScroll = true;
  panelS_->EnableModeSelect = true;
  panelS_->SetShowGuideAlways(false);
  panelS_->SetGuideX(-1);
  panelS_->SetGuideY(-1);
  panelS_->GuideColor = QColor(221, 221, 221);
  panelS_->BackgroundColor = QColor(128, 128, 128);
  panelS_->setFocusPolicy(Qt::StrongFocus);
  // The bar starts flush with the right and bottom edges of the created content area: 557 + 16 =
  // 573 wide and 78 + 392 = 470 high. Changing the created size means changing this rectangle too.
  scrollY_ = Made(new QScrollBar(Qt::Vertical, w), "MScrollY", QRect(557, 78, 16, 392), false);
  // Placeholder range and value until MUpdatePanel computes real ones. They are set before
  // valueChanged is connected, so they do not reach the scroll handler.
  scrollY_->setRange(0, 100);
  scrollY_->setValue(0);
  scrollY_->setSingleStep(1);
  scrollY_->setPageStep(20);
  // With tracking on, valueChanged arrives while the handle is being dragged, so the view follows
  // the drag instead of waiting for the release.
  scrollY_->setTracking(true);
  strip_->Create(w, *anchors_);
  anchors_->Anchor(strip_->MToolbar(), ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right);
}

void WinTabFolderView::AttachHandlers() {
  // The members' Open handlers.
  strip_->AttachHandlers();
  QObject::connect(scrollY_, &QScrollBar::valueChanged, this, [this](int value) { MScrollY_ValueChanged(value); });
  // Assigned before Event_Open is called below, so the handler is in place by then.
  panelM_->Open = [this] { MPanelM_Open(); };
  tabs_->AttachHandlers();
  sidebar_->AttachHandlers();
  panelM_->Event_Open();
  // The filter lets this window see the grid's context menu event before the grid does.
  panelM_->installEventFilter(this);

  QObject::connect(initChecker_, &QTimer::timeout, this, [this] { TimerContInitChecker_Action(); });
  AddMenuHandlers();
}

// The accessor's own name goes to Present as text beside the pointer. The fields are QPointers,
// which Qt sets to null when the widget is deleted, so a deleted widget shows up as null rather
// than as a dangling pointer.
#define ORVEL_MEMBER(Type, Name, field) \
  Type* WinTabFolderView::Name() const { return Present(field, #Name); }
ORVEL_MEMBER(OrvelFileViewPanel, MPanelM, panelM_)
ORVEL_MEMBER(QTimer, TimerContInitChecker, initChecker_)
ORVEL_MEMBER(OrvelSingleViewPanel, MPanelS, panelS_)
ORVEL_MEMBER(QScrollBar, MScrollY, scrollY_)
ORVEL_MEMBER(QWidget, Content, content_)
#undef ORVEL_MEMBER

FolderViewerTabBar* WinTabFolderView::MTabbar() const { return tabs_->Bar(); }
QWidget* WinTabFolderView::MSidebar() const { return sidebar_->Sidebar(); }
SideFilePreview* WinTabFolderView::MPreviewM() const { return sidebar_->PreviewM(); }
FolderViewerSep* WinTabFolderView::MSidebarSepV() const { return sidebar_->SidebarSepV(); }
FolderViewerDirTree* WinTabFolderView::MDirList() const { return sidebar_->DirList(); }
OrvelFolderListbox* WinTabFolderView::MPreviewS() const { return sidebar_->PreviewS(); }
FolderViewerSep* WinTabFolderView::MSideSep() const { return sidebar_->SideSep(); }
FolderViewerToolBar* WinTabFolderView::MToolbar() const { return strip_->MToolbar(); }
QLabel* WinTabFolderView::StaticText1() const { return strip_->StaticText1(); }
QLabel* WinTabFolderView::StaticText21() const { return strip_->StaticText21(); }
QLabel* WinTabFolderView::STSize1() const { return strip_->STSize1(); }
QLabel* WinTabFolderView::STSize() const { return strip_->STSize(); }
QWidget* WinTabFolderView::TFSearch() const { return strip_->TFSearch(); }
SmoothSlider* WinTabFolderView::MIconSize() const { return strip_->MIconSize(); }
QLabel* WinTabFolderView::StaticText3() const { return strip_->StaticText3(); }
MonoColorButton* WinTabFolderView::MBtnBack() const { return strip_->MBtnBack(); }
MonoColorButton* WinTabFolderView::MBtnPrev() const { return strip_->MBtnPrev(); }
MonoColorButton* WinTabFolderView::MBtnModeM() const { return strip_->MBtnModeM(); }
MonoColorButton* WinTabFolderView::MBtnModeS() const { return strip_->MBtnModeS(); }

bool WinTabFolderView::SetControlRect(QWidget* control, const Coordinates::sRect& rect) {
  if (!control) return false;
  if (rect.w < 1 || rect.h < 1) {
    // isHidden tells whether the control itself was hidden. isVisible would also be false while
    // the window is not shown yet, which is the case during the first status pass.
    const bool wasVisible = !control->isHidden();
    control->hide();
    return wasVisible;
  }
  // Read before show(), which clears the hidden state and would lose the fact that the control has
  // just appeared.
  bool changed = control->isHidden();
  control->show();
  const QRect target = ToQRect(rect);
  if (control->pos() != target.topLeft()) {
    control->move(target.topLeft());
    changed = true;
  }
  if (control->size() != target.size()) {
    control->resize(target.size());
    changed = true;
  }
  return changed;
}

// Passing a status has a side effect: it switches the panels. Passing null is a plain query, which
// the event hooks use. The result is null when the wanted panel has been deleted.
QWidget* WinTabFolderView::GetMainPanel(const std::shared_ptr<ViewerStatus>& status) {
  QWidget* single = panelS_;
  QWidget* grid = panelM_;
  // Without a status the single-picture panel wins if it is not hidden; otherwise the grid is
  // returned, even if it is hidden too.
  if (!status) return single && !single->isHidden() ? single : grid;
  QWidget* shown = status->SingleView ? single : grid;
  QWidget* hidden = status->SingleView ? grid : single;
  // Hidden before the other is shown, so the two panels are not up together.
  if (hidden) hidden->hide();
  if (shown) shown->show();
  return shown;
}

// QWidget and OrvelPanelBaseIF are separate bases of a panel, so a dynamic_cast is needed to cross
// between them. It gives null when there is no panel.
OrvelPanelBaseIF* WinTabFolderView::MainPanelIF() { return dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(nullptr)); }

SidePreviewIF* WinTabFolderView::GetPreview(const std::shared_ptr<ViewerStatus>& status) { return sidebar_->GetPreview(status); }

// The viewer goes to both panels, whichever is visible, so a later switch of mode needs no further
// setup. The white background from construction then gives way to the style's fill colour.
void WinTabFolderView::Event_ViewerOpen(const std::shared_ptr<ViewerInterface>& viewer) {
  panelS_->SetViewerSelfInterface(viewer);
  panelM_->SetViewerSelfInterface(viewer);
  strip_->MToolbar()->SetInterface(viewer);
  ShowMember();
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window,
                   OrvelStyle::StyleForPackage(QStringLiteral("app.folderView.panel"))->PropColor(QStringLiteral("fillColor")));
  content_->setPalette(palette);
}

void WinTabFolderView::ShowMember() {
  for (QWidget* member : {static_cast<QWidget*>(strip_->MToolbar()), static_cast<QWidget*>(tabs_->Bar()),
                          sidebar_->Sidebar(), static_cast<QWidget*>(scrollY_.data())})
    member->show();
}

void WinTabFolderView::Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) {
  try {
    // The null checks throw inside the try block, so an incomplete state ends as a log row before
    // any selection or widget is touched.
    if (!status) throw NilObjectException(QStringLiteral("ViewerWindowStatus"));
    const std::shared_ptr<ViewerStatus> current = status->GetStatus();
    if (!current) throw NilObjectException(QStringLiteral("ViewerStatus"));
    const std::shared_ptr<OrvelFolder> folder = current->Folder;
    if (!folder) throw NilObjectException(QStringLiteral("ViewerStatus.Folder"));
    // The focus file is taken from the selection before single view moves it to the picture
    // shown, so the sidebar and the file information still see the item the user chose.
    const std::shared_ptr<OFList> selection = folder->Selection();
    // Must be read before SelectNone below, as the fallback in the focus lookup depends on knowing
    // what was focused earlier.
    const int64_t focusedNum = folder->GetFocusedNum();
    if (current->SingleView) {
      folder->SelectNone();
      const int64_t count = folder->Count();
      // FirstIndex counts from 0 and items from 1: in a folder of ten, FirstIndex 4 selects item
      // 5. An empty folder is left with nothing selected, because 1 to 0 would be no valid range.
      if (count > 0) folder->SetSelect(Math::BetweenInt(current->FirstIndex + 1, 1, count), true);
    }
    // Item numbers start at 1, so a lower one means no focus. Then the last file of the selection
    // stands in: with three selected, the one at index 2. If that fails as well, focus stays null
    // and MUpdateFInfo uses the folder.
    std::shared_ptr<OrvelFile> focus = focusedNum >= 1 ? folder->GetContentsAtNum(focusedNum) : nullptr;
    if (!focus && selection && selection->Count() > 0) focus = selection->GetFileAtIndex(selection->Count() - 1);

    // The window is sized first, because resizing the content area makes the anchors move members;
    // the exact rectangles set in the next step then have the last word. Placing the members must
    // in turn precede MUpdatePanel, whose row arithmetic uses the panel's column and row counts at
    // its new size.
    MBeforeUpdateWindow(status, current);
    const MemberChanges changes = MBeforeUpdateMemberPos(status, current);
    strip_->MUpdateToolbar(status->StatusTable()->CrStack(), current, changes.toolbar);
    tabs_->MUpdateTab(status, changes.tabbar);
    sidebar_->MUpdateSidebar(status, changes.sidebar, focus);
    MUpdatePanel(current, changes.panel);
    MUpdateFInfo(current, focus);
    // Neither panel offers a picture yet, so this clears the entry's and the tab's thumbnail.
    auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
    current->SetThumbnail(panel ? panel->GetPreview() : QImage());
    if (const MivoTabBar::ItemPtr tab = tabs_->Bar()->CrTab()) tab->Thumbnail = current->GetThumbnail();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("WinTabFolderView"), e);
  }
}

Coordinates::sRange WinTabFolderView::Event_RequestViewRange() {
  OrvelPanelBaseIF* panel = MainPanelIF();
  return panel ? panel->ViewRange() : Coordinates::sRange{0, 0};
}

Coordinates::sSize WinTabFolderView::Event_RequestViewCount() {
  OrvelPanelBaseIF* panel = MainPanelIF();
  return panel ? Coordinates::sSize{panel->GetXCount(), panel->GetYCount()} : Coordinates::sSize{0, 0};
}

// Null unless the visible panel is itself a MivoImgEditor, so callers must check the result.
MivoImgEditor* WinTabFolderView::Event_RequestViewEditor() { return dynamic_cast<MivoImgEditor*>(GetMainPanel(nullptr)); }

// Ignored while the grid is not the visible panel, since item numbers refer to the grid's cells.
void WinTabFolderView::Event_RequestPanelRedraw(int64_t n) {
  if (panelM_ && GetMainPanel(nullptr) == panelM_) panelM_->RequestRedrawAtNum(n);
}

void WinTabFolderView::Event_ViewerRedrawReqired(const std::shared_ptr<ViewerWindowStatus>&) {
  if (OrvelPanelBaseIF* panel = MainPanelIF()) panel->Redraw();
  // The previews of the redrawn page are due now, not after the updater's usual wait.
  if (ViewerContentsUpdater* updater = Updater()) updater->Restart();
}

void WinTabFolderView::MBeforeUpdateWindow(const std::shared_ptr<ViewerWindowStatus>& status,
                                           const std::shared_ptr<ViewerStatus>& current) {
  const std::shared_ptr<ItemStatusStack> stack = status->StatusTable()->CrStack();
  // Without a status stack the title comes from the entry's display name. OneLine is applied in
  // both cases, as a title bar has a single line.
  const QString title = StringUtil::OneLine(stack ? stack->Name(-1) : current->GetDisplayName());
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
  // Compared exactly: "Photos" and "photos" are two folders, and the title names the one shown.
  if (windowTitle() != title) setWindowTitle(title);

  // The represented folder follows the folder shown; the panel takes the new folder only later
  // in the pass, so this sees the folder shown before it.
  const std::shared_ptr<OrvelFolder> folder = current->Folder;
  if (panel && panel->CrFolder() != folder && folder && folder->Exists()) {
    const QString path = QFile::decodeName(folder->FolderItem().c_str());
    // This inner try keeps a failure local: it is logged and the window still gets its place and
    // size below. Without it the exception would end the whole status pass.
    try {
      setWindowFilePath(path);
    } catch (const std::exception& e) {
      ErrMng::LogError(QStringLiteral("ViewerBaseWindow"), QStringLiteral("Fail to NSWindow.setRepresentedURL : f=") +
                                                               path + QStringLiteral(": ") + ErrMng::ExceptionText(e));
    }
  }

  // The state keeps the content area's place (the base records geometry(), not the frame's);
  // a negative left or top leaves that coordinate to the system.
  const Coordinates::sRect frame = status->GetContainerRect();
  const QRect client = geometry();
  // Each coordinate is decided on its own: with a frame at (-1, 40) and the window at (200, 100),
  // the place becomes (200, 40).
  const QPoint place(frame.x >= 0 ? static_cast<int>(frame.x) : client.x(), frame.y >= 0 ? static_cast<int>(frame.y) : client.y());
  // Moves the window without changing its size; the size is settled next, from the content area.
  if (client.topLeft() != place) WindowOrder::SetPlace(this, QRect(place, client.size()));
  // The frame's width and height describe the content area, so they are compared with content_ and
  // not with the window, which is higher by the menu bar.
  if (content_->size() != QSize(static_cast<int>(frame.w), static_cast<int>(frame.h)))
    ResizeContent(static_cast<int>(frame.w), static_cast<int>(frame.h));
}

WinTabFolderView::MemberChanges WinTabFolderView::MBeforeUpdateMemberPos(const std::shared_ptr<ViewerWindowStatus>& status,
                                                                         const std::shared_ptr<ViewerStatus>& current) {
  MemberChanges changes;
  changes.toolbar = SetControlRect(strip_->MToolbar(), status->GetToolbarRect());
  changes.tabbar = SetControlRect(tabs_->Bar(), status->GetTabbarRect());
  changes.sidebar = SetControlRect(sidebar_->Sidebar(), status->GetSidebarRect());
  changes.panel = SetControlRect(GetMainPanel(current), status->GetPanelRect());
  // The result is dropped because no later step depends on whether the bar moved; MUpdatePanel
  // compares the bar's values itself.
  SetControlRect(scrollY_, status->GetScrollYRect());
  return changes;
}

// The order is icon size, scroll position, folder, first item, sort, then one redraw for
// everything that changed.
void WinTabFolderView::MUpdatePanel(const std::shared_ptr<ViewerStatus>& current, bool panelChanged) {
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
  if (!panel) throw NilObjectException(QStringLiteral("WinTabFolderView.MainPanel"));
  const std::shared_ptr<OrvelFolder> folder = current->Folder;
  bool changed = panelChanged;
  bool folderChanged = false;
  // Applied before the arithmetic below, which reads the panel's column and row counts, and these
  // depend on the icon size.
  if (panel->GetImgSize() != current->IconSize) {
    panel->ChangeSize(current->IconSize);
    changed = true;
  }
  // A missing folder counts as zero items.
  const PanelScrollMath math(panel->GetXCount(), panel->GetYCount(), folder ? folder->Count() : 0, current->FirstIndex);
  QScrollBar* bar = MScrollY();
  const int row = static_cast<int>(math.Row());
  const int maximum = static_cast<int>(math.Maximum());
  if (bar->maximum() != maximum || bar->value() != row) {
    // Whichever goes first keeps the value inside the range while both change.
    if (row < bar->maximum()) {
      // Going from value 90 of 100 to row 5 of 20, lowering the maximum first would clamp the
      // value to 20 and send that false position to the scroll handler. Setting 5 first avoids it.
      bar->setValue(row);
      bar->setMaximum(maximum);
    } else {
      // Going from a maximum of 20 to row 60 of 100, the value would be clamped to 20 if it were
      // set before the range had grown.
      bar->setMaximum(maximum);
      bar->setValue(row);
    }
  }
  if (bar->value() != row) bar->setValue(row);
  if (bar->pageStep() != math.PageStep()) bar->setPageStep(static_cast<int>(math.PageStep()));
  // A maximum of 0 means there is nothing to scroll, and the bar is then disabled.
  if (bar->isEnabled() != (bar->maximum() != 0)) bar->setEnabled(bar->maximum() != 0);

  if (panel->CrFolder() != folder) {
    // The folder goes in before the first item, so that the item number is applied to the new
    // folder and not to the one being left.
    panel->SetFolder(folder);
    folderChanged = true;
  }
  if (panel->FirstNum() != math.FirstNum()) {
    panel->SetFirstNum(math.FirstNum());
    changed = true;
  }
  // The sort changes the folder object itself, which other views of it see too. A key or order
  // of 0 in the entry means the folder's own: the folder's sort turns its own 0 into a real key,
  // so comparing that 0 with it would sort again on every pass.
  const std::shared_ptr<OrvelFolder> shown = panel->CrFolder();
  const bool keyDiffers = current->SortKey != OrvelFolder::kSortDefault && shown->SortKey() != current->SortKey;
  const bool orderDiffers = current->SortOrder != OrvelFolder::kOrderDefault && shown->SortOrder() != current->SortOrder;
  if (keyDiffers || orderDiffers) {
    // Both values are written even when one alone differs, so a 0 in the entry can reach the
    // folder here. The sort that follows works from the two just set.
    shown->SetSortKey(current->SortKey);
    shown->SetSortOrder(current->SortOrder);
    shown->Sort(0, 0);
    folderChanged = true;
  }
  // A single redraw covers all the changes above. A pass that changed nothing does not repaint the
  // panel.
  if (changed || folderChanged) panel->Redraw();
}

void WinTabFolderView::MUpdateFInfo(const std::shared_ptr<ViewerStatus>& current, const std::shared_ptr<OrvelFile>& focus) {
  // The pointer shares ownership, so the file outlives changes of the folder for as long as
  // FileForInfo may return it. The pass has already checked that the folder is not null.
  infoFile_ = focus ? focus : std::static_pointer_cast<OrvelFile>(current->Folder);
  InfoTargetIF::Offer(this, infoFile_);
}

void WinTabFolderView::TimerContInitChecker_Action() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  // A null folder and one that no longer exists are treated alike; an existing folder ends the
  // check with nothing done.
  if (folder && folder->Exists()) return;
  LogMng::AddToLog(QStringLiteral("WinOrvelViewer"), QStringLiteral("タイムアウト：フォルダが見つかりません。ホームに移動します"));
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder()));
}

void WinTabFolderView::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

bool WinTabFolderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panelM_ && event->type() == QEvent::ContextMenu) {
    RunContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    // Returning true consumes the event, so the grid does not handle the same click again.
    return true;
  }
  return ViewerBaseWindow::eventFilter(watched, event);
}

void WinTabFolderView::RunContextMenu(const QPoint& globalPos) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  // The menu lives on the stack until the function returns, so the chosen action, which may belong
  // to it, is still valid when DoAction runs.
  QMenu menu(this);
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  if (menu.isEmpty()) return;
  // The result is null when the user closes the menu without choosing, and nothing is done then.
  QAction* chosen = Runner() ? Runner()(menu, globalPos) : menu.exec(globalPos);
  if (chosen) FolderViewerItemContext::DoAction(chosen, viewer);
}

int WinTabFolderView::MenuBarHeight(int width) const {
  // menuWidget() returns null when there is no bar, whereas menuBar() would create one as a side
  // effect.
  QWidget* bar = menuWidget();
  if (!bar || bar->isHidden()) return 0;
  // A bar may wrap onto more rows when the window is narrow, so its height is asked for at the
  // actual width, but not below the bar's minimum. A negative answer means that the height does
  // not depend on the width, and the size hint is used.
  const int height = bar->heightForWidth(std::max(width, bar->minimumWidth()));
  return height >= 0 ? height : bar->sizeHint().height();
}

void WinTabFolderView::ResizeContent(int width, int height) {
  // With a bar 24 high, a content area of 573 x 470 gives a window of 573 x 494.
  resize(width, height + MenuBarHeight(width));
}

// ---- Scroll bar, keys and mouse wheel ----

namespace {

// Qt gives wheel angles in eighths of a degree, and a usual mouse notch is 15 degrees: 15 * 8 =
// 120.
constexpr int kWheelNotchUnits = 120;

}  // namespace

std::shared_ptr<ViewerStatus> WinTabFolderView::CurrentEntry() const {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  return viewer && viewer->Status() ? viewer->Status()->GetStatus() : nullptr;
}

void WinTabFolderView::MScrollY_ValueChanged(int value) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return;
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(entry));
  if (!panel) return;
  // A panel too small for one cell counts as one column, as the status pass counts it.
  const int64_t columns = std::max<int64_t>(panel->GetXCount(), 1);
  // Integer division compares rows, so a first item in mid-row is kept: with 4 columns and
  // FirstIndex 9, value 2 returns here because 9 / 4 is 2, while value 3 sets FirstIndex to 12.
  // This also stops the status pass's own writes to the bar from causing another redraw.
  if (value == entry->FirstIndex / columns) return;
  entry->FirstIndex = columns * value;
  VIF()->Redraw();
}

bool WinTabFolderView::Event_KeyDown(const QString& key) {
  KeyRepeatFilter& filter = KeyRepeatFilter::Shared();
  // A swallowed key still counts as handled, so it does not travel on to a parent widget.
  if (filter.Swallows(key)) return true;
  if (auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(nullptr))) panel->PostKeyEvent(key);
  // Told of a key the filter let through even when no panel was there to receive it.
  filter.Passed(key);
  return true;
}

bool WinTabFolderView::Event_MouseWheel(int64_t, int64_t, int64_t, int64_t deltaY) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return true;
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(entry));
  // A movement of less than one whole vertical step, or a purely horizontal one, arrives with
  // deltaY 0 and causes no redraw.
  if (!panel || deltaY == 0) return true;
  const int64_t count = entry->Folder ? entry->Folder->Count() : 0;
  entry->FirstIndex = PanelNavigationMath::WheelFirstIndex(panel->GetXCount(), panel->GetYCount(), count,
                                                           entry->FirstIndex, deltaY, entry->SingleView);
  VIF()->Redraw();
  return true;
}

void WinTabFolderView::MPanelM_Open() { panelM_->AcceptTextDrop(); }

void WinTabFolderView::keyPressEvent(QKeyEvent* event) {
  const QString key = PanelKeys::KeyString(*event);
  // PanelKeys has no spelling for this key, so Qt's usual handling gets it.
  if (key.isEmpty()) {
    ViewerBaseWindow::keyPressEvent(event);
    return;
  }
  event->setAccepted(Event_KeyDown(key));
}

void WinTabFolderView::wheelEvent(QWheelEvent* event) {
  // Wheel down is a positive step. Touchpads report fractions of a notch; the rest waits for
  // the next event instead of being lost.
  wheelRestY_ -= event->angleDelta().y();
  // Division truncates toward zero, so it works alike in both directions. Three events of -50
  // bring the rest to 50, 100 and 150: the third yields one step and leaves 30. A rest of -150
  // gives step -1 and leaves -30.
  const int steps = wheelRestY_ / kWheelNotchUnits;
  wheelRestY_ -= steps * kWheelNotchUnits;
  const QPoint p = event->position().toPoint();
  // The horizontal part is cut to whole notches without keeping a rest, which loses nothing
  // because Event_MouseWheel does not use it.
  Event_MouseWheel(p.x(), p.y(), -event->angleDelta().x() / kWheelNotchUnits, steps);
  event->accept();
}
