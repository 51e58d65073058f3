#pragma once
// The picture view: one picture centred in the view at a display scale, scrolled by two offsets,
// with BackgroundColor around it; over it the selection (the rest of the picture dimmed, its
// width and height written at its edges), a cross of guide lines labelled with picture
// coordinates, and last the Paint event, so that an owner or a subclass draws on top.
//
// The geometry lives in ImgViewGeometry; this class paints it and raises the events. Operations
// do not repaint by themselves: owners call Redraw after changing the picture, the scale or the
// scroll.
//
// While a picture pixel covers at most 2 device pixels, the view keeps a copy of the whole
// picture pre-scaled to device pixels and paints from it unscaled. The copy is built when the
// picture is set and by a paint that finds none while no mouse button is held; meanwhile the
// picture is drawn scaled (unsmoothed while a button is held). A copy made for another device
// scale (the window moved to another screen) is dropped by the next paint. A picture whose
// colours are converted for the screen (SetColourSpace) gets its copy made and converted on a
// worker, and the view repaints when it is in; until then (and zoomed in beyond the copies) the
// paint converts only what it draws, at most the view's worth of pixels, never a whole picture.
//
// Mouse: every press goes to the owner's MouseDown first; otherwise the keys held, the enabled
// modes and the pointer pick one operation (see DragMode). A press is always accepted, so it
// never reaches the parent; a press whose operation acts at once (zoom, label input) or that
// no mode allows is declined, and its drags and release are dropped.
//
// Main thread only.
#include "core/Coordinates.h"
#include "picview/ImgViewGeometry.h"

#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

class MivoImgView : public QWidget {
  Q_OBJECT

 public:
  // The owner's handlers; an empty one counts as not handled (false, 0).
  struct EventHandlers {
    std::function<void()> SelChanged;
    // The last step of every paint, to draw over the view.
    std::function<void(QPainter& g)> Paint;
    // A size label was clicked: name "w" or "h" and the current value; a result of 1 or more
    // becomes the new width or height. May run a modal dialog.
    std::function<int64_t(const QString& name, int64_t value)> InputValue;
    // First on every press, in view points; true takes the press, whose drags and release then
    // come as MouseDrag and MouseUp.
    std::function<bool(int64_t x, int64_t y)> MouseDown;
    std::function<void(int64_t x, int64_t y)> MouseDrag;
    std::function<void(int64_t x, int64_t y)> MouseUp;
    // Every pointer move, before the view's own handling.
    std::function<void(int64_t x, int64_t y)> MouseMove;
    std::function<void()> ScaleChanged;
    std::function<void()> ScrollChanged;
    // At the first show.
    std::function<void()> Open;
  };

  // The pointer shapes the view shows; None clears the view's own cursor.
  enum class CursorShape {
    None,
    StandardPointer,
    HandOpen,
    HandClosed,
    ArrowNorthwestSoutheast,
    ArrowNortheastSouthwest,
    ArrowEastWest,
    ArrowNorthSouth,
    FingerPointer,
    MagnifyLarger,
    MagnifySmaller,
    Cross,
  };

  explicit MivoImgView(QWidget* parent = nullptr);
  ~MivoImgView() override;

  EventHandlers Events;
  // What the user may do with the mouse: draw and edit a selection, scroll by dragging, zoom by
  // clicking with Space + Ctrl (Alt to zoom out).
  bool EnableModeSelect = true;
  bool EnableModeScroll = true;
  bool EnableModeZoom = true;
  QColor BackgroundColor{128, 128, 128};
  QColor GuideColor{221, 221, 221};

