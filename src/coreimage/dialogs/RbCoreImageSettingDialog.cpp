/*
 * Builds a filter's modal setting dialog from a table and runs its live preview. The filter's
 * dynamic class picks the dialog, whose constructor turns the table into child widgets that are
 * later found by object name. PrepareRun stores the pictures and the scale, and until it has done
 * so the handlers draw nothing. A render then goes through the subclass's updateFilter, the
 * background, the applier and Shown, all drawing into one shared output picture.
 */
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

#include "core/MPicMng.h"
#include "core/MivoCallback.h"
#include "core/Numbers.h"
#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/RbCICustom.h"
#include "coreimage/dialogs/WinCIBloom.h"
#include "coreimage/dialogs/WinCICHueAdjust.h"
#include "coreimage/dialogs/WinCIColorControls.h"
#include "coreimage/dialogs/WinCIColorPosterize.h"
#include "coreimage/dialogs/WinCICrystallize.h"
#include "coreimage/dialogs/WinCIEdgeWork.h"
#include "coreimage/dialogs/WinCIEdges.h"
#include "coreimage/dialogs/WinCIExposureAdjust.h"
#include "coreimage/dialogs/WinCIGammaAdjust.h"
#include "coreimage/dialogs/WinCIGaussianBlur.h"
#include "coreimage/dialogs/WinCIGloom.h"
#include "coreimage/dialogs/WinCIKaleidoscope.h"
#include "coreimage/dialogs/WinCIMotionBlur.h"
#include "coreimage/dialogs/WinCINoiseReduction.h"
#include "coreimage/dialogs/WinCIPixellate.h"
#include "coreimage/dialogs/WinCIPointillize.h"
#include "coreimage/dialogs/WinCISepiaTone.h"
#include "coreimage/dialogs/WinCITriangleTile.h"
#include "coreimage/dialogs/WinCIUnsharpMask.h"
#include "coreimage/dialogs/WinCIZoomBlur.h"
#include "coreimage/dialogs/WinCustomCIHSVAdjust.h"
#include "coreimage/dialogs/WinCIFilterPreview.h"
#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

using RbCoreImage::RbCIFilter;
using RbCoreImage::RbCIFilterApplier;

namespace {

// A lookup asks handles row by row and calls make only for the row that matched, so it builds at
// most one dialog.
struct DialogRow {
  std::function<bool(const RbCIFilter&)> handles;
  std::function<std::unique_ptr<RbCoreImageSettingDialog>(QWidget*)> make;
};

// A filter of class F, or of a class derived from it, gets a dialog D.
template <class F, class D>
DialogRow Row() {
  // The test looks at the object's real class, so a filter held as the base type still finds its
  // row; a failed pointer cast gives null and does not throw.
  return {[](const RbCIFilter& filter) { return dynamic_cast<const F*>(&filter) != nullptr; },
          [](QWidget* parent) { return std::unique_ptr<RbCoreImageSettingDialog>(std::make_unique<D>(parent)); }};
}

// Tested in order; no class of the list derives from another.
const std::vector<DialogRow>& DialogRows() {
  // Built once, at the first lookup. The first match wins, so a class derived from another one
  // listed here would have to stand before its base.
  static const std::vector<DialogRow> rows{
      Row<RbCIHueAdjust, WinCICHueAdjust>(),
      Row<RbCICrystallize, WinCICrystallize>(),
      Row<RbCIColorControls, WinCIColorControls>(),
      Row<RbCIExposureAdjust, WinCIExposureAdjust>(),
      Row<RbCIGammaAdjust, WinCIGammaAdjust>(),
      Row<RbCustomCIHSVAdjust, WinCustomCIHSVAdjust>(),
      Row<RbCIBloom, WinCIBloom>(),
      Row<RbCIGloom, WinCIGloom>(),
      Row<RbCIEdgeWork, WinCIEdgeWork>(),
      Row<RbCIEdges, WinCIEdges>(),
      Row<RbCIPixellate, WinCIPixellate>(),
      Row<RbCIPointillize, WinCIPointillize>(),
      Row<RbCISepiaTone, WinCISepiaTone>(),
      Row<RbCIColorPosterize, WinCIColorPosterize>(),
      Row<RbCIKaleidoscope, WinCIKaleidoscope>(),
      Row<RbCITriangleTile, WinCITriangleTile>(),
      Row<RbCIUnsharpMask, WinCIUnsharpMask>(),
      Row<RbCIGaussianBlur, WinCIGaussianBlur>(),
      Row<RbCIMotionBlur, WinCIMotionBlur>(),
      Row<RbCINoiseReduction, WinCINoiseReduction>(),
      Row<RbCIZoomBlur, WinCIZoomBlur>(),
  };
  return rows;
}

}  // namespace

