#include "browser/WinTabFolderView.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerItemContext.h"
#include "browser/FolderViewerTabBar.h"
#include "browser/FolderViewerTabItem.h"
#include "browser/FolderViewerSep.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/KeyRepeatFilter.h"
#include "browser/PanelNavigationMath.h"
#include "browser/PanelScrollMath.h"
#include "browser/SideFilePreview.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/Math.h"
#include "core/StringUtil.h"
#include "fileops/CopyMoveExecutor.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/PathIdentity.h"
#include "files/OrvelViewersMng.h"
#include "messages/MC.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelFolderListbox.h"
#include "panels/OrvelSingleViewPanel.h"
#include "panels/PanelKeys.h"
#include "panels/SidePreviewIF.h"
#include "themes/OrvelStyle.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/AppResources.h"
#include "widgets/DragableCanvas.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoFolderTreeListItem.h"
#include "widgets/MivoImgEditor.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MivoTabItem.h"
#include "widgets/MonoColorButton.h"
#include "widgets/SmoothSlider.h"
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int kCreatedWidth = 573;
constexpr int kCreatedHeight = 470;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 300;
constexpr int kMaxSize = 32000;
constexpr int kInitCheckMs = 2000;

WinTabFolderView::MenuRunner& Runner() {
  static WinTabFolderView::MenuRunner runner;
  return runner;
}

template <typename T>
T* Present(const QPointer<T>& member, const char* name) {
  if (!member) throw NilObjectException(QStringLiteral("WinTabFolderView.") + QLatin1String(name));
  return member.data();
}

template <typename T>
T* Made(T* widget, const char* name, const QRect& rect, bool visible) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(rect);
  if (!visible) widget->hide();
  return widget;
}

// A caption of the toolbar: the application font at 10 pixels, black, one line.
QLabel* Caption(QWidget* parent, const char* name, const QRect& rect, const QString& text, Qt::Alignment align) {
  auto* label = Made(new QLabel(text, parent), name, rect, true);
  label->setTextFormat(Qt::PlainText);  // never markup, whatever text comes here later
  QFont font = QApplication::font();
  font.setPixelSize(10);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->setAlignment(align | Qt::AlignTop);
  label->setWordWrap(false);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

MonoColorButton* ToolButton(QWidget* parent, const char* name, const QRect& rect, const QImage& icon) {
  auto* button = Made(new MonoColorButton(parent), name, rect, true);
  button->SetEnabled(true);
  button->SetChecked(false);
  button->SetMainColor(Qt::black);
  button->SetIcon(icon);
  return button;
}

FolderViewerSep* Separator(QWidget* parent, const char* name, const QRect& rect) {
  auto* sep = Made(new FolderViewerSep(parent), name, rect, true);
  sep->DragMinX = 0;
  sep->DragMinY = 0;
  sep->DragMaxX = kMaxSize;
  sep->DragMaxY = kMaxSize;
  sep->IsLockX = false;
  sep->IsLockY = false;
  sep->ShouldMoveWindow = false;
  sep->setFocusPolicy(Qt::NoFocus);
  return sep;
}

QRect ToQRect(const Coordinates::sRect& r) {
  return QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
}

}  // namespace

WinTabFolderView::WinTabFolderView(QWidget* parent) : ViewerBaseWindow(parent) {
  anchors_ = new ControlAnchors(this);
  // Layout: the window settings.
  setWindowTitle(MC::Orvel());
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("Content"));
  // The members' anchors start from the size they were designed in.
  content_->resize(kCreatedWidth, kCreatedHeight);
  content_->setMinimumSize(kMinWidth, kMinHeight);
  content_->setMaximumSize(kMaxSize, kMaxSize);
  content_->setAutoFillBackground(true);
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  content_->setPalette(palette);
  setCentralWidget(content_);
  MenuModel::Shared().FillMenuBar(menuBar());
  CreateControls();
  AttachHandlers();
  ResizeContent(kCreatedWidth, kCreatedHeight);
  // No visible member starts with the keyboard focus.
  content_->setFocusPolicy(Qt::StrongFocus);
  show();
  content_->setFocus();
  initChecker_->start();
}

WinTabFolderView::~WinTabFolderView() = default;

