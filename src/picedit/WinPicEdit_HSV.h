#pragma once
// The colour change's settings dialog. A pop-up picks the mode, HSV (a hue shift in hundredths
// of a turn, -50..50, and saturation and value factors in percent, 0..200) or RGB (three channel
// offsets, -255..255); three sliders set the values and a preview shows their effect on the
// picture at once; OK or Cancel answers.
//
// The settings are the edit settings store's own record "ChangeColorHSV" ("H", "S", "V", "R",
// "G", "B", "AnsExchangeType", "UserSelectedOK", "EditFunctionName"), not a copy: every slider
// move is at once the stored state, so the next opening starts where this one ended whether the
// user confirmed or not. The first opening makes the record and stores it before any answer.
// A stored record lacking a key (or holding a value of another kind) gets that key's new-record
// value, with an error row in the log, and the dialog opens normally; stored values outside a
// slider's range are brought into it. The mode is compared ignoring letter case and written
// back as "HSV" or "RGB"; any other mode than HSV opens as RGB.
//
// The sliders' and the pop-up's change handlers also run for changes the dialog makes itself:
// restoring the record and switching modes go through them. A mode switch starts the new mode
// at its neutral values; Reset puts the current mode back to them.
//
// Use (as the colour change edit does): a new dialog per request; ShowWithPreviwPicture runs it
// application-modal until OK, Cancel, Escape or the close button; then GetSettingDict (an
// independent copy) and CloseSetting. Main thread only.
#include "picedit/WinPicEdit_HSV_IF.h"

#include "core/Dictionary.h"

#include <QDialog>
#include <QImage>

#include <memory>

class MivoImgView;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class WinPicEdit_HSV : public QDialog, public WinPicEdit_HSV_IF {
  Q_OBJECT

 public:
  // The store's name of these settings.
  static QString EditFunctionName() { return QStringLiteral("ChangeColorHSV"); }

  explicit WinPicEdit_HSV(QWidget* parent = nullptr);
  ~WinPicEdit_HSV() override;

  // The record's "UserSelectedOK"; false before a record is bound.
  bool IsUserAnserOk() override;
  QString SigName() override { return EditFunctionName(); }
  // An independent copy of the record; an empty dictionary before one is bound.
  std::shared_ptr<Dictionary> GetSettingDict() override;
  // Binds the record, restores the controls from it, previews on picture and runs the dialog
  // application-modal; window is not used.
  void ShowWithPreviwPicture(const QImage& picture, QWidget* window) override;
  // Closes the window and lets go of the pictures.
  void CloseSetting() override;

  // Recomputes the preview from the unchanged source; nothing without a source or a record.
  void DrawPreview();
  // The preview's picture: the source changed by the record's values; the allocator's
  // exceptions pass through.
  QImage ColouredPreview() const;
  // "HSV" or "RGB" in any letter case: the sliders' ranges and neutral values, the labels and
  // the record's values of that mode, and last the mode itself. Anything else changes nothing.
  void SetExchangeType(const QString& mode);

  // The preview source; the dialog never changes it.
  QImage ParmPreviewPic;
  // The bound record (the store's own), null before ShowWithPreviwPicture.
  const std::shared_ptr<Dictionary>& SettingDict() const { return settingDict_; }
  // The last preview, the picture CanPreview shows.
  const QImage& AttachedPreview() const { return attachedPreview_; }

  QSlider* SlH() const { return slH_; }
  QSlider* SlS() const { return slS_; }
  QSlider* SlV() const { return slV_; }
  QLabel* STTagH() const { return tagH_; }
  QLabel* STTagS() const { return tagS_; }
  QLabel* STTagV() const { return tagV_; }
  QLabel* STH() const { return stH_; }
  QLabel* STS() const { return stS_; }
  QLabel* STV() const { return stV_; }
  QPushButton* PushButton1() const { return ok_; }
  QPushButton* PushButton2() const { return cancel_; }
  QPushButton* PushButton3() const { return reset_; }
  QComboBox* PopupMenu1() const { return popup_; }
  MivoImgView* CanPreview() const { return preview_; }

 public slots:
  // Cancel, Escape and the close button.
  void reject() override;

 protected:
  bool event(QEvent* event) override;

 private:
  void BuildControls();
  // Makes the record, or repairs the stored one, and shows it in the controls.
  void BindRecord();
  void SliderChanged(QSlider* slider, int value);
  void PushButton1_Action();
  void PushButton3_Action();
  void PopupMenu1_Change(int row);

  std::shared_ptr<Dictionary> settingDict_;
  QImage attachedPreview_;

  QSlider* slH_ = nullptr;
  QSlider* slS_ = nullptr;
  QSlider* slV_ = nullptr;
  QLabel* tagH_ = nullptr;
  QLabel* tagS_ = nullptr;
  QLabel* tagV_ = nullptr;
  QLabel* stH_ = nullptr;
  QLabel* stS_ = nullptr;
  QLabel* stV_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* reset_ = nullptr;
  QComboBox* popup_ = nullptr;
  MivoImgView* preview_ = nullptr;
};