std::unique_ptr<RbCoreImageSettingDialog> RbCoreImageSettingDialog::NewDialogForFilter(
    const std::shared_ptr<RbCIFilter>& filter, QWidget* parent) {
  // Tested first because the rows dereference the filter.
  if (!filter) return nullptr;
  for (const DialogRow& row : DialogRows())
    if (row.handles(*filter)) return row.make(parent);
  return nullptr;
}

std::vector<FilterDialogLayout::Control> FilterDialogLayout::WithPreviewRow(std::vector<Control> rows, int top) {
  // Appended last, so these controls take the focus after the rows. OK is created before Cancel
  // and gets the focus first, although Cancel (x 173) stands to the left of OK (x 265).
  rows.push_back({QStringLiteral("CBPreview"), Kind::CheckBox, MC::Preview, {}, QRect(20, top, 130, 20)});
  rows.push_back({QStringLiteral("PushButton1"), Kind::OkButton, MC::OK, {}, QRect(265, top, 80, 20)});
  rows.push_back({QStringLiteral("PushButton2"), Kind::CancelButton, MC::Cancel, {}, QRect(173, top, 80, 20)});
  return rows;
}

std::vector<FilterDialogLayout::Control> FilterDialogLayout::CentreRows(int top, const std::vector<Control>& more) {
  // With top 35 the X slider is at 35 and its label at 62, the Y slider at 94 and its label at
  // 121: each group takes 59 pixels, and a caption sits 3 pixels below the top of its slider.
  std::vector<Control> rows{
      {QStringLiteral("Label1"), Kind::Caption, MC::CenterX_c, {}, QRect(20, top + 3, 55, 20)},
      {QStringLiteral("SlX"), Kind::Slider, nullptr, {}, QRect(76, top, 269, 23)},
      {QStringLiteral("LbX"), Kind::ValueLabel, nullptr, QStringLiteral("0.50"), QRect(76, top + 27, 269, 20)},
      {QStringLiteral("Label2"), Kind::Caption, MC::CenterY_c, {}, QRect(20, top + 62, 55, 20)},
      {QStringLiteral("SlY"), Kind::Slider, nullptr, {}, QRect(76, top + 59, 269, 23)},
      {QStringLiteral("LbY"), Kind::ValueLabel, nullptr, QStringLiteral("0.50"), QRect(76, top + 86, 269, 20)},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

std::vector<FilterDialogLayout::Slider> FilterDialogLayout::CentreSliders(const std::vector<Slider>& more) {
  // The start 50 / 100 in the pattern 0.00 reads 0.50, the text CentreRows gives the labels.
  // Building does not rewrite labels, so the two have to be kept equal by hand.
  std::vector<Slider> sliders{
      {QStringLiteral("SlX"), 0, 100, 50, QStringLiteral("LbX"), QStringLiteral("0.00"), 100},
      {QStringLiteral("SlY"), 0, 100, 50, QStringLiteral("LbY"), QStringLiteral("0.00"), 100},
  };
  sliders.insert(sliders.end(), more.begin(), more.end());
  return sliders;
}

RbCoreImageSettingDialog::RbCoreImageSettingDialog(const FilterDialogLayout& desc, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
  setWindowModality(Qt::ApplicationModal);
  if (desc.title) setWindowTitle(desc.title({}));
  setFixedSize(desc.size);
  // Must come before MarkCancelButton, which searches the buttons made here.
  Build(desc);
  MarkCancelButton();
  // A resize burst of the preview window gives one new output and one render.
  refit_.setSingleShot(true);
  // An interval of 0 fires once the event loop has worked through what is waiting, and a start
  // while the timer is pending only restarts it.
  refit_.setInterval(0);
  connect(&refit_, &QTimer::timeout, this, [this] { PreviewBoxRefitted(); });
}

// The preview window is not created as a child of the dialog, so Qt would not delete it along with
// the dialog.
RbCoreImageSettingDialog::~RbCoreImageSettingDialog() { ClosePreviewBox(); }

void RbCoreImageSettingDialog::Build(const FilterDialogLayout& desc) {
  using Kind = FilterDialogLayout::Kind;
  for (const FilterDialogLayout::Control& row : desc.controls) {
    // A catalogue caption wins over the fixed text. Sliders have neither and ignore the empty
    // result.
    const QString caption = row.key ? row.key({}) : row.text;
    QWidget* control = nullptr;
    switch (row.kind) {
      case Kind::Caption:
      case Kind::ValueLabel: {
        auto* label = new QLabel(caption, this);
        // Without this QLabel would guess the format, and text that looks like markup would be
        // rendered as such.
        label->setTextFormat(Qt::PlainText);
        if (row.kind == Kind::ValueLabel) {
          QFont font = label->font();
          font.setPixelSize(10);
          label->setFont(font);
          label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        }
        control = label;
        break;
      }
      case Kind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setTracking(true);
        slider->setSingleStep(1);
        // A click in the groove or Page Up and Page Down moves one unit, not Qt's default of ten.
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::NoTicks);
        control = slider;
        break;
      }
      case Kind::CheckBox: {
        auto* box = new QCheckBox(caption, this);
        box->setChecked(true);
        // clicked comes from a user's press only, unlike toggled, so checking the box from code
        // starts no render.
        connect(box, &QCheckBox::clicked, this, [this](bool checked) { PreviewClicked(checked); });
        control = box;
        break;
      }
      case Kind::OkButton:
      case Kind::CancelButton: {
        auto* button = new QPushButton(caption, this);
        // Return presses OK wherever the focus is, Cancel included.
        button->setAutoDefault(false);
        if (row.kind == Kind::OkButton) {
          button->setDefault(true);
          connect(button, &QPushButton::clicked, this, [this] { OkClicked(); });
        } else {
          // Hiding ends exec() while IsOk keeps its initial false, so Answer gives null.
          connect(button, &QPushButton::clicked, this, [this] { hide(); });
        }
        control = button;
        break;
      }
    }
    // The name is the key for Control and Value, and it links a slider row to its widget and its
    // label; it has to be unique within a table.
    control->setObjectName(row.name);
    control->setGeometry(row.place);
    if (row.noFocus) control->setFocusPolicy(Qt::NoFocus);
  }
  // Range and start before the handler, so that building reports no change.
  for (const FilterDialogLayout::Slider& row : desc.sliders) {
    auto* slider = Control<QSlider>(row.name);
    if (!slider) continue;
    // The range goes first because setValue clamps to the current one: under QSlider's default
    // 0..99 a start of 1000 would become 99.
    slider->setRange(row.min, row.max);
    slider->setValue(row.start);
    // row is captured by value, since the handler lives as long as the slider while desc is only a
    // reference parameter.
    connect(slider, &QSlider::valueChanged, this, [this, row](int value) { SliderChanged(row, value); });
  }
  // The focus opens on the first control that takes it (focus order = creation order).
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->focusPolicy() & Qt::TabFocus) {
      // Labels and controls marked noFocus are passed over, so this is normally the first slider
      // of the table that can be reached.
      child->setFocus();
      break;
    }
}