void WinTabFolderView::CreateControls() {
  QWidget* w = content_;
  panelM_ = Made(new OrvelFileViewPanel(w), "MPanelM", QRect(154, 78, 1024, 768), false);
  tabbar_ = Made(new FolderViewerTabBar(w), "MTabbar", QRect(0, 58, 573, 20), false);
  tabbar_->DefaultTabWidth = 120;
  tabbar_->TabGroup.clear();
  tabbar_->BackgroundColor = QColor(238, 238, 238);
  tabbar_->setFocusPolicy(Qt::NoFocus);
  initChecker_ = new QTimer(this);
  initChecker_->setObjectName(QStringLiteral("TimerContInitChecker"));
  initChecker_->setSingleShot(true);
  initChecker_->setInterval(kInitCheckMs);
  sidebar_ = Made(new QWidget(w), "MSidebar", QRect(0, 90, 125, 380), false);
  sidebar_->setFocusPolicy(Qt::NoFocus);
  previewM_ = Made(new SideFilePreview(sidebar_), "MPreviewM", QRect(0, 217, 125, 163), true);
  previewM_->setFocusPolicy(Qt::NoFocus);
  sidebarSepV_ = Separator(sidebar_, "MSidebarSepV", QRect(-1, 193, 127, 10));
  dirList_ = Made(new FolderViewerDirTree(sidebar_), "MDirList", QRect(0, 0, 126, 177), true);
  dirList_->SpringDelayMillSec = 1000;
  dirList_->SaveExpanded = false;
  dirList_->ShouldRestoreOnDragExit = false;
  previewS_ = Made(new OrvelFolderListbox(sidebar_), "MPreviewS", QRect(0, 193, 125, 100), false);
  sideSep_ = Separator(w, "MSideSep", QRect(132, 78, 10, 392));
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
  scrollY_ = Made(new QScrollBar(Qt::Vertical, w), "MScrollY", QRect(557, 78, 16, 392), false);
  scrollY_->setRange(0, 100);
  scrollY_->setValue(0);
  scrollY_->setSingleStep(1);
  scrollY_->setPageStep(20);
  scrollY_->setTracking(true);
  toolbar_ = Made(new FolderViewerToolBar(w), "MToolbar", QRect(0, 0, 573, 58), false);
  toolbar_->MarginLeft = 0;
  toolbar_->MarginRight = 0;
  toolbar_->PlotDirect = true;
  CreateToolbarControls();

  for (QWidget* member : std::initializer_list<QWidget*>{previewM_, sidebarSepV_, dirList_, previewS_})
    anchors_->Anchor(member, ControlAnchors::Left | ControlAnchors::Right);
  anchors_->Anchor(sideSep_, ControlAnchors::Top | ControlAnchors::Bottom);
  anchors_->Anchor(toolbar_, ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right);
}

void WinTabFolderView::CreateToolbarControls() {
  QWidget* bar = toolbar_;
  staticText1_ = Caption(bar, "StaticText1", QRect(134, 35, 49, 23), MC::Back(), Qt::AlignHCenter);
  staticText21_ = Caption(bar, "StaticText21", QRect(195, 35, 44, 23), MC::View(), Qt::AlignHCenter);
  stSize1_ = Caption(bar, "STSize1", QRect(17, 35, 66, 23), MC::ViewSize_c(), Qt::AlignRight);
  stSize_ = Caption(bar, "STSize", QRect(83, 35, 44, 23), QStringLiteral("100"), Qt::AlignLeft);
  tfSearch_ = Made(SearchService::Get()->MakeSearchField(bar), "TFSearch", QRect(421, 12, 132, 22), true);
  iconSize_ = Made(new SmoothSlider(Qt::Horizontal, bar), "MIconSize", QRect(17, 20, 100, 16), true);
  iconSize_->setRange(24, 512);
  iconSize_->setValue(100);
  iconSize_->setSingleStep(1);
  iconSize_->setPageStep(20);
  iconSize_->setTracking(true);
  iconSize_->setTickPosition(QSlider::NoTicks);
  staticText3_ = Caption(bar, "StaticText3", QRect(470, 35, 44, 23), MC::Search(), Qt::AlignHCenter);
  btnBack_ = ToolButton(bar, "MBtnBack", QRect(131, 12, 25, 25), AppResources::PicTbBack());
  btnPrev_ = ToolButton(bar, "MBtnPrev", QRect(160, 12, 25, 25), AppResources::PicTbPrev());
  btnModeM_ = ToolButton(bar, "MBtnModeM", QRect(192, 12, 25, 25), AppResources::PicTbMulti());
  btnModeS_ = ToolButton(bar, "MBtnModeS", QRect(221, 12, 25, 25), AppResources::PicTbSingle());

  anchors_->Anchor(tfSearch_, ControlAnchors::Top | ControlAnchors::Right);
  anchors_->Anchor(staticText3_, ControlAnchors::Right);
  for (QWidget* button : {btnBack_.data(), btnPrev_.data(), btnModeM_.data(), btnModeS_.data()})
    anchors_->Anchor(button, ControlAnchors::Left | ControlAnchors::Top);
}

void WinTabFolderView::AttachHandlers() {
  events.ViewerOpen = [this](const std::shared_ptr<ViewerInterface>& viewer) { Event_ViewerOpen(viewer); };
  events.ViewerStatusChanged = [this](const std::shared_ptr<ViewerWindowStatus>& status) {
    Event_ViewerStatusChanged(status);
  };
  events.ViewerRedrawReqired = [this](const std::shared_ptr<ViewerWindowStatus>&) { Event_ViewerRedrawReqired(); };
  events.RequestViewRange = [this] {
    OrvelPanelBaseIF* panel = MainPanelIF();
    return panel ? panel->ViewRange() : Coordinates::sRange{0, 0};
  };
  events.RequestViewCount = [this] {
    OrvelPanelBaseIF* panel = MainPanelIF();
    return panel ? Coordinates::sSize{panel->GetXCount(), panel->GetYCount()} : Coordinates::sSize{0, 0};
  };
  events.RequestViewEditor = [this]() -> MivoImgEditor* { return dynamic_cast<MivoImgEditor*>(GetMainPanel(nullptr)); };
  events.RequestPanelRedraw = [this](int64_t n) {
    if (panelM_ && GetMainPanel(nullptr) == panelM_) panelM_->RequestRedrawAtNum(n);
  };

  // The members' Open handlers.
  AttachStripHandlers();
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
  sidebarSepV_->Open = [this] { MSidebarSepV_Open(); };
  sidebarSepV_->MouseDown = [this](int64_t x, int64_t y) { return MSidebarSepV_MouseDown(x, y); };
  sidebarSepV_->MouseDrag = [this](int64_t x, int64_t y) { MSidebarSepV_MouseDrag(x, y); };
  sideSep_->Open = [this] { MSideSep_Open(); };
  sideSep_->MouseDown = [this](int64_t x, int64_t y) { return MSideSep_MouseDown(x, y); };
  sideSep_->MouseDrag = [this](int64_t x, int64_t y) { MSideSep_MouseDrag(x, y); };
  sideSep_->MouseUp = [this](int64_t x, int64_t y) { MSideSep_MouseUp(x, y); };
  dirList_->Open = [this] { MDirList_Open(); };
  dirList_->Change = [this](const MivoFolderTreeListItem::Ptr& item) { MDirList_Change(item); };
  dirList_->DropObject = [this](const QMimeData* item, int64_t row, Qt::DropAction) { MDirList_DropObject(item, row); };
  previewS_->FileChanged = [this] { MPreviewS_FileChanged(); };
  previewS_->Change = [this] { MPreviewS_Change(); };
  panelM_->Event_Open();
  panelM_->installEventFilter(this);

  QObject::connect(initChecker_, &QTimer::timeout, this, [this] { TimerContInitChecker_Action(); });
  AddMenuHandlers();
}

