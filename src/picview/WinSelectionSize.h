#pragma once
// The sheet in which the user types a picture view's selection in picture pixels: left, top,
// width and height, each row with the range its value may take. Every edit is previewed on the
// view as the selection, clipped to the picture; OK keeps the typed rectangle clipped to the
// picture, Cancel puts the selection back exactly as it was. Main thread only.
#include "core/Coordinates.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class MivoImgView;
class QLabel;
class QLineEdit;
class QPushButton;

class WinSelectionSize : public QDialog {
  Q_OBJECT

 public:
  explicit WinSelectionSize(QWidget* parent = nullptr);
  ~WinSelectionSize() override;

  // Runs the sheet over parentWindow for the view's selection with the field of member (1 left,
  // 2 top, 3 width, 4 height; any other value left) focused and its text selected; returns when
  // the result has been stored in the view (SelectRect, then Redraw). Nothing without a view
  // or without a picture in it.
  void ShowModalWithin(QWidget* parentWindow, MivoImgView* view, int64_t member);

  QPushButton* PBOk = nullptr;
  QPushButton* PBCancel = nullptr;
  QLineEdit* TFLeft = nullptr;
  QLineEdit* TFTop = nullptr;
  QLineEdit* TFWidth = nullptr;
  QLineEdit* TFHeight = nullptr;
  QLabel* LbPxLeft = nullptr;
  QLabel* LbPxTop = nullptr;
  QLabel* LbPxWidth = nullptr;
  QLabel* LbPxHeight = nullptr;

 protected:
  // The steps before and after the modal run, apart so that a test can drive a shown sheet.
  bool Begin(QWidget* parentWindow, MivoImgView* view, int64_t member);
  void Finish();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLineEdit* Field(int64_t member) const;
  QLabel* RangeLabel(int64_t member) const;
  // The rectangle the four fields hold now; a text without a leading number reads as 0.
  Coordinates::sRect CurrentValue() const;
  // Shows the range of member's row (the others read "px") and previews the fields on the view.
  void UpdatePxRange(int64_t member);
  void PBOk_Action();
  void PBCancel_Action();

  Coordinates::sSize maxSize_;
  Coordinates::sRect initialRect_;
  bool isOkSelected_ = false;
  QPointer<MivoImgView> PreviewView;
};
