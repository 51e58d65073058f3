#pragma once
// The tabbed folder browser window: a toolbar (icon-size slider, back and forward, view mode,
// the places of the shared toolbar store, search), the tab bar, a sidebar (directory tree over
// the side preview), the grid or single-picture panel and a scroll bar. Three parts own the
// toolbar (FolderWindowStrip), the tab bar (FolderWindowTabs) and the sidebar
// (FolderWindowSidebar), each with its handlers and its step of the status pass; the window
// keeps the panels, the scroll bar, the keys and wheel, the menu commands and the pass's order. Its members are child
// widgets of the content area, made in one fixed order and reached by accessors named after
// them (their objectName too). No Qt layout places them: each status update of the viewer sets
// their rectangles (SetControlRect) and ControlAnchors keeps their anchored edges when a parent
// is resized.
//
// Before its viewer opens the window only shows its background and the splitter MSideSep. The
// content area (below the menu bar) is the size the viewer's state holds. The window is made
// hidden and shows at its viewer's first status update, at the size and place of the state.
// Main thread only; the window is deleted when it closes.
#include "browser/FolderViewerTabBar.h"
#include "viewer/InfoTargetIF.h"
#include "viewer/ViewerBaseWindow.h"

#include "browser/FolderViewerSep.h"  // callers of MSideSep()/MSidebarSepV() use it as a widget

#include <QPointer>

#include <functional>
#include <memory>

class ControlAnchors;
class FolderViewerDirTree;
class FolderViewerToolBar;
class FolderWindowSidebar;
class FolderWindowStrip;
class FolderWindowTabs;
class MonoColorButton;
class OrvelFile;
class OrvelFileViewPanel;
class OrvelFolderListbox;
class OrvelSingleViewPanel;
class OrvelPanelBaseIF;
class QAction;
class QKeyEvent;
class QWheelEvent;
class QLabel;
class QMenu;
class QScrollBar;
class QTimer;
class SidePreviewIF;
class SideFilePreview;
class SmoothSlider;
class ViewerStatus;

class WinTabFolderView : public ViewerBaseWindow, public InfoTargetIF {
  Q_OBJECT

 public:
  explicit WinTabFolderView(QWidget* parent = nullptr);
  ~WinTabFolderView() override;

  // What the last status pass pointed the file information at; null before the first pass.
  std::shared_ptr<OrvelFile> FileForInfo() override { return infoFile_; }

  // The three parts.
  FolderWindowTabs& Tabs() const { return *tabs_; }
  FolderWindowSidebar& Sidebar() const { return *sidebar_; }
  FolderWindowStrip& Strip() const { return *strip_; }

  // The members, the parts' ones included; each throws NilObjectException once its widget has
  // gone.
  OrvelFileViewPanel* MPanelM() const;
  FolderViewerTabBar* MTabbar() const;
  QTimer* TimerContInitChecker() const;
  QWidget* MSidebar() const;
  SideFilePreview* MPreviewM() const;
  FolderViewerSep* MSidebarSepV() const;
  FolderViewerDirTree* MDirList() const;
  OrvelFolderListbox* MPreviewS() const;
  FolderViewerSep* MSideSep() const;
  OrvelSingleViewPanel* MPanelS() const;
  QScrollBar* MScrollY() const;
  FolderViewerToolBar* MToolbar() const;
  QLabel* StaticText1() const;
  QLabel* StaticText21() const;
  QLabel* STSize1() const;
  QLabel* STSize() const;
  QWidget* TFSearch() const;
  SmoothSlider* MIconSize() const;
  QLabel* StaticText3() const;
  MonoColorButton* MBtnBack() const;
  MonoColorButton* MBtnPrev() const;
  MonoColorButton* MBtnModeM() const;
  MonoColorButton* MBtnModeS() const;
  // The parent of the window's members: the content area below the menu bar.
  QWidget* Content() const;
  const ControlAnchors& Anchors() const { return *anchors_; }

  const MenuHandlerTable& MenuHandlers() const override { return handlers_; }
  // The viewer's enabling pass; in single view Copy follows the picture shown (enabled once it
  // arrived, or while the item's own file can give one).
  void EnableMenuItems() override;

  // Menu commands (WinTabFolderViewMenus.cpp). The window's table: its own Select All, Select
  // None and Copy first, then the base's handlers in a fixed order; made once, in the
  // construction.
  // Select All: offered to the grid first while it has the focus; then every item of the
  // folder in grid mode, the whole picture in single view; true when it did so.
  bool _EditSelectAll_Action() override;
  // Select None: no item selected in grid mode, an empty picture selection in single view.
  bool _EditSelectNone_Action() override;
  // Copy: in single view the selected part of the picture shown, else the whole picture; before
  // it arrived (or when it did not), the item's own picture. In the grid the first selected
  // picture (ViewerOFI_CopyFirstImgToClipboard). Where no picture comes the clipboard keeps what
  // it had and the user is told which item and why. False only in the grid with nothing
  // selected, so that the application's Copy may run.
  bool _EditCopy_Action();

  // Hides the control for a rectangle narrower or lower than 1 (true when it was visible);
  // otherwise shows it and moves or resizes it where its place or size differs (true when
  // anything changed). Writes nothing that already matches.
  static bool SetControlRect(QWidget* control, const Coordinates::sRect& rect);