#define ORVEL_MEMBER(Type, Name, field) \
  Type* WinTabFolderView::Name() const { return Present(field, #Name); }
ORVEL_MEMBER(OrvelFileViewPanel, MPanelM, panelM_)
ORVEL_MEMBER(FolderViewerTabBar, MTabbar, tabbar_)
ORVEL_MEMBER(QTimer, TimerContInitChecker, initChecker_)
ORVEL_MEMBER(QWidget, MSidebar, sidebar_)
ORVEL_MEMBER(SideFilePreview, MPreviewM, previewM_)
ORVEL_MEMBER(FolderViewerSep, MSidebarSepV, sidebarSepV_)
ORVEL_MEMBER(FolderViewerDirTree, MDirList, dirList_)
ORVEL_MEMBER(OrvelFolderListbox, MPreviewS, previewS_)
ORVEL_MEMBER(FolderViewerSep, MSideSep, sideSep_)
ORVEL_MEMBER(OrvelSingleViewPanel, MPanelS, panelS_)
ORVEL_MEMBER(QScrollBar, MScrollY, scrollY_)
ORVEL_MEMBER(FolderViewerToolBar, MToolbar, toolbar_)
ORVEL_MEMBER(QLabel, StaticText1, staticText1_)
ORVEL_MEMBER(QLabel, StaticText21, staticText21_)
ORVEL_MEMBER(QLabel, STSize1, stSize1_)
ORVEL_MEMBER(QLabel, STSize, stSize_)
ORVEL_MEMBER(QWidget, TFSearch, tfSearch_)
ORVEL_MEMBER(SmoothSlider, MIconSize, iconSize_)
ORVEL_MEMBER(QLabel, StaticText3, staticText3_)
ORVEL_MEMBER(MonoColorButton, MBtnBack, btnBack_)
ORVEL_MEMBER(MonoColorButton, MBtnPrev, btnPrev_)
ORVEL_MEMBER(MonoColorButton, MBtnModeM, btnModeM_)
ORVEL_MEMBER(MonoColorButton, MBtnModeS, btnModeS_)
ORVEL_MEMBER(QWidget, Content, content_)
#undef ORVEL_MEMBER

bool WinTabFolderView::SetControlRect(QWidget* control, const Coordinates::sRect& rect) {
  if (!control) return false;
  if (rect.w < 1 || rect.h < 1) {
    const bool wasVisible = !control->isHidden();
    control->hide();
    return wasVisible;
  }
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

QWidget* WinTabFolderView::GetMainPanel(const std::shared_ptr<ViewerStatus>& status) {
  QWidget* single = panelS_;
  QWidget* grid = panelM_;
  if (!status) return single && !single->isHidden() ? single : grid;
  QWidget* shown = status->SingleView ? single : grid;
  QWidget* hidden = status->SingleView ? grid : single;
  if (hidden) hidden->hide();
  if (shown) shown->show();
  return shown;
}

OrvelPanelBaseIF* WinTabFolderView::MainPanelIF() { return dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(nullptr)); }

SidePreviewIF* WinTabFolderView::GetPreview(const std::shared_ptr<ViewerStatus>& status) {
  const bool single = status && status->SingleView;
  SidePreviewIF* shown = single ? static_cast<SidePreviewIF*>(previewS_.data()) : previewM_.data();
  SidePreviewIF* hidden = single ? static_cast<SidePreviewIF*>(previewM_.data()) : previewS_.data();
  if (hidden) hidden->ViewObject()->hide();
  if (shown) shown->ViewObject()->show();
  return shown;
}

void WinTabFolderView::Event_ViewerOpen(const std::shared_ptr<ViewerInterface>& viewer) {
  panelS_->SetViewerSelfInterface(viewer);
  panelM_->SetViewerSelfInterface(viewer);
  toolbar_->SetInterface(viewer);
  ShowMember();
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window,
                   OrvelStyle::StyleForPackage(QStringLiteral("app.folderView.panel"))->PropColor(QStringLiteral("fillColor")));
  content_->setPalette(palette);
}

void WinTabFolderView::ShowMember() {
  for (QWidget* member : {static_cast<QWidget*>(toolbar_.data()), static_cast<QWidget*>(tabbar_.data()), sidebar_.data(),
                          static_cast<QWidget*>(scrollY_.data())})
    if (member) member->show();
}

void WinTabFolderView::Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) {
  try {
    if (!status) throw NilObjectException(QStringLiteral("ViewerWindowStatus"));
    const std::shared_ptr<ViewerStatus> current = status->GetStatus();
    if (!current) throw NilObjectException(QStringLiteral("ViewerStatus"));
    const std::shared_ptr<OrvelFolder> folder = current->Folder;
    if (!folder) throw NilObjectException(QStringLiteral("ViewerStatus.Folder"));
    // The focus file is taken from the selection before single view moves it to the picture
    // shown, so the sidebar and the file information still see the item the user chose.
    const std::shared_ptr<OFList> selection = folder->Selection();
    const int64_t focusedNum = folder->GetFocusedNum();
    if (current->SingleView) {
      folder->SelectNone();
      const int64_t count = folder->Count();
      if (count > 0) folder->SetSelect(Math::BetweenInt(current->FirstIndex + 1, 1, count), true);
    }
    std::shared_ptr<OrvelFile> focus = focusedNum >= 1 ? folder->GetContentsAtNum(focusedNum) : nullptr;
    if (!focus && selection && selection->Count() > 0) focus = selection->GetFileAtIndex(selection->Count() - 1);

    MBeforeUpdateWindow(status, current);
    const MemberChanges changes = MBeforeUpdateMemberPos(status, current);
    MUpdateToolbar(status->StatusTable()->CrStack(), current, changes.toolbar);
    MUpdateTab(status, changes.tabbar);
    MUpdateSidebar(status, changes.sidebar, focus);
    MUpdatePanel(current, changes.panel);
    MUpdateFInfo(current, focus);
    // Neither panel offers a picture yet, so this clears the entry's and the tab's thumbnail.
    auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
    current->SetThumbnail(panel ? panel->GetPreview() : QImage());
    if (const MivoTabBar::ItemPtr tab = tabbar_ ? tabbar_->CrTab() : nullptr) tab->Thumbnail = current->GetThumbnail();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("WinTabFolderView"), e);
  }
}

