#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "core/TypeExchanger.h"
#include "osbridge/CGImageDestination.h"
#include "messages/MC.h"
#include "picview/MivoImgView.h"
#include "widgets/AppResources.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 423;
constexpr int kHeight = 388;
// The buttons' designed places, kept at these distances from the right and bottom edges.
const QRect kCancelPlace(232, 350, 80, 20);
const QRect kOKPlace(324, 350, 80, 20);
// Lifted by InitLayout when the size row is hidden.
constexpr int kSizeRowHeight = 36;
// The sample of a larger picture: 8 x 8 tiles of 32 x 32 written pixels, taken evenly over
// the picture. Whole 16-pixel squares (a JPEG coding unit) keep the tiles' seams from costing
// bytes the picture would not. Pictures up to this many pixels are their own sample.
constexpr int kTile = 32;
constexpr int kTiles = 8;
constexpr int kCodingUnit = 16;
constexpr int64_t kWholeSampleMax = 90000;

QLabel* Label(const QString& text, QWidget* parent, const QRect& place, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

void SetPixelSize(QWidget* widget, int size) {
  QFont font = widget->font();
  font.setPixelSize(size);
  widget->setFont(font);
}

}  // namespace

WinOrvelGraphicsExporterSettimgsWithResizer::WinOrvelGraphicsExporterSettimgsWithResizer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint) {
  setWindowTitle(MC::Option());
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  setModal(true);

  pmFormat_ = new QComboBox(this);
  pmFormat_->setGeometry(92, 27, 108, 20);
  lbFormat_ = Label(MC::Format_c(), this, QRect(20, 28, 60, 20), Qt::AlignRight);
  lbQuality_ = Label(MC::Quality_c(), this, QRect(20, 61, 60, 20), Qt::AlignRight);
  slQuality_ = new QSlider(Qt::Horizontal, this);
  slQuality_->setGeometry(92, 60, 108, 23);
  slQuality_->setRange(0, 100);
  slQuality_->setSingleStep(1);
  slQuality_->setPageStep(20);
  slQuality_->setTickPosition(QSlider::NoTicks);
  slQuality_->setTracking(true);
  lbQualityValue_ = Label(QString(), this, QRect(92, 74, 108, 20), Qt::AlignHCenter);
  SetPixelSize(lbQualityValue_, 11);
  tfMaxSizePx_ = new QLineEdit(this);
  tfMaxSizePx_->setGeometry(283, 60, 80, 22);
  tfMaxSizePx_->setAlignment(Qt::AlignRight);
  tfMaxSizePx_->setEnabled(false);
  lbSizePx_ = Label(QStringLiteral("px"), this, QRect(375, 62, 28, 20));
  cbMaxSize_ = new QCheckBox(MC::MaxSize_c(), this);
  cbMaxSize_->setGeometry(235, 28, 99, 20);

  // Everything below the settings rows, in container coordinates (the designed window places
  // less the container's own).
  plBottomCont_ = new QWidget(this);
  plBottomCont_->setGeometry(-1, 107, 425, 283);
  const QPoint origin = plBottomCont_->pos();
  lbSize_ = Label(MC::FileSize(), plBottomCont_, QRect(19, 346, 173, 20).translated(-origin));
  SetPixelSize(lbSize_, 11);
  pbCancel_ = new QPushButton(MC::Cancel(), plBottomCont_);
  pbCancel_->setAutoDefault(false);
  pbOK_ = new QPushButton(MC::OK(), plBottomCont_);
  pbOK_->setDefault(true);
  label5_ = Label(MC::Preview(), plBottomCont_, QRect(222, 118, 67, 20).translated(-origin));
  label4_ = Label(MC::Original(), plBottomCont_, QRect(19, 118, 67, 20).translated(-origin));
  pvOrg_ = new MivoImgView(plBottomCont_);
  pvOrg_->setGeometry(QRect(19, 136, 180, 180).translated(-origin));
  pvOrg_->setFocusPolicy(Qt::StrongFocus);
  pvComp_ = new MivoImgView(plBottomCont_);
  pvComp_->setGeometry(QRect(222, 136, 180, 180).translated(-origin));
  pvComp_->setFocusPolicy(Qt::NoFocus);
  for (MivoImgView* view : {pvOrg_, pvComp_}) {
    view->BackgroundColor = QColor(128, 128, 128);
    view->SetGuideX(-1);
    view->SetGuideY(-1);
  }
  PlaceButtons();

  setTabOrder(pmFormat_, slQuality_);
  setTabOrder(slQuality_, cbMaxSize_);
  setTabOrder(cbMaxSize_, tfMaxSizePx_);
  setTabOrder(tfMaxSizePx_, pbOK_);
  setTabOrder(pbOK_, pvOrg_);
  setTabOrder(pvOrg_, pbCancel_);

  connect(pmFormat_, &QComboBox::currentIndexChanged, this, [this] { PMFormat_Change(); });
  connect(slQuality_, &QSlider::valueChanged, this, [this] { SlQuality_ValueChanged(); });
  connect(tfMaxSizePx_, &QLineEdit::textChanged, this, [this] { TFMaxSizePx_TextChange(); });
  connect(cbMaxSize_, &QCheckBox::toggled, this, [this] { CBMaxSize_Action(); });
  connect(pbCancel_, &QPushButton::clicked, this, [this] { PBCancel_Action(); });
  connect(pbOK_, &QPushButton::clicked, this, [this] { PBOK_Action(); });
  pvOrg_->Events.ScrollChanged = [this] { UpdatePreview(); };
  // The preview only displays, from the moment it exists.
  PVComp_Open();
}

