#pragma once
// The floating window in which a filter dialog previews when its caller has no view to preview
// in: one MivoImgViewEdit filling it, the picture fitted (never enlarged), the dialog's render
// painted over it. Shown without taking activation, so the modal dialog shown after it stays
// active and above it; transient for the front window as it first shows (the window whose
// picture it previews), so that it opens above that window. The user may move, resize and minimise it but not close it: the dialog
// closes it (and it deletes itself then).
//
// Main thread only.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

class MivoImgViewEdit;

class WinCIFilterPreview : public QWidget {
  Q_OBJECT

 public:
  // Parentless on purpose: a child of the modal dialog would escape its modality, and a window
  // kept for its parent would stay above the dialog.
  WinCIFilterPreview();
  ~WinCIFilterPreview() override;

  // Sizes, places and shows the window with the picture fitted into the view; the view, or
  // null (the window stays hidden) for a null picture.
  MivoImgViewEdit* SetPicture(const QImage& picture);
  // Repaints the view with the preview as the last render left it.
  void RedrawPreview();
  MivoImgViewEdit* MainView() const { return mainView_; }

  // Where the window goes for a picture on a screen's available area: the picture fitted into
  // at most 1024 x 768 and three quarters of the screen (enlarged too), at least 400 x 300,
  // centred.
  static QRect PlaceFor(const QRect& screen, QSize picture);

  // Closes the window; user requests to close it are refused.
  void CloseByOwner();

 signals:
  // The picture's size on screen changed with the window's: a render at the old size no longer
  // fits.
  void Refitted();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void KeepOverFrontWindow();
  MivoImgViewEdit* mainView_ = nullptr;
  bool closing_ = false;
};