void WinTabFolderView::Event_ViewerRedrawReqired() {
  if (OrvelPanelBaseIF* panel = MainPanelIF()) panel->Redraw();
  // The previews of the redrawn page are due now, not after the updater's usual wait.
  if (ViewerContentsUpdater* updater = Updater()) updater->Restart();
}

void WinTabFolderView::MBeforeUpdateWindow(const std::shared_ptr<ViewerWindowStatus>& status,
                                           const std::shared_ptr<ViewerStatus>& current) {
  const std::shared_ptr<ItemStatusStack> stack = status->StatusTable()->CrStack();
  const QString title = StringUtil::OneLine(stack ? stack->Name(-1) : current->GetDisplayName());
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
  // Compared exactly: "Photos" and "photos" are two folders, and the title names the one shown.
  if (windowTitle() != title) setWindowTitle(title);

  // The represented folder follows the folder shown; the panel takes the new folder only later
  // in the pass, so this sees the folder shown before it.
  const std::shared_ptr<OrvelFolder> folder = current->Folder;
  if (panel && panel->CrFolder() != folder && folder && folder->Exists()) {
    const QString path = QFile::decodeName(folder->FolderItem().c_str());
    try {
      setWindowFilePath(path);
    } catch (const std::exception&) {
      ErrMng::LogError(QStringLiteral("ViewerBaseWindow"), QStringLiteral("Fail to NSWindow.setRepresentedURL : f=") + path);
    }
  }

  // The state keeps the content area's place (the base records geometry(), not the frame's);
  // a negative left or top leaves that coordinate to the system.
  const Coordinates::sRect frame = status->GetContainerRect();
  const QRect client = geometry();
  const QPoint place(frame.x >= 0 ? static_cast<int>(frame.x) : client.x(), frame.y >= 0 ? static_cast<int>(frame.y) : client.y());
  if (client.topLeft() != place) move(place + (pos() - client.topLeft()));
  if (content_->size() != QSize(static_cast<int>(frame.w), static_cast<int>(frame.h)))
    ResizeContent(static_cast<int>(frame.w), static_cast<int>(frame.h));
}

WinTabFolderView::MemberChanges WinTabFolderView::MBeforeUpdateMemberPos(const std::shared_ptr<ViewerWindowStatus>& status,
                                                                         const std::shared_ptr<ViewerStatus>& current) {
  MemberChanges changes;
  changes.toolbar = SetControlRect(toolbar_, status->GetToolbarRect());
  changes.tabbar = SetControlRect(tabbar_, status->GetTabbarRect());
  changes.sidebar = SetControlRect(sidebar_, status->GetSidebarRect());
  changes.panel = SetControlRect(GetMainPanel(current), status->GetPanelRect());
  SetControlRect(scrollY_, status->GetScrollYRect());
  return changes;
}

void WinTabFolderView::MUpdatePanel(const std::shared_ptr<ViewerStatus>& current, bool panelChanged) {
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(current));
  if (!panel) throw NilObjectException(QStringLiteral("WinTabFolderView.MainPanel"));
  const std::shared_ptr<OrvelFolder> folder = current->Folder;
  bool changed = panelChanged;
  bool folderChanged = false;
  if (panel->GetImgSize() != current->IconSize) {
    panel->ChangeSize(current->IconSize);
    changed = true;
  }
  const PanelScrollMath math(panel->GetXCount(), panel->GetYCount(), folder ? folder->Count() : 0, current->FirstIndex);
  QScrollBar* bar = MScrollY();
  const int row = static_cast<int>(math.Row());
  const int maximum = static_cast<int>(math.Maximum());
  if (bar->maximum() != maximum || bar->value() != row) {
    // Whichever goes first keeps the value inside the range while both change.
    if (row < bar->maximum()) {
      bar->setValue(row);
      bar->setMaximum(maximum);
    } else {
      bar->setMaximum(maximum);
      bar->setValue(row);
    }
  }
  if (bar->value() != row) bar->setValue(row);
  if (bar->pageStep() != math.PageStep()) bar->setPageStep(static_cast<int>(math.PageStep()));
  if (bar->isEnabled() != (bar->maximum() != 0)) bar->setEnabled(bar->maximum() != 0);

  if (panel->CrFolder() != folder) {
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
    shown->SetSortKey(current->SortKey);
    shown->SetSortOrder(current->SortOrder);
    shown->Sort(0, 0);
    folderChanged = true;
  }
  if (changed || folderChanged) panel->Redraw();
}

