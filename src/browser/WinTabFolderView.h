#pragma once
// The tabbed folder browser window: a toolbar (icon-size slider, back and forward, view mode,
// the places of the shared toolbar store, search), the tab bar, a sidebar (directory tree over
// the side preview), the grid or single-picture panel and a scroll bar. Its members are child
// widgets of the content area, made in one fixed order and reached by accessors named after
// them (their objectName too). No Qt layout places them: each status update of the viewer sets
// their rectangles (SetControlRect) and ControlAnchors keeps their anchored edges when a parent
// is resized.
//
// Before its viewer opens the window only shows its background and the splitter MSideSep. The
// content area (below the menu bar) is the size the viewer's state holds. Main thread only; the
// window is deleted when it closes.
#include "browser/FolderViewerTabBar.h"
#include "viewer/ViewerBaseWindow.h"

#include "browser/FolderViewerSep.h"  // callers of MSideSep()/MSidebarSepV() use it as a widget

#include <QPointer>

#include <functional>
#include <memory>

class ControlAnchors;
class FolderViewerDirTree;
class FolderViewerToolBar;
class IncrementalFileSearchIF;
class ItemStatusStack;
class MivoFolderTreeListItem;
class MivoTabBar;
class MivoTabItem;
class MonoColorButton;
class OrvelFile;
class OrvelFileViewPanel;
class OrvelFolder;
class OrvelFolderListbox;
class OrvelSingleViewPanel;
class OrvelPanelBaseIF;
class QAction;
class QKeyEvent;
class QWheelEvent;
class QLabel;
class QMenu;
class QMimeData;
class QScrollBar;
class QTimer;
class SidePreviewIF;
class SideFilePreview;
class SmoothSlider;
class ViewerStatus;

class WinTabFolderView : public ViewerBaseWindow {
  Q_OBJECT

 public:
  explicit WinTabFolderView(QWidget* parent = nullptr);
  ~WinTabFolderView() override;

  // The members; each throws NilObjectException once its widget has gone.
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