  // With a state: shows the panel of its mode (MPanelS in single view, else MPanelM), hides
  // the other and returns the one shown; without, the visible one.
  QWidget* GetMainPanel(const std::shared_ptr<ViewerStatus>& status);
  // The contract of the visible main panel.
  OrvelPanelBaseIF* MainPanelIF();
  // The same for the side preview box: MPreviewS in single view, else MPreviewM.
  SidePreviewIF* GetPreview(const std::shared_ptr<ViewerStatus>& status);

  // The status pass: brings the window in line with the viewer's state, writing only what
  // differs. A failing step ends the pass with one "WinTabFolderView" log row; what the steps
  // before it wrote stays.
  void Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) override;

  // The steps of the pass, in this order. `current` is the state's current entry.
  // Title (the entry's name, compared exactly), represented folder and frame.
  void MBeforeUpdateWindow(const std::shared_ptr<ViewerWindowStatus>& status, const std::shared_ptr<ViewerStatus>& current);
  // Places toolbar, tab bar, sidebar, main panel and scroll bar; each flag tells whether the
  // pass changed that member's place, size or visibility.
  struct MemberChanges {
    bool toolbar = false;
    bool tabbar = false;
    bool sidebar = false;
    bool panel = false;
  };
  MemberChanges MBeforeUpdateMemberPos(const std::shared_ptr<ViewerWindowStatus>& status,
                                       const std::shared_ptr<ViewerStatus>& current);
  // Then the strip's step (FolderWindowStrip::MUpdateToolbar), the tabs' (MUpdateTab) and the
  // sidebar's (MUpdateSidebar), then:
  // Hands the main panel its icon size, folder, first item and sort, and sets the scroll bar;
  // redraws the panel when any of these or its place changed.
  void MUpdatePanel(const std::shared_ptr<ViewerStatus>& current, bool panelChanged);
  // Points the file information at the focus file, else at the folder shown, while the window
  // is in front (InfoTargetIF::Offer).
  void MUpdateFInfo(const std::shared_ptr<ViewerStatus>& current, const std::shared_ptr<OrvelFile>& focus);
  // Makes MToolbar, MTabbar, MSidebar and MScrollY visible.
  void ShowMember();

  // The start-up check, 2 s after creation: a missing folder is logged under "WinOrvelViewer"
  // and the home folder is opened.
  void TimerContInitChecker_Action();

  // Runs the grid's context menu; the default is QMenu::exec at the pointer. Tests put their
  // own; nullptr restores the default.
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
  static void SetMenuRunner(MenuRunner runner);

  // ---- Scroll bar, keys and mouse wheel. Without a viewer the handlers do nothing.
  // The entry shown; null without a viewer.
  std::shared_ptr<ViewerStatus> CurrentEntry() const;
  // The bar counts rows in the grid and pictures in single view; a value equal to the entry's
  // row (the status pass writing the bar) changes nothing.
  void MScrollY_ValueChanged(int value);
  // A key (as PanelKeys spells it) for the visible panel, through the shared repeat filter.
  // Always true: the window takes every key that reaches it.
  bool Event_KeyDown(const QString& key);
  // deltaY wheel steps (down positive) move the visible panel by rows, or by pictures in
  // single view; deltaX is not used. Always true.
  bool Event_MouseWheel(int64_t x, int64_t y, int64_t deltaX, int64_t deltaY);
  // The grid opened: it also takes plain-text drops.
  void MPanelM_Open();

 protected:
  // Keys and wheel movements that no child took.
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The base's hooks.
  void Event_ViewerOpen(const std::shared_ptr<ViewerInterface>& viewer) override;
  void Event_ViewerRedrawReqired(const std::shared_ptr<ViewerWindowStatus>& status) override;
  Coordinates::sRange Event_RequestViewRange() override;
  Coordinates::sSize Event_RequestViewCount() override;
  MivoImgEditor* Event_RequestViewEditor() override;
  void Event_RequestPanelRedraw(int64_t n) override;

 private:
  void CreateControls();
  void AttachHandlers();
  // Makes the content area width x height, the menu bar coming on top.
  void ResizeContent(int width, int height);
  int MenuBarHeight(int width) const;
  void RunContextMenu(const QPoint& globalPos);

  QPointer<QWidget> content_;
  QPointer<OrvelFileViewPanel> panelM_;
  QPointer<QTimer> initChecker_;
  QPointer<OrvelSingleViewPanel> panelS_;
  QPointer<QScrollBar> scrollY_;
  std::unique_ptr<FolderWindowTabs> tabs_;
  std::unique_ptr<FolderWindowSidebar> sidebar_;
  std::unique_ptr<FolderWindowStrip> strip_;

  ControlAnchors* anchors_ = nullptr;
  std::shared_ptr<OrvelFile> infoFile_;
  // Wheel units not yet making a whole step (touchpads report fractions of a notch).
  int wheelRestY_ = 0;

  // Menu commands.
  void AddMenuHandlers();
  // Whether the viewer's current entry shows one picture; nil-object error without an entry.
  bool InSingleView(const ViewerInterface& viewer) const;
  // The window's own three commands, then the base's.
  MenuHandlerTable handlers_;
};
