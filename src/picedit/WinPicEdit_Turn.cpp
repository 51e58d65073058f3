#include "picedit/WinPicEdit_Turn.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditServices.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "messages/MC.h"
#include "widgets/ColorWell.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

// Paints the dialog's preview at its own size, centred; a larger one is cut at the edges. A
// see-through preview shows the picture views' backdrop through it, as the viewer shows the
// picture.
class WinPicEdit_Turn::PreviewCanvas : public QWidget {
 public:
  // MivoImgView's BackgroundColor, which the picture windows keep.
  static constexpr QRgb kViewBackdrop = 0xff808080;

  explicit PreviewCanvas(WinPicEdit_Turn* dialog) : QWidget(dialog), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& preview = dialog_->previewOfResult_;
    if (preview.isNull()) return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QPointF at((width() - preview.width()) / 2.0, (height() - preview.height()) / 2.0);
    if (preview.hasAlphaChannel()) painter.fillRect(QRectF(at, QSizeF(preview.size())), QColor(kViewBackdrop));
    painter.drawImage(at, preview);
  }

 private:
  WinPicEdit_Turn* dialog_;
};

namespace {

QLabel* Label(const QString& text, QWidget* parent, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  return label;
}

// The stored value of key when it is there and of kind (any number for a number); otherwise
// fallback, with a log row.
Variant Stored(const Dictionary& dict, const char* key, VarKind kind, const Variant& fallback) {
  const Variant k(key);
  if (dict.HasKey(k)) {
    const Variant value = dict.Value(k);
    if (value.Kind() == kind || (kind == VarKind::Double && value.IsNumber())) return value;
  }
  LogMng::AddToLog(QStringLiteral("WinPicEdit_Turn"),
                   WinPicEdit_Turn::EditFunctionName() + QStringLiteral(": \"%1\" missing or of another kind, default used").arg(key));
  return fallback;
}

}  // namespace