  // Menu commands. The window's table: its own Select All, Select None and Copy first, then
  // the base's handlers in a fixed order; made once, in the construction.
  // Select None: no item selected in grid mode, an empty picture selection in single view.
  bool _EditSelectNone_Action() override;
  // Copy, single view only: the selected part of the picture, else the whole picture, goes to
  // the clipboard; true also when there is no picture. In grid mode false, the clipboard
  // untouched, so that the application's Copy may run.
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
  void Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status);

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
  // The strip: lays the toolbar's places out again when the toolbar moved, resized, showed or
  // hid; the slider (disabled in single view, else showing the entry's size), Back and Forward
  // from the tab's history, the view buttons' checks and the search field's folder.
  void MUpdateToolbar(const std::shared_ptr<ItemStatusStack>& stack, const std::shared_ptr<ViewerStatus>& current,
                      bool toolbarChanged);
  // Lays out the sidebar, keeps the tree on the folder shown and feeds the side preview the
  // folder and the focus file (handed again whenever the sidebar changed).
  void MUpdateSidebar(const std::shared_ptr<ViewerWindowStatus>& status, bool sidebarChanged,
                      const std::shared_ptr<OrvelFile>& focus);
  // Hands the main panel its icon size, folder, first item and sort, and sets the scroll bar;
  // redraws the panel when any of these or its place changed.
  void MUpdatePanel(const std::shared_ptr<ViewerStatus>& current, bool panelChanged);
  // Points the file information at the focus file, else at the folder shown.
  void MUpdateFInfo(const std::shared_ptr<ViewerStatus>& current, const std::shared_ptr<OrvelFile>& focus);
  // Makes MToolbar, MTabbar, MSidebar and MScrollY visible.
  void ShowMember();

  // The start-up check, 2 s after creation: a missing folder is logged under "WinOrvelViewer"
  // and the home folder is opened.
  void TimerContInitChecker_Action();
  // Select All: offered to the grid first while it has the focus; then every item of the
  // folder in grid mode, the whole picture in single view; true when it did so.
  bool _EditSelectAll_Action() override;
  // A row of the directory tree was selected: its folder is opened in the current tab unless
  // it is the folder shown.
  void MDirList_Change(const std::shared_ptr<MivoFolderTreeListItem>& item);

  // Runs the grid's context menu; the default is QMenu::exec at the pointer. Tests put their
  // own; nullptr restores the default.
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
  static void SetMenuRunner(MenuRunner runner);

  // ---- Tabs: the tab bar is a view of the tab table; its events become table or viewer
  // operations followed by a redraw, and MUpdateTab brings the bar back in line.
  // The tab step of the pass: the bar's count, order, targets (by identity) and selection made
  // to match the table. Reads only the table; never moves, shows or hides the bar.
  void MUpdateTab(const std::shared_ptr<ViewerWindowStatus>& status, bool tabbarChanged);
  void MTabbar_Open();
  // The "+" item appended a tab: a new tab on the home folder (the item goes again on failure).
  void MTabbar_TabAdded(const std::shared_ptr<MivoTabItem>& item);
  void MTabbar_TabChanged(const std::shared_ptr<MivoTabItem>& previous, const std::shared_ptr<MivoTabItem>& current);
  // True keeps the item: a user's close goes to the viewer, whose pass then trims the bar.
  bool MTabbar_TabRemoving(const std::shared_ptr<MivoTabItem>& item, int64_t selectedIndex);
  void MTabbar_TabRemoved(const std::shared_ptr<MivoTabItem>& item);
  void MTabbar_TabReordered(const std::shared_ptr<MivoTabItem>& item, int64_t fromIndex, int64_t toIndex);
  // Files dropped on a tab (already made current) go into the folder it shows.
  void MTabbar_DropObject(const QMimeData* data, int64_t index, Qt::DropAction action);
  // A dragged tab released outside this bar: its history moves to the bar's window below the
  // pointer, or to a new window when there is none.
  void MTabbar_TabTearoff(const std::shared_ptr<MivoTabItem>& item, int64_t index, MivoTabBar* toBar, int64_t toIndex);
  // Raises and activates the viewer's window (the one a torn tab went to).
  static void BringToFront(const std::shared_ptr<ViewerInterface>& viewer);

  // ---- Sidebar: the tree, the side list and the two separators ----
  // The tree opened: it takes drags of local files and lists the volumes' folders.
  void MDirList_Open();
  // Files dropped on a tree row are moved into its folder, copied with Ctrl held (copies into
  // their own folder get free names). A row that holds no existing folder, or a drop without
  // local files, does nothing; a failure is shown by the copy engine and logged.
  void MDirList_DropObject(const QMimeData* item, int64_t row);
  // The side list was handed a file: its selected row follows the folder's focused item.
  void MPreviewS_FileChanged();
  // The side list's row changed: that item becomes the only selected and the focused one.
  void MPreviewS_Change();
  // The separators. Their limits and tops are the content area's coordinates: MSidebarSepV
  // moves between 100 and the sidebar's height less 100, MSideSep between 0 and the content's
  // width less 80, both as set at the press.
  void MSidebarSepV_Open();
  bool MSidebarSepV_MouseDown(int64_t x, int64_t y);
  void MSidebarSepV_MouseDrag(int64_t x, int64_t y);
  void MSideSep_Open();
  bool MSideSep_MouseDown(int64_t x, int64_t y);
  void MSideSep_MouseDrag(int64_t x, int64_t y);
  // Released at a left of 69 or less: the sidebar hides and keeps the width it had before the
  // drag, for the View menu to bring it back.
  void MSideSep_MouseUp(int64_t x, int64_t y);
  // A control's top in the content area's coordinates, and its move there.
  int ContentTop(const QWidget* control) const;
  void SetContentTop(QWidget* control, int top);
  // ---- Navigation strip, keys and mouse wheel ----
  // Each handler changes the viewer's state and asks for a redraw; the status pass then brings
  // the strip in line (MUpdateToolbar). Without a viewer they do nothing.
  // In single view back to the grid (the history stays); else one entry older.
  void Back();
  // One entry newer, in both views; the entry brings its own view mode.
  void Forward();
  // To the grid when in single view, and to single view when in the grid. A toggle that is
  // not pressed asks for nothing.
  void ToGrid(bool pressed = true);
  void ToSingle(bool pressed = true);
  // In single view back to the grid only; else the enclosing folder of the folder shown, as a
  // new entry (or a new window, as Open decides). Nothing for a missing folder or at "/".
  void Up();
  // The slider's value becomes the entry's thumbnail size; the size label always follows it.
  void MIconSize_ValueChanged(int value);
  // The bar counts rows in the grid and pictures in single view; a value equal to the entry's
  // row (the status pass writing the bar) changes nothing.
  void MScrollY_ValueChanged(int value);
  // The toolbar keeps its places clear of the strip's controls on both sides.
  void MToolbar_Open();
  // A highlighted result of the folder shown becomes the only selected item, its row scrolled
  // to the top as far as the folder allows. Other results ("history") are not followed.
  void TFSearch_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type);
  // A chosen folder opens in this viewer; any other item opens by its kind elsewhere.
  void TFSearch_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString& type);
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

 private:
  void AttachStripHandlers();
  IncrementalFileSearchIF* SearchField() const;
  // The entry shown; null without a viewer.
  std::shared_ptr<ViewerStatus> CurrentEntry() const;
  // ViewerOFI_SetViewType with type, then a status pass.
  void SetViewType(const QString& type);
  // Wheel units not yet making a whole step (touchpads report fractions of a notch).
  int wheelRestY_ = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateToolbarControls();
  void AttachHandlers();
  // The viewer events of the base.
  void Event_ViewerOpen(const std::shared_ptr<ViewerInterface>& viewer);
  void Event_ViewerRedrawReqired();
  // Makes the content area width x height, the menu bar coming on top.
  void ResizeContent(int width, int height);
  int MenuBarHeight(int width) const;
  void RunContextMenu(const QPoint& globalPos);

  QPointer<QWidget> content_;
  QPointer<OrvelFileViewPanel> panelM_;
  QPointer<FolderViewerTabBar> tabbar_;
  QPointer<QTimer> initChecker_;
  QPointer<QWidget> sidebar_;
  QPointer<SideFilePreview> previewM_;
  QPointer<FolderViewerSep> sidebarSepV_;
  QPointer<FolderViewerDirTree> dirList_;
  QPointer<OrvelFolderListbox> previewS_;
  QPointer<FolderViewerSep> sideSep_;
  QPointer<OrvelSingleViewPanel> panelS_;
  QPointer<QScrollBar> scrollY_;
  QPointer<FolderViewerToolBar> toolbar_;
  QPointer<QLabel> staticText1_;
  QPointer<QLabel> staticText21_;
  QPointer<QLabel> stSize1_;
  QPointer<QLabel> stSize_;
  QPointer<QWidget> tfSearch_;
  QPointer<SmoothSlider> iconSize_;
  QPointer<QLabel> staticText3_;
  QPointer<MonoColorButton> btnBack_;
  QPointer<MonoColorButton> btnPrev_;
  QPointer<MonoColorButton> btnModeM_;
  QPointer<MonoColorButton> btnModeS_;

  ControlAnchors* anchors_ = nullptr;
  // Sidebar: the width MSideSep's release gives back when it hides the sidebar.
  int64_t sidebarWidthAtPress_ = 0;

  // Menu commands.
  void AddMenuHandlers();
  // Whether the viewer's current entry shows one picture; nil-object error without an entry.
  bool InSingleView(const ViewerInterface& viewer) const;
  // The window's own three commands, then the base's.
  MenuHandlerTable handlers_;
};
