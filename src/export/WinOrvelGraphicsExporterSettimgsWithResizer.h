#pragma once
// The settings dialog of one OrvelGraphicsExporter: format, quality and an optional size limit.
// The controls edit a working copy made from the caller's settings string; OK copies format,
// quality and limit back into the caller's exporter, anything else leaves it as it was.
//
// Left, the part of the picture that fits a 180 x 180 view at scale 1 (draggable); right, that
// part as the working copy writes it (scaled by the limit, encoded in memory and decoded again).
// Below, the size the whole picture would make: a sample as the picture will be written (the
// picture itself up to 300 x 300 pixels, else 8 x 8 tiles of it taken evenly over it, each of
// 32 x 32 written pixels) is encoded at the chosen settings, and its length beyond the settings'
// fixed part (what one flat 16 x 16 picture writes) is scaled by the ratio of pixels. The
// sample is kept until the limit changes.
//
// For an exporter that keeps each file's quality (IsFileQualityKeptInSettingsDialog, a batch
// written over its files) the slider starts at the previewed file's JPEG quality and the value
// under it reads "元の品質のまま": the quality stays unset, so each JPEG keeps its own, until the
// user moves the slider; from then on the value shown is the one every file gets. The preview
// and the estimate are written in the previewed file's form (PreviewForm).
//
// Values set in code (format row, slider, check box, size text) run the same handlers as the
// user's changes, through Qt's change signals (setting the value a control already has runs
// nothing). Until Init has made the working copy the handlers change nothing.
//
// Main thread only; modal. Each dialog is shown once.
#include "export/OrvelGraphicsExporter.h"

#include <QDialog>
#include <QImage>

#include <memory>

class MivoImgView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class WinOrvelGraphicsExporterSettimgsWithResizer : public QDialog, public OrvelGraphicsSettingBase {
  Q_OBJECT

 public:
  explicit WinOrvelGraphicsExporterSettimgsWithResizer(QWidget* parent = nullptr);
  ~WinOrvelGraphicsExporterSettimgsWithResizer() override;

  // Init, then modal to the application / as a sheet on parent's window; true when OK was
  // pressed (the settings are then in exporter). picture may be null (the about picture shows).
  bool ShowModal(const QImage& picture, OrvelGraphicsExporter& exporter) override;
  bool ShowModalWithIn(QWidget* parent, const QImage& picture, OrvelGraphicsExporter& exporter) override;

  // Fills the controls from exporter, makes the working copy and the first preview.
  void Init(const QImage& picture, OrvelGraphicsExporter& exporter);
  // Recomputes the written preview and the size estimate from the working copy.
  void UpdatePreview();
  // The estimate's sample of picture written at factor (at most 1): itself up to 90000 pixels
  // (scaled by factor), else the tiles; null without a picture or for a factor not above 0.
  QImage CreateCompSamplePicture(const QImage& picture, double factor);
  // The last size estimate in bytes, as the size text shows it; 0 before the first.
  int64_t Estimate() const { return estimate_; }

  // Whether the files keep each its own quality (the slider not moved yet).
  bool KeepsFileQuality() const { return keepsFileQuality_; }
  // The working copy (null before Init), the cached sample, whether OK was pressed.
  const OrvelGraphicsExporter* Exporter() const { return exporter_.get(); }
  const QImage& CompSample() const { return compSample_; }
  bool IsOkSelected() const { return isOkSelected_; }

  QComboBox* PMFormat() const { return pmFormat_; }
  QLabel* LbFormat() const { return lbFormat_; }
  QLabel* LbQuality() const { return lbQuality_; }
  QSlider* SlQuality() const { return slQuality_; }
  QLabel* LbQualityValue() const { return lbQualityValue_; }
  QLineEdit* TFMaxSizePx() const { return tfMaxSizePx_; }
  QLabel* LbSizePx() const { return lbSizePx_; }
  QCheckBox* CBMaxSize() const { return cbMaxSize_; }
  QWidget* PlBottomCont() const { return plBottomCont_; }
  QLabel* LbSize() const { return lbSize_; }
  QPushButton* PBCancel() const { return pbCancel_; }
  QPushButton* PBOK() const { return pbOK_; }
  MivoImgView* PVOrg() const { return pvOrg_; }
  MivoImgView* PVComp() const { return pvComp_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PMFormat_Change();
  void SlQuality_ValueChanged();
  void TFMaxSizePx_TextChange();
  void CBMaxSize_Action();
  void PBCancel_Action();
  void PBOK_Action();
  void PVComp_Open();
  void InitLayout(bool formatChangeable, bool sizeChangeable);
  // Encodes picture with the working copy, its limit off (the picture is already scaled);
  // false, logged as the exporter logs its writes, when it cannot.
  bool WritePreview(const QImage& picture, QByteArray& encoded);
  // The buttons keep their distance to the window's right and bottom edges.
  void PlaceButtons();

  std::unique_ptr<OrvelGraphicsExporter> exporter_;
  OrvelGraphicsExporter* orgExporter_ = nullptr;
  bool isOkSelected_ = false;
  bool keepsFileQuality_ = false;
  PictureForm previewForm_;
  QImage compSample_;
  int64_t estimate_ = 0;

  QComboBox* pmFormat_ = nullptr;
  QLabel* lbFormat_ = nullptr;
  QLabel* lbQuality_ = nullptr;
  QSlider* slQuality_ = nullptr;
  QLabel* lbQualityValue_ = nullptr;
  QLineEdit* tfMaxSizePx_ = nullptr;
  QLabel* lbSizePx_ = nullptr;
  QCheckBox* cbMaxSize_ = nullptr;
  QWidget* plBottomCont_ = nullptr;
  QLabel* lbSize_ = nullptr;
  QPushButton* pbCancel_ = nullptr;
  QPushButton* pbOK_ = nullptr;
  QLabel* label5_ = nullptr;
  QLabel* label4_ = nullptr;
  MivoImgView* pvOrg_ = nullptr;
  MivoImgView* pvComp_ = nullptr;
};
