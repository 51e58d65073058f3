#pragma once
// The picture view as an editor: it implements MivoImgEditor, through which edit tasks reach
// the picture, the selection and a live filter preview. The preview covers the visible part of
// the selection (of the whole picture without one); the caller draws into the output picture
// that GetPreviewOut hands out, in the picture's own colours as its source, and the view paints
// it there in the screen's colours, after its own drawing and before the Paint event, until
// OnPreviewEnd.
//
// The source of a preview is the picture itself: a stand-in on show (SetPreview) is replaced by
// it first.
//
// Main thread, except GetImage and GetSelectionRect: those return copies of the picture and the
// selection kept under a lock and refreshed on the main thread at every change, so a worker
// never reads the view while it changes.
#include "picview/MivoImgView.h"
#include "widgets/MivoImgEditor.h"

#include <memory>
#include <mutex>

class MivoImgViewEdit : public MivoImgView, public MivoImgEditor {
  Q_OBJECT

 public:
  explicit MivoImgViewEdit(QWidget* parent = nullptr);
  ~MivoImgViewEdit() override;

  // The preview output while a preview is shown, else null.
  std::shared_ptr<QImage> PreviewImg;

  std::shared_ptr<QImage> GetPreviewOut() override;
  QImage GetPreviewSource() override;
  // Repaints before returning; ShouldDrawPreviewBackground holds flag during that paint.
  void OnPreviewUpdate(bool flag) override;
  void OnImageUpdate(const QImage& pic) override;
  QImage GetImage() override;
  Coordinates::sRect GetSelectionRect() override;
  void OnPreviewEnd() override;

 protected:
  bool ShouldDrawPreviewBackground = false;

  void PaintBeforeOwner(QPainter& g) override;
  void ImageStored() override;
  void SelectionStored() override;

 private:
  // The visible part of the selection, or of the whole picture without one, in picture pixels.
  Coordinates::sRect GetPreviewSourceArea() const;

  // The preview as last shown, converted to the screen's colours, with what it was made from.
  QImage shownPreview_;
  qint64 shownPreviewOf_ = 0;
  QColorSpace shownPreviewSpace_;

  std::mutex sharedMutex_;
  QImage sharedImage_;
  Coordinates::sRect sharedSelection_;
};