  // The picture shown; a null picture for none. Setting it keeps scale, offsets, selection and
  // guides, rebuilds the pre-scaled copy at once (unless the owner fits the picture next, which
  // leaves the copy to the paint) and does not repaint.
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& picture, bool fitNext = false);
  // The colour space of the pictures given without one of their own (an edit's result keeps
  // the file's colours but not the mark of them). What the view paints is converted to sRGB
  // from the picture's own colour space, else this one (DisplayColours); invalid, the default,
  // is sRGB. The pixels the view hands out stay as they were given.
  void SetColourSpace(const QColorSpace& space);
  // A smaller decode standing in for a picture of width x height that is not there yet: the
  // view places, scales and scrolls as for the picture and paints the stand-in stretched over
  // it, while Image() stays null. Whatever needs the picture's own pixels (the selected part, a
  // copy, the visible part, an editor's source) first takes it from picture, which may wait for
  // it. SetImage with the picture of that size replaces the stand-in and moves nothing.
  void SetPreview(const QImage& preview, int64_t width, int64_t height, std::function<QImage()> picture);
  // The stand-in while one is shown, else null.
  const QImage& Preview() const { return preview_; }
  // The picture, or the stand-in while there is one: what the view paints.
  const QImage& ShownImage() const { return image_.isNull() ? preview_ : image_; }
  // Takes the picture in place of the stand-in, waiting for it; nothing without a stand-in.
  void TakePicture();
  // The colour space the view converts what it paints from (ShownImage's own, else the one set);
  // invalid for sRGB.
  QColorSpace ShownColourSpace() const;

  // View points per picture pixel. A value not above 0 (NaN too) or equal to the current one
  // changes nothing; otherwise the offsets follow (the point at the centre stays) and
  // ScaleChanged is raised.
  double ResizeScale() const { return geo_.Scale(); }
  void SetResizeScale(double v);
  // Device pixels per picture pixel.
  double ResizeActualScale() const { return geo_.Scale() * ScaleFactor(); }

  // Offsets in view points from the centred position; writes clamp to the range and raise
  // ScrollChanged when a stored offset changed (SetScrollXY once for both).
  int64_t ScrollX() const { return geo_.ScrollX(); }
  int64_t ScrollY() const { return geo_.ScrollY(); }
  void SetScrollX(int64_t v);
  void SetScrollY(int64_t v);
  void SetScrollXY(int64_t x, int64_t y);
  int64_t ScrollXMaximum() const;
  int64_t ScrollYMaximum() const;
  int64_t ScrollXMinimum() const { return -ScrollXMaximum(); }
  int64_t ScrollYMinimum() const { return -ScrollYMaximum(); }

  // Fits the picture into the view, never above maxScale, centres it and drops the
  // pre-scaled copy.
  void SetScalAuto(double maxScale);

  // Picture pixels to view points and back (not clipped).
  Coordinates::sRect ToViewRect(Coordinates::sRect r) const;
  Coordinates::sRect ToSourceRect(Coordinates::sRect r) const;

  // The selection in picture pixels. SelectRect stores r as it is (neither normalised nor
  // clipped); each of the three raises SelChanged. None of them repaints.
  Coordinates::sRect Selection() const { return geo_.Selection(); }
  void SelectRect(Coordinates::sRect r);
  void SelectAll();
  void SelectNone();

  // Guides in picture pixels; negative = none.
  int64_t GuideX() const { return geo_.GuideX; }
  int64_t GuideY() const { return geo_.GuideY; }
  void SetGuideX(int64_t v) { geo_.GuideX = v; }
  void SetGuideY(int64_t v) { geo_.GuideY = v; }
  // When set, the guides follow the pointer also without a selection; clearing it clears them.
  bool ShowGuideAlways() const { return geo_.ShowGuideAlways(); }
  void SetShowGuideAlways(bool on) { geo_.SetShowGuideAlways(on); }

  // New pictures: the selected part (parts outside the picture stay white), and the visible
  // part at the picture's own pixel size and resolution (with its alpha). Null without a picture
  // or an empty selection / visible part; an allocation failure throws ErrMng::OrvelException.
  QImage SelectionImage();
  QImage DisplayImage();
  // What Copy puts on the clipboard: the selected part, else the whole picture; null without
  // a picture.
  QImage CopiedImage();

  // A one-line label in the painter's pen colour and font with its left edge, centre or right
  // edge at x (hAlign 0, 1, 2) and its baseline, top, middle or bottom at y (vAlign 0, 1, 2, 3),
  // optionally on a dark rounded badge. Nothing for a null painter or an empty text.
  void DrawText(QPainter* g, const QString& text, int64_t x, int64_t y, int64_t hAlign, int64_t vAlign,
                bool badge) const;

  // Sets the pointer shape for the pointer's current place and the keys held now. A subclass
  // that paints controls over the view picks their shape first.
  virtual void UpdateCursor();
  CursorShape CurrentCursor() const { return cursor_; }

  // Repaints the whole view later, without erasing it first.
  void Redraw() { update(); }

  // Whether the pre-scaled copy exists now, and its size in device pixels.
  bool HasResizedImage() const { return !resized_.isNull(); }
  QSize ResizedImageSize() const { return resized_.size(); }

 protected:
  Coordinates::sRect ImageArea() const;
  Coordinates::sRect ImageSourceArea() const;
  std::vector<Coordinates::sRect> BackgroundArea() const;
  Coordinates::sRect ImageSourceRect() const { return geo_.ImageSourceRect(); }
  // Moves the guides for a pointer position; true when the view must be repainted.
  bool UpdateGrid(int64_t x, int64_t y);

  Coordinates::sRect SelSizeArea(bool widthLabel) const { return Geo().SelSizeArea(widthLabel); }

  // The operation of the current or last press: -1 none (or the owner took the press), 0 draw
  // or resize the selection, 1 scroll, 2 move the selection, 3 zoom in, 4 zoom out, 5 type
  // the width or height. Kept until the next press chooses again.
  int64_t DragMode = -1;
  // Operation 0: the fixed corner (picture pixels); 1: the previous pointer position (view
  // points); 2: the grabbed point's offset from the selection's corner (picture pixels).
  Coordinates::sPoint PDragStart;
  // While an edge is dragged: keep the selection's x and w (LockW) or y and h (LockH).
  bool SelectionLockW = false;
  bool SelectionLockH = false;

  // The mouse protocol in view points; MouseDownAt's result says whether the press's drags and
  // release follow.
  bool MouseDownAt(int64_t x, int64_t y);
  void MouseDragAt(int64_t x, int64_t y);
  void MouseUpAt(int64_t x, int64_t y);
  void MouseMoveAt(int64_t x, int64_t y);

  // Device pixels per view point.
  virtual double ScaleFactor() const { return devicePixelRatioF(); }
  // Runs after the view's own drawing and before the Paint event (a subclass's preview).
  virtual void PaintBeforeOwner(QPainter& g) { (void)g; }
  // After every write of the picture or the selection (a subclass mirrors them for workers).
  virtual void ImageStored() {}
  virtual void SelectionStored() {}

  void SetCursorShape(CursorShape shape);

  // Every change of the selection goes through here.
  void StoreSelection(Coordinates::sRect r);
  void RaiseSelChanged();
  // The geometry with the view's current size.
  const ImgViewGeometry& Geo() const;
  ImgViewGeometry& Geo();

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct CacheKey {
    qint64 image = 0;
    double scale = 0;
    double sf = 0;
    bool operator==(const CacheKey&) const = default;
  };

  void CreateResiedImage();
  // Posts the making of the copy converted to the screen's colours to the worker.
  void MakeConvertedCopyLater(const CacheKey& key, const QImage& shown, int64_t w, int64_t h,
                              const QColorSpace& space);
  // On the main thread, when that copy (null: not made, failure says why when known) is in.
  void ConvertedCopyLanded(const CacheKey& key, const QImage& copy, const QString& failure);
  // Drops the copy, and the one on its way.
  void DropResizedImage();
  void PaintView(QPainter& g);
  void PaintSelection(QPainter& g);
  void PaintGuides(QPainter& g);
  void RaiseScaleChanged();
  void RaiseScrollChanged();
  void OnDrag(int64_t x, int64_t y);
  void LabelInput(int64_t x, int64_t y);
  void StartSelectionDrag(int64_t x, int64_t y);
  CursorShape CursorFor(int64_t x, int64_t y) const;

  mutable ImgViewGeometry geo_;
  QImage image_;
  QImage preview_;
  std::function<QImage()> comingPicture_;
  QImage resized_;
  // The converted copy the worker is making, until it lands; wanted goes false when it is dropped.
  struct ComingCopy {
    CacheKey key;
    std::shared_ptr<std::atomic<bool>> wanted;
  };
  std::optional<ComingCopy> coming_;
  QColorSpace colourSpace_;
  double resizedSf_ = 0;
  // A copy refused for the picture size limit is not asked for again until the picture, the
  // scale or the device scale changes (a paint would otherwise log a failure every frame).
  std::optional<CacheKey> refused_;
  bool opened_ = false;
  // The press in progress was accepted: its drags and release are handled.
  bool pressAccepted_ = false;
  // The selection when a move began, to announce a move that changed it at the release.
  Coordinates::sRect moveStart_;
  CursorShape cursor_ = CursorShape::None;
};