WinPicEdit_Turn::WinPicEdit_Turn(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
  setWindowTitle(MC::Act_RotateImg());
  setFixedSize(373, 306);
  setModal(true);

  canvas_ = new PreviewCanvas(this);
  canvas_->setGeometry(20, 14, 200, 190);
  Label(MC::Angle_c(), this, QRect(237, 178, 43, 20));
  angle_ = new QLineEdit(QStringLiteral("0.0"), this);
  angle_->setGeometry(277, 177, 80, 22);
  execute_ = new QPushButton(MC::Execute(), this);
  execute_->setGeometry(288, 266, 69, 20);
  execute_->setDefault(true);
  cancel_ = new QPushButton(MC::Cancel(), this);
  cancel_->setGeometry(194, 266, 82, 20);
  cancel_->setAutoDefault(false);
  Label(MC::Background_c(), this, QRect(237, 146, 43, 20));
  resize_ = new QCheckBox(MC::AdjustCanvasSize(), this);
  resize_->setGeometry(20, 211, 266, 20);
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setGeometry(-1, 250, 374, 3);
  colorWell_ = new ColorWell(this);
  colorWell_->setGeometry(277, 142, 80, 22);

  setTabOrder(angle_, execute_);
  setTabOrder(execute_, cancel_);
  setTabOrder(cancel_, resize_);
  setTabOrder(resize_, colorWell_);

  connect(angle_, &QLineEdit::textChanged, this, [this] { DrawPreview(); });
  connect(resize_, &QCheckBox::clicked, this, [this] { DrawPreview(); });
  colorWell_->Change = [this] {
    bgColor_ = colorWell_->SelColor;
    DrawPreview();
  };
  connect(execute_, &QPushButton::clicked, this, [this] { Execute(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void WinPicEdit_Turn::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  opened_ = true;
  LoadSettings();
  angle_->selectAll();
  angle_->setFocus();
  // The picture is there from the start, so the user sees it before any change.
  DrawPreview();
}

void WinPicEdit_Turn::LoadSettings() {
  const QString name = EditFunctionName();
  settingDict_ = PicEditPrefCenter::GetDict(name);
  if (!settingDict_) {
    settingDict_ = PicEditPrefCenter::CreateDict(name);
    settingDict_->SetValue(Variant("R"), Variant(0.0));
    settingDict_->SetValue(Variant("Resize"), Variant(false));
    settingDict_->SetValue(Variant("BackC"), Variant(QColor(0, 0, 0)));
    settingDict_->SetValue(Variant("UserSelectedOK"), Variant(false));
    PicEditPrefCenter::SetDict(name, settingDict_);
  } else {
    // An entry written by hand or by another version may lack a key: that key takes its
    // default rather than keeping the dialog from opening.
    resize_->setChecked(Stored(*settingDict_, "Resize", VarKind::Boolean, Variant(false)).ToBoolean());
    bgColor_ = Stored(*settingDict_, "BackC", VarKind::Colour, Variant(QColor(0, 0, 0))).ToQColor();
    const Variant r = Stored(*settingDict_, "R", VarKind::Double, Variant(0.0));
    angle_->setText(QString::number(Numbers::ToInt64(r.ToDouble())));
    settingDict_->SetValue(Variant("UserSelectedOK"), Variant(false));
  }
  colorWell_->SelColor = bgColor_;
  colorWell_->update();
}

int64_t WinPicEdit_Turn::Angle() const { return Numbers::ToInt64(Numbers::Val(angle_->text())) % 360; }

void WinPicEdit_Turn::DrawPreview() {
  QImage turned;
  try {
    turned = TurnedPreview();
  } catch (const std::exception& e) {
    // No new preview: the last one stays, and the edit says why should it fail the same way.
    ErrMng::LogError(QStringLiteral("WinPicEdit_Turn"), e);
  }
  if (turned.isNull()) return;
  previewOfResult_ = turned;
  canvas_->update();
}

QImage WinPicEdit_Turn::TurnedPreview() const {
  const double radians = static_cast<float>(PicEditServices::ChangeAngleToRadian(double(Angle())));
  const QSize area = canvas_->size();
  QImage base;
  if (!ParmPreviewPic.isNull()) {
    // Small pictures are enlarged too, so that the preview fills the canvas.
    // The scale is taken to single precision and then used as a double: 50 x 50 gives 189 x 189.
    const double k = static_cast<float>(std::min(double(area.width()) / ParmPreviewPic.width(),
                                                 double(area.height()) / ParmPreviewPic.height()));
    // See-through for a see-through picture, which the turn keeps see-through.
    base = MPicMng::NewMPicture(std::max<int64_t>(1, int64_t(ParmPreviewPic.width() * k)),
                                std::max<int64_t>(1, int64_t(ParmPreviewPic.height() * k)), 32, 1, 1,
                                ParmPreviewPic.hasAlphaChannel());
  } else {
    base = MPicMng::NewMPicture(area.width(), area.height(), 32, 1, 1);
  }
  {
    // The outline frames the picture and turns with it.
    QPainter painter(&base);
    painter.setPen(QColor(255, 0, 0));
    painter.drawRect(0, 0, base.width() - 1, base.height() - 1);
    if (!ParmPreviewPic.isNull() && base.width() > 2 && base.height() > 2)
      painter.drawImage(QRect(1, 1, base.width() - 2, base.height() - 2), ParmPreviewPic);
  }
  return PicEditServices::TurnPictureWithRadian(base, radians, resize_->isChecked(), bgColor_);
}

void WinPicEdit_Turn::Execute() {
  if (!settingDict_) LoadSettings();
  settingDict_->SetValue(Variant("R"), Variant(Angle()));
  settingDict_->SetValue(Variant("Resize"), Variant(resize_->isChecked()));
  settingDict_->SetValue(Variant("BackC"), Variant(bgColor_));
  settingDict_->SetValue(Variant("UserSelectedOK"), Variant(true));
  PicEditPrefCenter::SetDict(EditFunctionName(), settingDict_);
  accept();
}

std::shared_ptr<Dictionary> WinPicEdit_Turn::GetSettingDict() const {
  if (!settingDict_) return nullptr;
  return PicEditOutLink::InitDict(PicEditOutLink::ArchiveDict(settingDict_));
}