void RbCoreImageSettingDialog::MarkCancelButton() {
  // The button is recognised by its caption, not by its Kind, so one with any other text leaves
  // Escape without effect.
  const QString cancel = MC::Cancel();
  for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (button->text() == cancel) {
      cancelButton_ = button;
      return;
    }
}

void RbCoreImageSettingDialog::reject() {
  // Escape and closing the window press Cancel; without one they do nothing.
  if (cancelButton_) cancelButton_->click();
}

void RbCoreImageSettingDialog::closeEvent(QCloseEvent* event) {
  // While the dialog is visible the base handler calls reject(), and it ignores the event if the
  // dialog is still visible afterwards. A dialog without a Cancel button therefore stays open and
  // keeps its preview window.
  QDialog::closeEvent(event);
  if (event->isAccepted()) ClosePreviewBox();
}

void RbCoreImageSettingDialog::ClosePreviewBox() {
  // The QPointer is null once the window has been deleted. Clearing it below lets closeEvent and
  // the destructor both call this method.
  if (previewBox_) previewBox_->CloseByOwner();
  previewBox_ = nullptr;
}

int RbCoreImageSettingDialog::Value(const QString& slider) const {
  // The raw slider position, not yet divided by the row's divisor; an unknown name gives 0.
  const auto* control = Control<QSlider>(slider);
  return control ? control->value() : 0;
}