void WinTabFolderView::MUpdateFInfo(const std::shared_ptr<ViewerStatus>& current, const std::shared_ptr<OrvelFile>& focus) {
  const std::shared_ptr<OrvelFile> target = focus ? focus : std::static_pointer_cast<OrvelFile>(current->Folder);
  if (FileInfoService::FInfoViewer_GetTarget() != target) FileInfoService::FInfoViewer_SetTarget(target);
}

void WinTabFolderView::MUpdateSidebar(const std::shared_ptr<ViewerWindowStatus>& status, bool sidebarChanged,
                                     const std::shared_ptr<OrvelFile>& focus) {
  const std::shared_ptr<ViewerStatus> current = status->GetStatus();
  SidePreviewIF* preview = GetPreview(current);
  QWidget* box = preview->ViewObject();
  bool force = sidebarChanged;
  // Tops are the content area's, whatever the control's parent.
  const int sidebarTop = ContentTop(sidebar_);
  const int sidebarHeight = sidebar_->height();
  const int boxHeight = static_cast<int>(std::clamp<int64_t>(status->PreviewboxSize, 0, std::max(0, sidebarHeight - 100)));
  if (box->height() != boxHeight) {
    box->resize(box->width(), boxHeight);
    box->setVisible(boxHeight > 0);
    force = true;
  }
  const int boxTop = sidebarTop + sidebarHeight - box->height();
  if (ContentTop(box) != boxTop) SetContentTop(box, boxTop);
  const int treeHeight = sidebarHeight - box->height() - sidebarSepV_->height();
  if (dirList_->height() != treeHeight) dirList_->resize(dirList_->width(), treeHeight);
  const int sepTop = ContentTop(dirList_) + treeHeight;
  if (ContentTop(sidebarSepV_) != sepTop) SetContentTop(sidebarSepV_, sepTop);
  const Coordinates::sRect r = status->GetSidebarRect();
  if (sideSep_->x() != r.x + r.w) sideSep_->move(static_cast<int>(r.x + r.w), sideSep_->y());
  if (ContentTop(sideSep_) != r.y || sideSep_->height() != r.h) {
    SetContentTop(sideSep_, static_cast<int>(r.y));
    sideSep_->resize(sideSep_->width(), static_cast<int>(r.h));
  }

  const std::shared_ptr<OrvelFolder> folder = current ? current->Folder : nullptr;
  if (!folder) return;
  // The tree follows the folder shown; paths compare exactly ("Photos" and "photos" are two
  // folders). A shown folder that is gone leaves a selected row where it is.
  const std::filesystem::path selected = dirList_->GetFolderItem();
  if (selected.empty() || (folder->Exists() && selected != folder->FolderItem())) {
    dirList_->UpdateList();
    dirList_->SetFolderItem(folder->FolderItem());
  }
  if (preview->GetFolder() == folder)
    preview->UpdateFolder();
  else
    preview->SetFolder(folder);
  if (preview->GetTarget() != focus || force) preview->SetFile(focus);
}

void WinTabFolderView::TimerContInitChecker_Action() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (folder && folder->Exists()) return;
  LogMng::AddToLog(QStringLiteral("WinOrvelViewer"), QStringLiteral("タイムアウト：フォルダが見つかりません。ホームに移動します"));
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder()));
}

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
  if (!viewer || !InSingleView(*viewer)) return false;
  const QImage picture = MPanelS()->CopiedImage();
  if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
  return true;
}

void WinTabFolderView::MDirList_Change(const std::shared_ptr<MivoFolderTreeListItem>& item) {
  const QString sender = QStringLiteral("WinTabFolderView.MDirList");
  if (!item || item->FolderItem().empty()) {
    ErrMng::LogError(sender, QStringLiteral("Invalid Folder : Item = Nil"));
    return;
  }
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  const std::shared_ptr<OrvelFolder> folder = OrvelFolderMng::NewOrvelFolderForMainView(item->FolderItem());
  if (!folder || folder->FolderItem().empty()) {
    ErrMng::LogError(sender, QStringLiteral("Invalid Folder : OF.FolderItem = Nil"));
    return;
  }
  const std::shared_ptr<ViewerStatus> current = viewer->Status()->GetStatus();
  const std::shared_ptr<OrvelFolder> shown = current ? current->Folder : nullptr;
  if (shown && shown->Exists() && shown->FolderItem() == folder->FolderItem()) {
    ErrMng::LogError(sender, QStringLiteral("Skip Change : F = ") + folder->DisplayName());
    return;
  }
  viewer->Open(folder);
  viewer->Redraw();
}

void WinTabFolderView::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

bool WinTabFolderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panelM_ && event->type() == QEvent::ContextMenu) {
    RunContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return ViewerBaseWindow::eventFilter(watched, event);
}

