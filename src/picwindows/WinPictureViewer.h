#pragma once
// The picture viewer window: a tool strip with the zoom slider and its label, the tab bar, and
// the picture view with its overlay scroll bars. The update from state places the three areas
// from the window state's layout, mirrors the tab table in the bar and shows the current tab at
// its zoom (fitting writes the fitted zoom back); the handlers write the user's zoom, scroll and
// selection into the current tab and ask the controller to redraw. A large JPEG still being
// decoded shows as a decode at the view's size (the tab's GetPreview) while the zoom asks for no
// more pixels than it has; its landing redraws the window, which then shows the picture in its
// place. The window keeps no state of its own. Main thread.
#include "picwindows/PictureViewerBaseWindow.h"

#include "widgets/MivoTabBar.h"

#include <QString>

#include <cstdint>
#include <memory>

class AdjustableSlider;
class DefaultScrollBar;
class EditablePicture;
class ItemStatusStack;
class MivoImgViewEdit;
class PictureViewerStatus;
class PictureViewerTabBar;
class PictureWindowStatus;
class QKeyEvent;
class QLabel;
class QPainter;

class WinPictureViewer : public PictureViewerBaseWindow {
 public:
  explicit WinPictureViewer(QWidget* parent = nullptr);

  PictureViewerTabBar* MTab() const { return mTab_; }
  MivoImgViewEdit* MView() const { return mView_; }
  DefaultScrollBar* SBX() const { return sbx_; }
  DefaultScrollBar* SBY() const { return sby_; }
  QWidget* MToolBar() const { return mToolBar_; }
  AdjustableSlider* MScale() const { return mScale_; }
  QLabel* LbScale() const { return lbScale_; }

  // The zoom slider's two straight lines meeting at its midpoint: the left half 10 % to 100 %,
  // the right half 100 % to 400 %. A factor outside that range maps outside the slider.
  static double ScalePositionToFactor(int64_t position, int64_t minimum, int64_t maximum);
  static int64_t ScaleFactorToPosition(double factor, int64_t minimum, int64_t maximum);
  // Line step of the scroll bars at a zoom: 5 view points' worth of picture, at least 1.
  static int64_t ScrollLineStep(double scale);

  // The info line of a tab.
  static QString MakeStatusInfoText(const std::shared_ptr<PictureViewerStatus>& st);

  // Handlers of the user's input (also reached by tests).
  void MView_SelChanged();
  int64_t MView_InputValue(const QString& kind, int64_t current);
  void MView_MouseMove(int64_t x, int64_t y);
  void MView_MouseExit();
  void MView_ScrollChanged();
  void MView_ScaleChanged();
  void SBX_ValueChanged();
  void SBY_ValueChanged();
  void MScale_ValueChanged();
  bool LbScale_MouseDown();

  // Update from state, in the order the status change runs them.
  void MBeforeUpdateMemberPos(const std::shared_ptr<PictureWindowStatus>& st);
  // Applies r (hidden without area); true when the control changed.
  static bool SetControlRect(QWidget* control, Coordinates::sRect r);
  void MUpdateTab(const std::shared_ptr<PictureWindowStatus>& st);
  void MUpdatePanel(const std::shared_ptr<PictureViewerStatus>& st, const std::shared_ptr<PictureWindowStatus>& ws);
  void MUpdateScroll(const std::shared_ptr<PictureViewerStatus>& st);
  // The stand-in to show while the tab's picture is decoded on a worker and the zoom asks for
  // no more than its pixels; null otherwise (the picture itself is then shown).
  QImage PreviewToShow(const std::shared_ptr<PictureViewerStatus>& st, EditablePicture& img);
  void MUpdateScaleSlider();
  // Repaints the left tab's thumbnail from the view and lets its picture leave memory, its swap
  // file written on a worker (a closing tab's picture just goes); the tab now shown reads its
  // swap file back on a worker, showing its thumbnail until then.
  void TabSelectChanged(const std::shared_ptr<ItemStatusStack>& stack);
  // The view's picture fitted into g's device on the view's background colour.
  void DrawThumbnail(QPainter* g);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  // Keeps the scroll bars on the view's right and bottom edges.
  void AnchorScrollBars();
  // The handlers' guard: a controller and no update from state under way.
  bool Writable() const;

  QWidget* mToolBar_ = nullptr;
  AdjustableSlider* mScale_ = nullptr;
  QLabel* lbScale_ = nullptr;
  PictureViewerTabBar* mTab_ = nullptr;
  MivoImgViewEdit* mView_ = nullptr;
  DefaultScrollBar* sbx_ = nullptr;
  DefaultScrollBar* sby_ = nullptr;

  // ---- Tabs, closing questions and keys (WinPictureViewerTabs.cpp) ----
 public:
  using TabItem = MivoTabBar::ItemPtr;
  // The tab bar's events, turned into changes of the tab table followed by a redraw.
  void MTab_TabChanged(const TabItem& left, const TabItem& chosen);
  // True keeps the bar's tab: a close box click asks the controller to close the tab (the
  // redraw then removes it); a removal by the update from state goes ahead.
  bool MTab_TabRemoving(const TabItem& item, int64_t selectedIndex);
  void MTab_TabRemoved(const TabItem& item);
  void MTab_TabReordered(const TabItem& item, int64_t fromIndex, int64_t toIndex);
  // Moves the tab's whole stack into the window of target (null: a new window) at toIndex. The
  // stack moves only once the source has let it go: its only tab closes the source window,
  // which may ask about unsaved edits and be refused.
  void MTab_TabTearoff(const TabItem& item, int64_t fromIndex, MivoTabBar* target, int64_t toIndex);
  // The dragged item shows its tab's thumbnail, painted from the view first when it is the tab
  // on show.
  void MTab_TabDragStarted(const TabItem& item);

  // Before the window closes with several tabs: OK or Cancel; true keeps every tab. The window
  // comes to the front for each question about it, as it may be asked from elsewhere (a quit).
  bool CancelCloseAllTabs();
  // Before a tab with unsaved edits closes: save, keep or drop them; true keeps the tab. A save
  // is waited for, the windows repainting, and only a written file lets the tab go. A save that
  // waits for an edit (asked before, without a question then, or now) keeps the tab, which closes
  // once it is saved; so does a save being waited for, when the tab is closed again meanwhile.
  bool CancelCloseTab(const std::shared_ptr<ItemStatusStack>& stack);
  // The left and right arrows step through the tabs, round at either end. True: consumed (every
  // key, once there is a controller).
  bool KeyDown(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void WireTabsAndClosing();
  // The source side of a tear-off: false when the source kept the tab.
  bool LetGoOfStack(int64_t fromIndex);
  // Brings the window to the front before a question about it.
  void AskInFront();
};