bool RbCoreImageSettingDialog::PreviewChecked() const {
  // A table without this box counts as Preview off.
  const auto* box = Control<QCheckBox>(QStringLiteral("CBPreview"));
  return box && box->isChecked();
}

// The label is rewritten before the render. Position 1250 with divisor 100 and pattern 0.0 shows
// 12.5; with an empty pattern -45 shows as -45.
void RbCoreImageSettingDialog::SliderChanged(const FilterDialogLayout::Slider& row, int value) {
  if (auto* label = Control<QLabel>(row.label))
    label->setText(row.pattern.isEmpty() ? QString::number(value) : Numbers::Format(value / row.divisor, row.pattern));
  if (PreviewChecked()) UpdatePreview();
}

void RbCoreImageSettingDialog::PreviewClicked(bool checked) {
  if (checked) {
    // Renders with the current positions, including moves made while Preview was off.
    UpdatePreview();
    return;
  }
  // Unchecked: the picture without the filter, so that what shows is what Preview says.
  if (isInitted_ && DrawSource()) Shown();
}

void RbCoreImageSettingDialog::OkClicked() {
  // The filter takes the values shown, also when Preview was off at the last change.
  if (filterApp && !filterApp->Filters().empty()) updateFilter(filterApp->Filters()[0]);
  // No render happens here: the output keeps what it last showed, while the filter carries the
  // final values.
  SetAnswer(true);
  hide();
}

float RbCoreImageSettingDialog::ScaleFor(QSize source, QSize output) {
  // For a source of 800 x 600 and an output of 400 x 200 the ratios are 0.5 and 0.33, giving 0.5:
  // the scaled source of 400 x 300 covers the output and its lower 100 rows are cut off. The
  // source sides must not be zero, which callers ensure by testing for a null picture.
  return float(std::max(double(output.width()) / source.width(), double(output.height()) / source.height()));
}

std::shared_ptr<RbCIFilterApplier> RbCoreImageSettingDialog::ShowModalWithFilter(
    const std::shared_ptr<RbCIFilter>& filter, const QImage& source, const std::shared_ptr<QImage>& output,
    const std::shared_ptr<MivoCallback>& callback, bool openWindow) {
  PrepareRun(filter, source, output, callback, openWindow);
  // Its return code is ignored, because the buttons hide the dialog instead of accepting or
  // rejecting it; the answer is in IsOk.
  exec();
  return Answer();
}

