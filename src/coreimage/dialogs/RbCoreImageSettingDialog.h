#pragma once
// The setting dialogs of the filters: one small modal window per filter class, a slider per
// parameter with its value label under it, a Preview check box, OK and Cancel. A dialog is
// described by a FilterDialogLayout (window, controls in creation order, sliders); a subclass gives
// its table and copies the slider values into its filter in updateFilter. NewDialogForFilter
// picks the dialog of a filter from a list of (class test, maker) rows.
//
// A run (ShowModalWithFilter) previews the filter live: every change while Preview is on sets
// the filter (updateFilter) and renders it, scaled to display size, over the scaled source into
// the output picture, then runs the caller's callback. Without an output the dialog can open its
// own preview window (WinCIFilterPreview). OK sets the filter from the values shown and answers
// the applier; Cancel answers null and leaves the filter as the last preview set it.
//
// Main thread only: the modal run, every handler and every render, which completes within the
// handler that asked for it. Exceptions of a render pass to that handler's caller.
#include "coreimage/RbCIFilterApplier.h"
#include "coreimage/dialogs/WinCIFilterPreview.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MivoCallback;
class QCheckBox;
class QPushButton;
class QSlider;

// Conversions the dialogs share when they turn a slider value into a filter value.
namespace FilterDialogValues {
// The double rounded to single precision and widened again, as a Single-taking setter gets it.
inline double AsSingle(double value) { return double(float(value)); }
// Degrees to radians with the constant the dialogs have always used (not a more precise pi).
inline double Radians(double degrees) { return degrees / 180.0 * 3.141592; }
}  // namespace FilterDialogValues

// The table of one dialog.
struct FilterDialogLayout {
  // A message catalogue accessor (MC::...), called with the user's language.
  using Text = QString (*)(const QString&);
  enum class Kind { Caption, Slider, ValueLabel, CheckBox, OkButton, CancelButton };

  struct Control {
    QString name;
    Kind kind;
    Text key = nullptr;  // the caption, when it comes from the catalogue
    QString text;        // else this fixed text (a value label's start text)
    QRect place;
    bool noFocus = false;  // kept out of the focus chain (a control placed outside the window)
  };

  struct Slider {
    QString name;
    int min = 0;
    int max = 0;
    int start = 0;
    QString label;        // the value label it rewrites
    QString pattern;      // Numbers::Format pattern of value / divisor; empty: the plain integer
    double divisor = 1;
  };

  // rows followed by the Preview box, OK and Cancel on the bottom line at top.
  static std::vector<Control> WithPreviewRow(std::vector<Control> rows, int top);
  // The rows of a relative centre, centre X with its slider at top and centre Y under it
  // (Label1, SlX, LbX, Label2, SlY, LbY), followed by more; and their sliders, 0..100 from the
  // middle, the labels in hundredths.
  static std::vector<Control> CentreRows(int top, const std::vector<Control>& more);
  static std::vector<Slider> CentreSliders(const std::vector<Slider>& more);

  Text title = nullptr;
  QSize size;
  std::vector<Control> controls;  // in creation order, which is also the focus order
  std::vector<Slider> sliders;
};

class RbCoreImageSettingDialog : public QDialog {
  Q_OBJECT

 public:
  ~RbCoreImageSettingDialog() override;

  // A new dialog for the filter's class, or null (no filter, or a class without a dialog).
  static std::unique_ptr<RbCoreImageSettingDialog> NewDialogForFilter(
      const std::shared_ptr<RbCoreImage::RbCIFilter>& filter, QWidget* parent = nullptr);

  // The whole run: PrepareRun, the modal loop, then the applier when OK was pressed, else null.
  // source may be null (no preview); output, the picture that receives the preview, may be null:
  // then openWindow asks for the dialog's own preview window. A dialog serves one run.
  std::shared_ptr<RbCoreImage::RbCIFilterApplier> ShowModalWithFilter(
      const std::shared_ptr<RbCoreImage::RbCIFilter>& filter, const QImage& source,
      const std::shared_ptr<QImage>& output, const std::shared_ptr<MivoCallback>& callback, bool openWindow);
  // Everything before the modal loop: the applier, the pictures, the preview window when asked
  // for, the scale, and the first preview whatever the Preview box says.
  void PrepareRun(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter, const QImage& source,
                  const std::shared_ptr<QImage>& output, const std::shared_ptr<MivoCallback>& callback,
                  bool openWindow);
  // The answer of a run that has ended.
  std::shared_ptr<RbCoreImage::RbCIFilterApplier> Answer() const { return IsOk ? filterApp : nullptr; }

  // Output pixels per source pixel: the larger of the two side ratios (1 without a preview).
  float PreviewScale() const { return previewScale_; }
  const std::shared_ptr<QImage>& PreviewOut() const { return previewOut_; }
  WinCIFilterPreview* PreviewBox() const { return previewBox_; }
  const std::shared_ptr<RbCoreImage::RbCIFilterApplier>& FilterApp() const { return filterApp; }

  // A control of the table by name, or null.
  template <class T>
  T* Control(const QString& name) const {
    return findChild<T*>(name, Qt::FindDirectChildrenOnly);
  }
  // The value of a slider of the table.
  int Value(const QString& slider) const;

  // The larger of the side ratios output / source, in double precision, stored as Single.
  static float ScaleFor(QSize source, QSize output);

  // Copies the slider values into filter, when it is of the dialog's class; anything else
  // (null too) is left alone.
  virtual void updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) = 0;

 protected:
  RbCoreImageSettingDialog(const FilterDialogLayout& desc, QWidget* parent);

  // Sets the filter and renders the preview; nothing before PrepareRun or without pictures.
  void UpdatePreview();
  void SetAnswer(bool answer) { IsOk = answer; }

  void reject() override;
  void closeEvent(QCloseEvent* event) override;

  bool IsOk = false;

 private:
  void Build(const FilterDialogLayout& desc);
  // The first push button captioned Cancel answers Escape and closing.
  void MarkCancelButton();
  void SliderChanged(const FilterDialogLayout::Slider& row, int value);
  void PreviewClicked(bool checked);
  void OkClicked();
  // The preview window opened on source; the picture its view paints over the picture.
  std::shared_ptr<QImage> OpenPreviewOutput(const QImage& source);
  // The preview window's view was refitted: a new output at the new size, one render.
  void PreviewBoxRefitted();
  // The scaled source drawn into the output, so that translucent filter output shows it.
  bool DrawSource();
  // After the output changed: the callback and the preview window's repaint.
  void Shown();
  void ClosePreviewBox();
  bool PreviewChecked() const;

  std::shared_ptr<RbCoreImage::RbCIFilterApplier> filterApp;
  float previewScale_ = 1.0f;
  std::shared_ptr<MivoCallback> previewCb_;
  QImage previewIn_;
  // Whether previewIn_ has no see-through pixel: only then is the output laid on it.
  bool previewInOpaque_ = true;
  std::shared_ptr<QImage> previewOut_;
  // The source at the output's scale, made once per output.
  QImage scaledIn_;
  bool isInitted_ = false;
  QPointer<WinCIFilterPreview> previewBox_;
  QTimer refit_;
  QPointer<QPushButton> cancelButton_;
};