WinOrvelGraphicsExporterSettimgsWithResizer::~WinOrvelGraphicsExporterSettimgsWithResizer() = default;

bool WinOrvelGraphicsExporterSettimgsWithResizer::ShowModal(const QImage& picture, OrvelGraphicsExporter& exporter) {
  Init(picture, exporter);
  setWindowModality(Qt::ApplicationModal);
  exec();
  return isOkSelected_;
}

bool WinOrvelGraphicsExporterSettimgsWithResizer::ShowModalWithIn(QWidget* parent, const QImage& picture,
                                                                 OrvelGraphicsExporter& exporter) {
  if (!parent) return ShowModal(picture, exporter);
  Init(picture, exporter);
  // A sheet: modal to its window only.
  setParent(parent->window(), windowFlags());
  setWindowModality(Qt::WindowModal);
  exec();
  return isOkSelected_;
}

void WinOrvelGraphicsExporterSettimgsWithResizer::Init(const QImage& picture, OrvelGraphicsExporter& exporter) {
  // The handlers stay still until the working copy exists (step by step below).
  exporter_.reset();
  compSample_ = QImage();
  InitLayout(exporter.IsFormatChangableInSettingsDialog, exporter.IsSizeChangableInSettingsDialog);
  lbSize_->setVisible(!picture.isNull());
  pvOrg_->SetImage(picture.isNull() ? AppResources::PicAbout() : picture);
  pvOrg_->EnableModeScroll = true;
  pvOrg_->EnableModeSelect = false;
  pvOrg_->EnableModeZoom = false;

  // Filled quietly: a combo box selects its first row by itself, which must not count as a
  // choice; the matching row is then selected as a change of its own.
  {
    const QSignalBlocker quiet(pmFormat_);
    pmFormat_->clear();
    pmFormat_->addItems(OrvelGraphicsExporter::SupportedFormats(true));
    pmFormat_->setCurrentIndex(-1);
  }
  const QString type = exporter.OutputFileType();
  for (int row = 0; row < pmFormat_->count(); ++row)
    if (!type.isEmpty() && pmFormat_->itemText(row).compare(type, Qt::CaseInsensitive) == 0)
      pmFormat_->setCurrentIndex(row);

  // No quality of its own: the writer's default is what the file gets, so the slider shows it;
  // where each file keeps its own, the slider starts at the previewed file's and says so.
  keepsFileQuality_ = exporter.IsFileQualityKeptInSettingsDialog && exporter.Quality < 0;
  previewForm_ = exporter.PreviewForm;
  const int ownQuality = previewForm_.jpeg.quality > 0 ? previewForm_.jpeg.quality : OSLib::CGImageDestination::kJpegQuality;
  slQuality_->setValue(exporter.Quality >= 0 ? static_cast<int>(std::min<int64_t>(exporter.Quality, 100))
                       : keepsFileQuality_   ? ownQuality
                                             : OSLib::CGImageDestination::kJpegQuality);
  lbQualityValue_->setText(keepsFileQuality_ ? MC::Quality_EachOwn() : QString::number(slQuality_->value()));
  cbMaxSize_->setChecked(exporter.IsLimitMaxSizePx);
  tfMaxSizePx_->setText(QString::number(exporter.MaxSizePx));
  // A limit that is on can be edited at once, without unticking and ticking the box again.
  tfMaxSizePx_->setEnabled(exporter.IsLimitMaxSizePx);

  orgExporter_ = &exporter;
  exporter_ = std::make_unique<OrvelGraphicsExporter>(exporter.SettingsDescription());
  // A JPEG is written at the quality shown: left unset, a copy would take its source's quality
  // instead of what the dialog said. Unless the dialog says each file keeps its own.
  if (slQuality_->isEnabled() && exporter_->Quality < 0 && !keepsFileQuality_) exporter_->Quality = slQuality_->value();
  UpdatePreview();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::InitLayout(bool formatChangeable, bool sizeChangeable) {
  pmFormat_->setEnabled(formatChangeable);
  if (sizeChangeable) return;
  cbMaxSize_->setVisible(false);
  tfMaxSizePx_->setVisible(false);
  lbSizePx_->setVisible(false);
  const QPoint shift = QPoint(205, 28) - lbQuality_->pos();
  lbQuality_->move(lbQuality_->pos() + shift);
  slQuality_->move(slQuality_->pos() + shift);
  lbQualityValue_->move(lbQualityValue_->pos() + shift);
  plBottomCont_->move(plBottomCont_->pos() - QPoint(0, kSizeRowHeight));
  resize(width(), height() - kSizeRowHeight);
  // A hidden window gets its resize event only when shown.
  PlaceButtons();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::PMFormat_Change() {
  const bool jpeg = pmFormat_->currentText().compare(QStringLiteral("JPEG"), Qt::CaseInsensitive) == 0;
  if (jpeg) {
    slQuality_->setEnabled(true);
    lbQualityValue_->setEnabled(true);
    slQuality_->setValue(50);
    lbQualityValue_->setText(QString::number(slQuality_->value()));
  } else {
    // Disabled first, so the working copy keeps its quality.
    slQuality_->setEnabled(false);
    lbQualityValue_->setEnabled(false);
    slQuality_->setValue(100);
    lbQualityValue_->setText(QStringLiteral("-"));
  }
  if (exporter_ && exporter_->OutputFileType().compare(pmFormat_->currentText(), Qt::CaseInsensitive) != 0) {
    exporter_->SetOutputFileType(pmFormat_->currentText());
    UpdatePreview();
  }
}

void WinOrvelGraphicsExporterSettimgsWithResizer::SlQuality_ValueChanged() {
  if (!exporter_ || !slQuality_->isEnabled()) return;
  // The user chose a quality: every file gets it from now on.
  keepsFileQuality_ = false;
  if (slQuality_->value() != exporter_->Quality) {
    exporter_->Quality = slQuality_->value();
    UpdatePreview();
  }
  lbQualityValue_->setText(QString::number(slQuality_->value()));
}

void WinOrvelGraphicsExporterSettimgsWithResizer::TFMaxSizePx_TextChange() {
  if (!exporter_) return;
  exporter_->MaxSizePx = Numbers::ToInt64(Numbers::Val(tfMaxSizePx_->text()));
  compSample_ = QImage();
  UpdatePreview();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::CBMaxSize_Action() {
  if (!exporter_) return;
  const bool ticked = cbMaxSize_->isChecked();
  const QImage& shown = pvOrg_->Image();
  const int64_t n = ticked ? std::max(shown.width(), shown.height()) : 0;
  exporter_->IsLimitMaxSizePx = ticked;
  exporter_->MaxSizePx = n;
  compSample_ = QImage();
  UpdatePreview();
  if (ticked) {
    tfMaxSizePx_->setText(QString::number(n));
    tfMaxSizePx_->setEnabled(true);
    tfMaxSizePx_->setFocus();
    tfMaxSizePx_->selectAll();
  } else {
    tfMaxSizePx_->clear();
    tfMaxSizePx_->setEnabled(false);
    pvOrg_->setFocus();
  }
}

void WinOrvelGraphicsExporterSettimgsWithResizer::PBCancel_Action() {
  isOkSelected_ = false;
  reject();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::PBOK_Action() {
  isOkSelected_ = true;
  if (orgExporter_ && exporter_) {
    orgExporter_->SetFormat(exporter_->Format());
    orgExporter_->Quality = exporter_->Quality;
    orgExporter_->MaxSizePx = exporter_->MaxSizePx;
    orgExporter_->IsLimitMaxSizePx = exporter_->IsLimitMaxSizePx;
  }
  accept();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::PVComp_Open() {
  pvComp_->EnableModeSelect = false;
  pvComp_->EnableModeScroll = false;
  pvComp_->EnableModeZoom = false;
}

bool WinOrvelGraphicsExporterSettimgsWithResizer::WritePreview(const QImage& picture, QByteArray& encoded) {
  encoded.clear();
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  // The picture is already scaled: the limit must not apply twice.
  const int64_t limit = exporter_->MaxSizePx;
  exporter_->MaxSizePx = 0;
  bool written = true;
  try {
    exporter_->SavePictureTo(buffer, picture, previewForm_);
  } catch (const RuntimeException& e) {
    ErrMng::LogError(QStringLiteral("OrvelGraphicsExporter.SavePicture"),
                     QStringLiteral("failed to save picture : ") + e.Message());
    written = false;
  }
  exporter_->MaxSizePx = limit;
  return written;
}

void WinOrvelGraphicsExporterSettimgsWithResizer::UpdatePreview() {
  if (!exporter_) return;
  const QImage& whole = pvOrg_->Image();
  const double W = whole.width();
  const double H = whole.height();
  double s = 1;
  if (exporter_->IsLimitMaxSizePx && exporter_->MaxSizePx >= 1 && W > 0 && H > 0) {
    const double m = static_cast<double>(exporter_->MaxSizePx);
    s = std::min({m / W, m / H, 1.0});
  }
  QImage visible = pvOrg_->DisplayImage();
  if (visible.isNull()) return;
  if (s != 1) {
    const int width = Numbers::ToInt32(std::max(1.0, s * visible.width()));
    const int height = Numbers::ToInt32(std::max(1.0, s * visible.height()));
    visible = visible.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  QByteArray encoded;
  if (WritePreview(visible, encoded)) {
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage written = reader.read();
    if (written.isNull()) {
      ErrMng::LogError(QStringLiteral("WinOrvelGraphicsExporterSettimgsWithResizer.UpdatePreview"),
                       QStringLiteral("failed to open picture : ") + reader.errorString());
    } else {
      written.convertTo(QImage::Format_ARGB32_Premultiplied);
      pvComp_->SetImage(written);
      pvComp_->Redraw();
    }
  }

  if (compSample_.isNull()) compSample_ = CreateCompSamplePicture(whole, s);
  if (compSample_.isNull()) return;
  if (!WritePreview(compSample_, encoded)) return;
  const double L = encoded.size();
  // The part of a file that does not grow with its pixels (headers, tables): what one flat
  // coding unit writes at these settings.
  QImage unit(kCodingUnit, kCodingUnit, compSample_.format());
  unit.fill(compSample_.pixelColor(0, 0));
  if (!WritePreview(unit, encoded)) return;
  const double fixed = std::min<double>(encoded.size(), L);
  const double p = std::trunc(W * s * H * s);
  const double pixels = double(compSample_.width()) * compSample_.height();
  estimate_ = Numbers::ToInt64((p / pixels) * (L - fixed) + fixed);
  // A picture with at least the sample's pixels never writes less than the sample did.
  if (p >= pixels) estimate_ = std::max(estimate_, static_cast<int64_t>(L));
  lbSize_->setText(MC::FileSize() + QStringLiteral(" : ") +
                   TypeExchanger::TCast_MakeSizeStr(estimate_, QStringLiteral("###")));
}

QImage WinOrvelGraphicsExporterSettimgsWithResizer::CreateCompSamplePicture(const QImage& picture, double factor) {
  if (picture.isNull() || !(factor > 0)) return {};
  factor = std::min(factor, 1.0);
  const double W = picture.width(), H = picture.height();
  if (int64_t{picture.width()} * picture.height() <= kWholeSampleMax) {
    if (factor == 1) return picture;
    return picture.scaled(std::max(1, int(W * factor)), std::max(1, int(H * factor)), Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
  }
  // Each tile is a written tile: its part of the picture, scaled as the picture will be.
  const int tw = std::clamp(int(W * factor), 1, kTile);
  const int th = std::clamp(int(H * factor), 1, kTile);
  const double sw = tw / factor, sh = th / factor, unit = kCodingUnit / factor;
  // See-through where the picture is: the save keeps its alpha where the format holds one.
  QImage sample = MPicMng::NewMPicture(tw * kTiles, th * kTiles, 32, 1, 1, picture.hasAlphaChannel());
  QPainter g(&sample);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  // Tile i's middle at (i + 1/2) / kTiles of the picture, its corner on the coding grid.
  const auto corner = [unit](int i, double extent, double side) {
    return std::clamp(std::floor(((i + 0.5) * extent / kTiles - side / 2) / unit) * unit, 0.0, extent - side);
  };
  for (int r = 0; r < kTiles; ++r)
    for (int c = 0; c < kTiles; ++c)
      g.drawImage(QRectF(c * tw, r * th, tw, th), picture, QRectF(corner(c, W, sw), corner(r, H, sh), sw, sh));
  return sample;
}

void WinOrvelGraphicsExporterSettimgsWithResizer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceButtons();
}

void WinOrvelGraphicsExporterSettimgsWithResizer::PlaceButtons() {
  // The container reaches the window's right and bottom edges, so the buttons that follow
  // those edges stay inside it.
  const QPoint origin = plBottomCont_->pos();
  plBottomCont_->resize(std::max(1, width() - origin.x()), std::max(1, height() - origin.y()));
  const QPoint fromEdge(width() - kWidth, height() - kHeight);
  pbCancel_->setGeometry(kCancelPlace.translated(fromEdge - origin));
  pbOK_->setGeometry(kOKPlace.translated(fromEdge - origin));
}