void WinTabFolderView::RunContextMenu(const QPoint& globalPos) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  QMenu menu(this);
  FolderViewerItemContext::CreateMenu(&menu, viewer);
  if (menu.isEmpty()) return;
  QAction* chosen = Runner() ? Runner()(menu, globalPos) : menu.exec(globalPos);
  if (chosen) FolderViewerItemContext::DoAction(chosen, viewer);
}

int WinTabFolderView::MenuBarHeight(int width) const {
  QWidget* bar = menuWidget();
  if (!bar || bar->isHidden()) return 0;
  const int height = bar->heightForWidth(std::max(width, bar->minimumWidth()));
  return height >= 0 ? height : bar->sizeHint().height();
}

void WinTabFolderView::ResizeContent(int width, int height) {
  resize(width, height + MenuBarHeight(width));
}

// ---- Tabs

void WinTabFolderView::MUpdateTab(const std::shared_ptr<ViewerWindowStatus>& status, bool) {
  FolderViewerTabBar* bar = MTabbar();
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

void WinTabFolderView::MTabbar_Open() {
  // Files and folders of any kind; the bar's own test keeps to local files.
  tabbar_->setAcceptDrops(true);
}

void WinTabFolderView::MTabbar_TabAdded(const std::shared_ptr<MivoTabItem>& item) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer || !tabbar_) return;
  // One item more than stacks: the user's "+"; otherwise the tab step added it.
  if (viewer->Status()->StatusTable()->StackCount() >= tabbar_->TabCount()) return;
  if (!viewer->OpenTab(nullptr) && tabbar_) tabbar_->RemoveTab(tabbar_->IndexOf(item.get()));
}

void WinTabFolderView::MTabbar_TabChanged(const std::shared_ptr<MivoTabItem>&, const std::shared_ptr<MivoTabItem>& current) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer || !tabbar_) return;
  const std::shared_ptr<ItemStatusTable> table = viewer->Status()->StatusTable();
  const int64_t index = tabbar_->IndexOf(current.get());
  // The tab step selecting the table's current tab: the pass running now shows it already.
  if (index == table->CrIndex()) return;
  table->ChangeStack(index);
  viewer->Redraw();
}

bool WinTabFolderView::MTabbar_TabRemoving(const std::shared_ptr<MivoTabItem>& item, int64_t) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer || !tabbar_) return false;
  // No more items than stacks: the user closes this tab. More: the tab step trims the bar.
  if (tabbar_->TabCount() - 1 < viewer->Status()->StatusTable()->StackCount()) {
    viewer->CloseTab(tabbar_->IndexOf(item.get()));
    return true;
  }
  return false;
}

void WinTabFolderView::MTabbar_TabRemoved(const std::shared_ptr<MivoTabItem>&) {
  if (const std::shared_ptr<ViewerInterface> viewer = VIF()) viewer->Redraw();
}

void WinTabFolderView::MTabbar_TabReordered(const std::shared_ptr<MivoTabItem>&, int64_t fromIndex, int64_t toIndex) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  viewer->Status()->StatusTable()->Order(fromIndex, toIndex);
  viewer->Redraw();
}

void WinTabFolderView::MTabbar_DropObject(const QMimeData* data, int64_t, Qt::DropAction) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  std::shared_ptr<OrvelFolder> folder;
  try {
    std::vector<OrvelFile::Path> items;
    if (data)
      for (const QUrl& url : data->urls())
        if (url.isLocalFile()) items.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    folder = viewer->Folder();
    // The folder reads Ctrl itself (copy); a pickup registers, the Trash trashes.
    folder->MoveFInto(items);
  } catch (const std::exception&) {
    ErrMng::LogError(QStringLiteral("WinTabFolder.MDirList.DropObject"),
                     QStringLiteral("ファイルの移動に失敗しました(to=") + (folder ? folder->DisplayName() : QString()) +
                         QStringLiteral(")"));
  }
}

