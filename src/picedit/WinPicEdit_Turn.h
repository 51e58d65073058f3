#pragma once
// The rotate edit's settings dialog: an angle in whole degrees, whether the canvas grows to the
// turned picture, and the background colour, with a small preview of ParmPreviewPic turned so.
// The last confirmed settings live in the edit settings store under "TurnPictureWithRadian":
// "R" (the angle), "Resize", "BackC" and "UserSelectedOK" (True only after Execute). The first
// use stores the defaults even when cancelled; a stored entry lacking a key (or holding another
// kind) takes that key's default with a log row.
// The angle text is read as its leading number, truncated toward zero, then reduced to -359..359
// keeping its sign; no message for any text.
// Use: set ParmPreviewPic, exec() (Cancel or the close button answer Rejected), then
// GetSettingDict and GetPreviewOfResult. Main thread only.
#include "core/Dictionary.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>

class ColorWell;
class QCheckBox;
class QLineEdit;
class QPushButton;

class WinPicEdit_Turn : public QDialog {
  Q_OBJECT

 public:
  // The store's name of these settings.
  static QString EditFunctionName() { return QStringLiteral("TurnPictureWithRadian"); }

  explicit WinPicEdit_Turn(QWidget* parent = nullptr);

  QImage ParmPreviewPic;

  // An independent copy of the settings.
  std::shared_ptr<Dictionary> GetSettingDict() const;
  // The last preview; null before one was made.
  QImage GetPreviewOfResult() const { return previewOfResult_; }
  // The angle field's text as whole degrees within -359..359.
  int64_t Angle() const;
  // Recomputes the preview from the controls and repaints it.
  void DrawPreview();

  QLineEdit* EFAngle() const { return angle_; }
  QCheckBox* CBReSize() const { return resize_; }
  ColorWell* CanBGColor() const { return colorWell_; }
  QPushButton* ExecuteButton() const { return execute_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class PreviewCanvas;

  void LoadSettings();
  void Execute();
  // The preview's picture from the controls; the allocator's exceptions pass through.
  QImage TurnedPreview() const;

  std::shared_ptr<Dictionary> settingDict_;
  QImage previewOfResult_;
  QColor bgColor_ = QColor(0, 0, 0);
  bool opened_ = false;

  PreviewCanvas* canvas_ = nullptr;
  QLineEdit* angle_ = nullptr;
  QPushButton* execute_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QCheckBox* resize_ = nullptr;
  ColorWell* colorWell_ = nullptr;
};
