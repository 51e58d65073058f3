#pragma once
// The resize edit's settings dialog. The user chooses a maximum size (tab 0: the picture fitted
// into a square of that many pixels with its proportions, no margins) or a width and a height
// (tab 1) in pixels or percent, with an aspect lock and, behind the options triangle, how the
// picture is drawn onto the new canvas. Every change rebuilds the rule (Rs) and shows the
// source size, the resulting size in pixels and percent (red, with OK off, for a side outside
// 1..32767 pixels) and a preview, drawn at the size it is shown: never the whole result.
//
// Typed numbers are limited at once (0..10000 px, 0..400 %, 0..10000 for the maximum) and
// written back; only the user's own edits act, never text set by the dialog.
//
// Settings: the edit settings store's dictionary "PictureResizer": "Resizer" (the rule's archive,
// put there by OK), "TPSettingValue" (the tab) and "WindowPosition" (32 bytes: left and top of
// the window frame, width and height of its content, each a little-endian 64-bit integer), the
// last two written by GetSettingDict. Cancel, Escape and the window manager's close store
// nothing. A stored rule that is missing or unreadable leaves the neutral one (logged by the
// rule); a stored place is moved into the primary screen's available area.
//
// Use (as the resize task does): ShowWithPreviwPicture runs it modally; after IsUserAnserOk,
// GetSettingDict; then CloseSetting. Main thread only.
#include "picedit/PicEditSettingExecutable.h"
#include "picedit/PictureResizer.h"

#include "core/Dictionary.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MivoImgView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

class WinPicEdit_Resizer : public QDialog, public PicEditSettingExecutable {
  Q_OBJECT

 public:
  // The store's name of these settings.
  static QString EditFunctionName() { return QStringLiteral("PictureResizer"); }

  explicit WinPicEdit_Resizer(QWidget* parent = nullptr);
  ~WinPicEdit_Resizer() override;

  bool IsUserAnserOk() override { return isAnsOk_; }
  QString SigName() override { return EditFunctionName(); }
  // Writes the tab and the window's place into the settings, then answers a copy of them.
  std::shared_ptr<Dictionary> GetSettingDict() override;
  void ShowWithPreviwPicture(const QImage& picture, QWidget* window) override;
  // Closes the window, which lets go of the preview.
  void CloseSetting() override;

  // Restores the stored rule, tab and place; once (the constructor runs it).
  void Init();
  // Fills the fields from the picture and picks the tab of the rule's method.
  void ResetSetting();
  // Builds the rule from the controls and refreshes sizes, colours, preview and OK.
  void UpdateSetting();
  // A side length a picture can have: 1..32767.
  static bool IsValidSize(int64_t n);

  const PictureResizer& Rs() const { return rs_; }
  const QImage& SourceImg() const { return source_; }
  // The scale the preview shows the result at (1.0 = 100 %).
  double PreviewScale() const { return previewScale_; }

  MivoImgView* IVPreview() const { return preview_; }
  QPushButton* PBOK() const { return ok_; }
  QPushButton* PushButton2() const { return cancel_; }
  QTabWidget* TPSetting() const { return tabs_; }
  QComboBox* CmSizeMaxSel() const { return maxSize_; }
  QComboBox* PopUnit() const { return unit_; }
  QLineEdit* TFWidth() const { return width_; }
  QLineEdit* TFHeight() const { return height_; }
  QLabel* StaticText9() const { return optionsLabel_; }
  QToolButton* DTOption() const { return options_; }
  QStackedWidget* PPOption() const { return optionPages_; }
  QCheckBox* CBClipExtend() const { return clipExtend_; }
  QCheckBox* CBClipTrim() const { return clipTrim_; }
  QRadioButton* RBScaleMethod(int index) const { return scaleMethod_.at(size_t(index)); }
  QWidget* CanLock() const { return lockBracket_; }
  QToolButton* BBLock() const { return lock_; }
  QLabel* STSourceWidth() const { return sourceWidth_; }
  QLabel* STSourceHeight() const { return sourceHeight_; }
  QLabel* STResizedWidth() const { return resizedWidth_; }
  QLabel* STResizedHeight() const { return resizedHeight_; }
  QLabel* STPreviewScale() const { return previewScaleLabel_; }

 public slots:
  // Cancel, Escape and the window manager's close.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class LockBracket;
  // A control that keeps its distance to the window edges it is anchored to.
  struct Anchored {
    QWidget* widget;
    QRect frame;
    bool left, top, right, bottom;
  };

  void BuildControls();
  void BuildRule();
  void ShowPreview(const Coordinates::sSize& canvas, const Coordinates::sSize& image);
  void SizeTyped(QLineEdit* field, QLineEdit* other, bool widthTyped);
  void ClampMaxSize();
  void UnitChanged(int row);
  void LockClicked(bool locked);
  void ShowLock(bool locked);
  void OptionsClicked(bool open);
  void TabChanged(int index);
  void Execute();
  void PlaceAnchored();

  PictureResizer rs_;
  QImage source_;
  bool initialized_ = false;
  bool isUpdating_ = false;
  bool isAnsOk_ = false;
  double previewScale_ = 1.0;
  std::shared_ptr<Dictionary> settingDict_;
  std::vector<Anchored> anchored_;

  MivoImgView* preview_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QComboBox* maxSize_ = nullptr;
  QComboBox* unit_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLabel* optionsLabel_ = nullptr;
  QToolButton* options_ = nullptr;
  QStackedWidget* optionPages_ = nullptr;
  QCheckBox* clipExtend_ = nullptr;
  QCheckBox* clipTrim_ = nullptr;
  std::array<QRadioButton*, 3> scaleMethod_{};
  QWidget* lockBracket_ = nullptr;
  QToolButton* lock_ = nullptr;
  QLabel* sourceWidth_ = nullptr;
  QLabel* sourceHeight_ = nullptr;
  QLabel* resizedWidth_ = nullptr;
  QLabel* resizedHeight_ = nullptr;
  QLabel* previewScaleLabel_ = nullptr;
};