void WinTabFolderView::MTabbar_TabTearoff(const std::shared_ptr<MivoTabItem>&, int64_t index, MivoTabBar* toBar,
                                          int64_t toIndex) {
  // Held for the whole handler: closing the source viewer drops the registry's reference.
  const std::shared_ptr<ViewerInterface> viewer = VIF();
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

void WinTabFolderView::BringToFront(const std::shared_ptr<ViewerInterface>& viewer) {
  // The window that received the tab is where the user goes on working.
  WindowOrder::ShowInFront(viewer->ViewerWindow());
}

// ---- Sidebar: the tree, the side list and the two separators ----

namespace {

// MSideSep let go at this left or less hides the sidebar rather than leave a sliver of it.
constexpr int64_t kSidebarHideLeft = 69;

// The local files a drag carries, in order.
std::vector<std::filesystem::path> DraggedLocalFiles(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return files;
}

bool CarriesLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

int WinTabFolderView::ContentTop(const QWidget* control) const {
  const QWidget* parent = control->parentWidget();
  return control->y() + (parent && parent != content_ ? parent->mapTo(content_, QPoint(0, 0)).y() : 0);
}

void WinTabFolderView::SetContentTop(QWidget* control, int top) {
  control->move(control->x(), top - (ContentTop(control) - control->y()));
}

void WinTabFolderView::MDirList_Open() {
  // A refused drag answers true.
  dirList_->DragEnter = [](const QMimeData* item, Qt::DropAction) { return !CarriesLocalFiles(item); };
  dirList_->setAcceptDrops(true);
  dirList_->Init(false);
}

void WinTabFolderView::MDirList_DropObject(const QMimeData* item, int64_t row) {
  const auto node = std::dynamic_pointer_cast<MivoFolderTreeListItem>(dirList_->GetItemForRow(row));
  if (!node) return;
  const std::vector<std::filesystem::path> files = DraggedLocalFiles(item);
  const std::filesystem::path dest = node->FolderItem();
  std::error_code error;
  if (dest.empty() || !std::filesystem::is_directory(dest, error)) return;
  // Nothing of ours to move: no failure to report either.
  if (files.empty()) return;
  try {
    const bool copy = InputState::Current()->KeyboardModifiers().testFlag(Qt::ControlModifier);
    // Copies into the folder they already lie in get free names.
    const bool rename = copy && PathIdentity::Same(files.front().parent_path(), dest);
    if (CopyMoveExecutor::CopyMove(files, dest, copy, rename, true) == 0) return;
  } catch (const std::exception&) {
  }
  ErrMng::LogError(QStringLiteral("WinTabFolderView.MDirList.DropObject"),
                   QStringLiteral("ファイルの移動に失敗しました(to=") + QFile::decodeName(dest.c_str()) + QStringLiteral(")"));
}

void WinTabFolderView::MPreviewS_FileChanged() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  // The list's rows are the folder's items in order: row n - 1 is item n.
  previewS_->SetListIndex(viewer->Folder()->GetFocusedNum() - 1);
}

void WinTabFolderView::MPreviewS_Change() {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return;
  const int64_t n = previewS_->ListIndex() + 1;
  // The row the list was just moved to: the echo of MPreviewS_FileChanged ends here.
  if (viewer->Folder()->GetFocusedNum() == n) return;
  if (viewer->SelectAtNum(n, false, true)) viewer->Redraw();
}

void WinTabFolderView::MSidebarSepV_Open() {
  sidebarSepV_->IsLockX = true;
  sidebarSepV_->DragMinY = 100 - (ContentTop(sidebarSepV_) - sidebarSepV_->y());
}

bool WinTabFolderView::MSidebarSepV_MouseDown(int64_t, int64_t) {
  // Before the viewer opens there is nowhere to store a size: no drag.
  if (!VIF()) return false;
  // The canvas moves in its parent's coordinates; the limits are the content's.
  const int parentTop = ContentTop(sidebarSepV_) - sidebarSepV_->y();
  sidebarSepV_->DragMinY = 100 - parentTop;
  sidebarSepV_->DragMaxY = sidebar_->height() - 100 - parentTop;
  return true;
}

void WinTabFolderView::MSidebarSepV_MouseDrag(int64_t, int64_t) {
  const std::shared_ptr<ViewerWindowStatus> status = VIF()->Status();
  const int64_t h = content_->height() - (ContentTop(sidebarSepV_) + sidebarSepV_->height());
  if (h == status->PreviewboxSize) return;
  status->PreviewboxSize = h;
  VIF()->Redraw();
}

void WinTabFolderView::MSideSep_Open() {
  sideSep_->IsLockY = true;
  sideSep_->DragMinX = 0;
}

bool WinTabFolderView::MSideSep_MouseDown(int64_t, int64_t) {
  // The separator shows before the viewer opens, with nowhere to store a width: no drag.
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer) return false;
  sideSep_->DragMaxX = content_->width() - 80;
  const std::shared_ptr<ViewerWindowStatus> status = viewer->Status();
  sidebarWidthAtPress_ = status->SidebarVisible && status->SidebarWidth > kSidebarHideLeft
                             ? status->SidebarWidth
                             : ViewerWindowStatus::DefaultSidebarWidth;
  return true;
}

void WinTabFolderView::MSideSep_MouseDrag(int64_t, int64_t) {
  const std::shared_ptr<ViewerWindowStatus> status = VIF()->Status();
  const int64_t left = sideSep_->x();
  if (status->SidebarVisible && status->SidebarWidth == left) return;
  status->SidebarVisible = true;
  status->SidebarWidth = left;
  VIF()->Redraw();
}

void WinTabFolderView::MSideSep_MouseUp(int64_t, int64_t) {
  if (sideSep_->x() > kSidebarHideLeft) return;
  // Hidden, not narrowed to nothing: the View menu's Show Sidebar brings back the width the
  // sidebar had before this drag.
  const std::shared_ptr<ViewerWindowStatus> status = VIF()->Status();
  status->SidebarVisible = false;
  status->SidebarWidth = sidebarWidthAtPress_;
  VIF()->Redraw();
}

// ---- Navigation strip, keys and mouse wheel ----

namespace {

constexpr int kStripMarginLeft = 257;
constexpr int kStripMarginRight = 165;
constexpr int kWheelNotchUnits = 120;

}  // namespace

void WinTabFolderView::AttachStripHandlers() {
  toolbar_->Open = [this] { MToolbar_Open(); };
  btnBack_->Action = [this] { Back(); };
  btnPrev_->Action = [this] { Forward(); };
  btnModeM_->Action = [this] { ToGrid(); };
  btnModeS_->Action = [this] { ToSingle(); };
  QObject::connect(iconSize_, &QSlider::valueChanged, this, [this](int value) { MIconSize_ValueChanged(value); });
  QObject::connect(scrollY_, &QScrollBar::valueChanged, this, [this](int value) { MScrollY_ValueChanged(value); });
  if (IncrementalFileSearchIF* search = SearchField()) {
    search->SearchFocused = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
      TFSearch_SearchFocused(file, type);
    };
    search->SearchSelected = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
      TFSearch_SearchSelected(file, type);
    };
  }
  panelM_->Open = [this] { MPanelM_Open(); };
}

IncrementalFileSearchIF* WinTabFolderView::SearchField() const { return dynamic_cast<IncrementalFileSearchIF*>(tfSearch_.data()); }