void RbCoreImageSettingDialog::PrepareRun(const std::shared_ptr<RbCIFilter>& filter, const QImage& source,
                                          const std::shared_ptr<QImage>& output,
                                          const std::shared_ptr<MivoCallback>& callback, bool openWindow) {
  filterApp = std::make_shared<RbCIFilterApplier>(source, filter);
  previewIn_ = source;
  // Worked out once per run, as each render needs it.
  previewInOpaque_ = MPicMng::IsOpaque(source);
  previewOut_ = output;
  previewCb_ = callback;
  scaledIn_ = QImage();
  if (!output && openWindow) previewOut_ = OpenPreviewOutput(source);
  if (previewOut_ && !previewIn_.isNull()) previewScale_ = ScaleFor(previewIn_.size(), previewOut_->size());
  // Set only after the pictures and the scale are in place, since it opens the way for the
  // handlers to draw.
  isInitted_ = true;
  UpdatePreview();
}

std::shared_ptr<QImage> RbCoreImageSettingDialog::OpenPreviewOutput(const QImage& source) {
  if (source.isNull()) return nullptr;
  previewBox_ = new WinCIFilterPreview();
  MivoImgViewEdit* view = previewBox_->SetPicture(source);
  // Connected after SetPicture, so a refit during that set-up does not start the timer.
  connect(previewBox_, &WinCIFilterPreview::Refitted, &refit_, qOverload<>(&QTimer::start));
  return view ? view->GetPreviewOut() : nullptr;
}

void RbCoreImageSettingDialog::PreviewBoxRefitted() {
  // The timer can fire after the preview window has gone.
  if (!previewBox_ || !isInitted_ || previewIn_.isNull()) return;
  // The pointer is fetched again because a refit replaces the output; drawing into the old one
  // would no longer show.
  previewOut_ = previewBox_->MainView()->GetPreviewOut();
  scaledIn_ = QImage();
  if (!previewOut_) return;
  previewScale_ = ScaleFor(previewIn_.size(), previewOut_->size());
  if (PreviewChecked())
    UpdatePreview();
  else if (DrawSource())
    Shown();
}

bool RbCoreImageSettingDialog::DrawSource() {
  if (previewIn_.isNull() || !previewOut_ || previewOut_->isNull()) return false;
  // A source of 333 x 100 at scale 0.5 becomes 167 x 50. The lower bound of 1 matters for thin
  // pictures: a height of 1 at scale 0.1 would round to 0 and scale to a null image.
  const QSize size(std::max(1, qRound(previewIn_.width() * double(previewScale_))),
                   std::max(1, qRound(previewIn_.height() * double(previewScale_))));
  // Smooth scaling is costly, so a slider drag reuses the copy while the size stays the same.
  if (scaledIn_.size() != size)
    scaledIn_ = previewIn_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(previewOut_.get());
  // Replaces the pixels, alpha included; the default mode would blend a see-through source over
  // the previous render.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), scaledIn_);
  return true;
}

void RbCoreImageSettingDialog::UpdatePreview() {
  if (!isInitted_ || previewIn_.isNull() || !previewOut_ || !filterApp || filterApp->Filters().empty()) return;
  // Reached only when a render can follow, so with Preview off slider moves do not touch the
  // filter until OK or the next render.
  updateFilter(filterApp->Filters()[0]);
  // Made as the edit makes its result: over an opaque picture the output is laid on the picture,
  // which fills what the filter leaves see-through; a see-through picture shows the output alone
  // (laid on the picture, each see-through pixel would be drawn twice, more opaque than it is).
  if (previewInOpaque_)
    DrawSource();
  else
    previewOut_->fill(Qt::transparent);
  // Held no longer than the test: a copy sharing the output's pixels would make the next
  // drawing into it copy them all.
  if (filterApp->ExecuteFilter(double(previewScale_), previewOut_.get(), true).isNull()) return;
  Shown();
}

void RbCoreImageSettingDialog::Shown() {
  // Both receivers are optional and independent: a caller's callback also runs when the dialog has
  // its own window.
  if (previewCb_) previewCb_->Execute(false);
  if (previewBox_) previewBox_->RedrawPreview();
}
