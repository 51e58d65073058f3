#pragma once
// The custom filter edit's settings dialog: a 5 x 5 grid of kernel cells (EFCell, index =
// row x 5 + column, centre 12) with a weight that follows the cell total (EFWeight, typed by
// hand with the automatic box CheckBox1 off), a paint mode (PopMode) and an amount (SlAlpher,
// 1..100), a 120 x 120 crop of the picture (Canvas1) and the same crop filtered (Canvas2),
// recomputed after every change. Save and Open keep filters as files holding PictureFilter's
// one-line text form, in the data folder's "フィルタ" (home when it is missing; never created).
//
// Numbers: a cell's number is the number its text begins with ("12abc" counts 12, "abc" 0),
// truncated toward zero and kept within PictureFilter::kMinCell..kMaxCell; the weight is read
// the same way but not truncated. Open refuses, with a warning naming the value and the file, a
// filter file with a cell outside that range, and keeps the filter shown. Cells that are all
// zero outside the inner 3 x 3 give a 3 x 3 filter, else a 5 x 5 one.
//
// Settings: the edit settings store's own dictionary "FilterCustom" (not a copy): "EditFunction
// Name", "UserSelectedOK" (true from OK until the next dialog opens) and "FilterString" (the
// filter's text form, written by OK and by Open). The first dialog stores the dictionary at
// once, also when cancelled. Cancel and the close button hide the dialog and store nothing;
// Return and Escape press no button. The dialog object stays readable until CloseSetting.
//
// Use (as the custom filter edit does): SetPreviewSource, ShowModal, GetSettingDict,
// GetPreviewOfresult, CloseSetting. Main thread only.
#include "picedit/PictureFilter.h"
#include "picedit/WinFilterCustom_IF.h"

#include "core/Dictionary.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <filesystem>
#include <memory>

class ControlAnchors;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class WinFilterCustom : public QDialog, public WinFilterCustom_IF {
  Q_OBJECT

 public:
  // The store's name of these settings.
  static QString EditFunctionName() { return QStringLiteral("FilterCustom"); }
  static constexpr int kCells = 25;
  static constexpr int kCentre = 12;
  static constexpr int kPreviewSide = 120;

  // Builds the window and loads the stored settings (or stores fresh ones).
  explicit WinFilterCustom(QWidget* parent = nullptr);
  ~WinFilterCustom() override;

  // The 120 x 120 region around picture's centre, 1:1, onto white; then the result preview.
  // A null picture throws NilObjectException and changes nothing.
  void SetPreviewSource(const QImage& picture) override;
  // Application-modal; returns when OK, Cancel or the close button hid the dialog.
  void ShowModal() override;
  // An independent copy of the settings dictionary.
  std::shared_ptr<Dictionary> GetSettingDict() override;
  // The picture Canvas2 shows: null before the first preview, or when its copy failed.
  QImage GetPreviewOfresult() override { return previewOfResult_; }
  void CloseSetting() override;

  // The filter the controls describe; null while the controls are being filled.
  std::shared_ptr<PictureFilter> CreateFilter() const;
  // Recomputes the result preview from a fresh copy of the source preview.
  void CreatePreview();
  // Fills the controls from the settings' "FilterString" and sets "UserSelectedOK" false. An
  // empty text changes no control; a kernel side other than 1, 3 or 5 leaves the cells; the
  // weight shown is the stored one. Throws when the settings are missing or lack the text.
  void SetWindow();

  const QImage& ParamPreviewPic() const { return paramPreviewPic_; }
  const std::shared_ptr<Dictionary>& SettingDic() const { return settingDic_; }
  int Mode() const { return mode_; }
  int Alpher() const { return alpher_; }
  bool IsNowSetting() const { return isNowSetting_; }

  QLineEdit* EFCell(int index) const { return cells_.at(size_t(index)); }
  QLineEdit* EFWeight() const { return weight_; }
  QCheckBox* CheckBox1() const { return autoWeight_; }
  QComboBox* PopMode() const { return popMode_; }
  QSlider* SlAlpher() const { return slAlpher_; }
  QWidget* Canvas1() const;
  QWidget* Canvas2() const;
  QGroupBox* GroupBox1() const { return groupBox_; }
  QFrame* Separator1() const { return separator_; }
  QPushButton* PushButton1() const { return ok_; }
  QPushButton* PushButton2() const { return cancel_; }
  QPushButton* PushButton3() const { return save_; }
  QPushButton* PushButton4() const { return open_; }
  QPushButton* PushButton5() const { return clear_; }
  const ControlAnchors& Anchors() const { return *anchors_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Canvas;

  void BuildControls();
  void Event_Open();
  void EFCell_TextChange(int index);
  void EFWeight_TextChange();
  void CheckBox1_Action();
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void PushButton5_Action();
  void PopMode_Change(int row);
  void SlAlpher_ValueChanged(int value);
  // Where Save and Open start: the data folder's "フィルタ" when it is there, else home.
  static std::filesystem::path FilterFolder();

  QImage paramPreviewPic_;
  QImage previewOfResult_;
  std::shared_ptr<Dictionary> settingDic_;
  int mode_ = 0;
  int alpher_ = 0;
  bool isNowSetting_ = false;

  ControlAnchors* anchors_ = nullptr;
  std::array<QLineEdit*, kCells> cells_{};
  QLineEdit* weight_ = nullptr;
  QCheckBox* autoWeight_ = nullptr;
  QComboBox* popMode_ = nullptr;
  QSlider* slAlpher_ = nullptr;
  Canvas* canvas1_ = nullptr;
  Canvas* canvas2_ = nullptr;
  QGroupBox* groupBox_ = nullptr;
  QFrame* separator_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* clear_ = nullptr;
};
