#pragma once
// The folder window's main panel in single-picture mode: the item at FirstNum of the folder,
// large, in a picture view with its selection editing. Redraw shows a placeholder at once (the
// item's cell picture, else its icon, at half the view's smaller side) and posts a loader for
// the full picture to the viewer's background task manager; the picture replaces the
// placeholder when the loader finishes. The item is loaded again when its file's modification
// time changed since the last load, which Redraw checks each time the window asks.
//
// Six caption buttons stand over the top right corner: copy the selection, open a folder item,
// open the item in the editing window, back to the grid, previous and next item. They are told
// apart by their place in the row, never by their caption, so translated captions that happen
// to be equal still do their own thing.
//
// Redraw (the panel contract) and the view's own repaint are kept apart: a zoom click or a scroll
// drag repaints the view as it now stands; only the window's Redraw fits the picture again.
//
// Main thread only; the loader runs on a worker and calls OnImageLoaded back on the main thread,
// holding the panel weakly (a panel that is gone gets no call). The viewer is held weakly: it
// owns the window that owns this panel.
#include "panels/OrvelPanelBaseIF.h"
#include "picview/MivoImgViewEdit.h"

#include <memory>
#include <optional>

class MivoImgViewButton;
class MivoImgViewButtonLine;
class OrvelFile;
class Task;

class OrvelSingleViewPanel : public MivoImgViewEdit, public OrvelPanelBaseIF {
  Q_OBJECT

 public:
  // What the view shows of the current item. Loading: the placeholder, until the full picture
  // arrives (also when its loader failed: the placeholder stays).
  enum class ShownState { Empty, Loading, Shown };

  // The buttons in row order; a button's place in the row is its identity.
  enum class Button { Copy, Open, OpenInEditWindow, BackToList, Previous, Next };
  static constexpr int kButtonCount = 6;

  explicit OrvelSingleViewPanel(QWidget* parent = nullptr);
  ~OrvelSingleViewPanel() override;

  // The panel contract.
  void ChangeSize(int64_t /*size*/) override {}
  void ClosePanel() override {}
  int64_t Count() override;
  // The folder given; without one a new empty folder, not stored.
  std::shared_ptr<OrvelFolder> CrFolder() override;
  int64_t GetImgSize() override { return 0; }
  int64_t GetXCount() override { return 1; }
  int64_t GetYCount() override { return 1; }
  bool PostKeyEvent(const QString& key) override;
  // Shows the item at FirstNum: nothing loaded again for the item shown unchanged (it is only
  // fitted again), else the placeholder and a new loader; an item whose file is gone shows
  // nothing. Cancels the loader of an item no longer shown.
  void Redraw() override;
  // Stores the folder and forgets the item shown, so that the next Redraw loads again even for
  // the same item. Does not repaint.
  void SetFolder(std::shared_ptr<OrvelFolder> folder) override;
  Coordinates::sRange ViewRange() override { return {FirstNum(), 1}; }
  std::shared_ptr<ViewerInterface> ViewerSelfInterface() override { return viewer_.lock(); }
  void SetViewerSelfInterface(const std::shared_ptr<ViewerInterface>& viewer) override { viewer_ = viewer; }
  // Stored as given: no range check, no repaint.
  int64_t FirstNum() override { return firstNum_; }
  void SetFirstNum(int64_t n) override { firstNum_ = n; }
  QWidget* ViewObject() override { return this; }
  QImage GetPreview() override { return {}; }

  // The loader's finish: takes the picture of the current loader when that one finished and was
  // not cancelled; a replaced loader's result is never shown.
  void OnImageLoaded();

  // The selection size prompt of the view's size labels: member "w" or "h" and the value now;
  // the answer's whole part, saturated (0 when cancelled or not a number, or for another member,
  // which asks nothing).
  int64_t InputValue(const QString& member, int64_t value);

  // Updates the buttons' visibility from the item, its number, the count and the selection.
  void SetButtonVisible();
  // SetButtonVisible, then lays out and draws the visible buttons.
  void DrawButton(QPainter& g);
  // Runs the press on a visible button at (x, y); false when no button took it (then the view
  // handles the press) or when no viewer is set.
  bool ButtonDown(int64_t x, int64_t y);

  // Pointing hand over a visible button, else the view's own shapes.
  void UpdateCursor() override;

  // What is shown, for the window and the tests.
  ShownState State() const { return state_; }
  const std::shared_ptr<OrvelFile>& LastF() const { return lastF_; }
  const std::shared_ptr<Task>& TLoader() const { return loader_; }
  const std::shared_ptr<MivoImgViewButtonLine>& ToolButtons() const { return toolButtons_; }
  // The button's place in the row (null before the panel first showed).
  std::shared_ptr<MivoImgViewButton> ButtonOf(Button button) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void MakeButtons();
  void RunButton(Button button);
  // Leaves the single view for the grid of the same folder.
  void BackToList();
  // Drops the running loader, cancelling it.
  void DropLoader();
  // The picture drawn over the view's background colour.
  QImage OnBackground(const QImage& picture) const;
  void Fit() { SetScalAuto(1.0); }
  void Invalidate() { MivoImgView::Redraw(); }

  std::weak_ptr<ViewerInterface> viewer_;
  std::shared_ptr<OrvelFolder> folder_;
  int64_t firstNum_ = 0;
  std::shared_ptr<OrvelFile> lastF_;
  // The modification time of lastF_'s file when its loading began, in seconds.
  double lastModif_ = 0;
  std::shared_ptr<Task> loader_;
  ShownState state_ = ShownState::Empty;
  std::shared_ptr<MivoImgViewButtonLine> toolButtons_;
  // The last mouse event's position, for the cursor.
  std::optional<QPoint> lastMouse_;
};