std::shared_ptr<ViewerStatus> WinTabFolderView::CurrentEntry() const {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  return viewer && viewer->Status() ? viewer->Status()->GetStatus() : nullptr;
}

void WinTabFolderView::SetViewType(const QString& type) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, type);
  viewer->Redraw();
}

void WinTabFolderView::MUpdateToolbar(const std::shared_ptr<ItemStatusStack>& stack,
                                      const std::shared_ptr<ViewerStatus>& current, bool toolbarChanged) {
  if (toolbarChanged && !toolbar_->isHidden()) toolbar_->Redraw();
  // Setting the value raises valueChanged as a user's move would; the handler then finds the
  // entry's size equal and only rewrites the label.
  SmoothSlider* slider = MIconSize();
  if (slider->isEnabled() == current->SingleView) slider->setEnabled(!current->SingleView);
  if (!current->SingleView && slider->value() != current->IconSize)
    slider->setValue(static_cast<int>(Math::BetweenInt(current->IconSize, Math::INTMIN, Math::INTMAX)));
  const bool back = stack && stack->IsEnableBack();
  const bool forward = stack && stack->IsEnablePrev();
  if (MBtnBack()->Enabled() != back) btnBack_->SetEnabled(back);
  if (MBtnPrev()->Enabled() != forward) btnPrev_->SetEnabled(forward);
  if (MBtnModeM()->Checked() == current->SingleView) btnModeM_->SetChecked(!current->SingleView);
  if (MBtnModeS()->Checked() != current->SingleView) btnModeS_->SetChecked(current->SingleView);
  if (IncrementalFileSearchIF* search = SearchField(); search && search->TargetFolder != current->Folder)
    search->TargetFolder = current->Folder;
}

void WinTabFolderView::Back() {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return;
  if (entry->SingleView)
    SetViewType(QString());
  else
    VIF()->History_Back();
}

void WinTabFolderView::Forward() {
  if (const std::shared_ptr<ViewerInterface> viewer = VIF()) viewer->History_Prev();
}

void WinTabFolderView::ToGrid(bool pressed) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (pressed && entry && entry->SingleView) SetViewType(QString());
}

void WinTabFolderView::ToSingle(bool pressed) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (pressed && entry && !entry->SingleView) SetViewType(QStringLiteral("single"));
}

void WinTabFolderView::Up() {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return;
  if (entry->SingleView) {
    SetViewType(QString());
    return;
  }
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (!folder || !folder->Exists()) return;
  const std::filesystem::path item = folder->FolderItem();
  const std::filesystem::path parent = item.parent_path();
  if (parent.empty() || parent == item) return;  // the top of the file system
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(parent));
}

void WinTabFolderView::MIconSize_ValueChanged(int value) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (entry && entry->IconSize != value) {
    entry->IconSize = value;
    VIF()->Redraw();
  }
  stSize_->setText(QString::number(value));
}

void WinTabFolderView::MScrollY_ValueChanged(int value) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return;
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(entry));
  if (!panel) return;
  // A panel too small for one cell counts as one column, as the status pass counts it.
  const int64_t columns = std::max<int64_t>(panel->GetXCount(), 1);
  if (value == entry->FirstIndex / columns) return;
  entry->FirstIndex = columns * value;
  VIF()->Redraw();
}

void WinTabFolderView::MToolbar_Open() {
  toolbar_->MarginLeft = kStripMarginLeft;
  toolbar_->MarginRight = kStripMarginRight;
}

void WinTabFolderView::TFSearch_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!file || !viewer || type.compare(QLatin1String("crdir"), Qt::CaseInsensitive) != 0) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!folder || !entry) return;
  const int64_t position = folder->GetItemNum(file);
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(nullptr));
  if (position < 1 || !panel) return;
  const int64_t first = PanelNavigationMath::ItemFirstIndex(panel->GetXCount(), panel->GetYCount(), folder->Count(), position);
  folder->SelectNone();
  folder->SetSelect(position, true);
  entry->FirstIndex = first;
  viewer->Redraw(true);
}

void WinTabFolderView::TFSearch_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString&) {
  const std::shared_ptr<ViewerInterface> viewer = VIF();
  if (!viewer || !file || !file->Exists()) return;
  const std::filesystem::path item = file->FolderItem();
  std::error_code ec;
  if (std::filesystem::is_directory(item, ec)) {
    std::shared_ptr<OrvelFolder> folder = std::dynamic_pointer_cast<OrvelFolder>(file);
    if (!folder) folder = OrvelFolderMng::NewOrvelFolderForMainView(item);
    if (folder) viewer->Open(folder);
    return;
  }
  OrvelViewersMng::OpenFolderItem(item);
}

bool WinTabFolderView::Event_KeyDown(const QString& key) {
  KeyRepeatFilter& filter = KeyRepeatFilter::Shared();
  if (filter.Swallows(key)) return true;
  if (auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(nullptr))) panel->PostKeyEvent(key);
  filter.Passed(key);
  return true;
}

bool WinTabFolderView::Event_MouseWheel(int64_t, int64_t, int64_t, int64_t deltaY) {
  const std::shared_ptr<ViewerStatus> entry = CurrentEntry();
  if (!entry) return true;
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(GetMainPanel(entry));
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
  const int steps = wheelRestY_ / kWheelNotchUnits;
  wheelRestY_ -= steps * kWheelNotchUnits;
  const QPoint p = event->position().toPoint();
  Event_MouseWheel(p.x(), p.y(), -event->angleDelta().x() / kWheelNotchUnits, steps);
  event->accept();
}
