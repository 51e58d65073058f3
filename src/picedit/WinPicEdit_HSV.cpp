#include "picedit/WinPicEdit_HSV.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditServices.h"

#include "browser/ControlAnchors.h"
#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "picview/MivoImgView.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace {

constexpr int kWidth = 526;
constexpr int kHeight = 281;
// The record's keys of each mode, for SlH, SlS and SlV.
constexpr const char* kHsvKeys[] = {"H", "S", "V"};
constexpr const char* kRgbKeys[] = {"R", "G", "B"};

// A new record's keys, values and order; the kind of each value is the kind a stored one must
// have.
struct RecordKey {
  const char* key;
  Variant fresh;
};
const std::vector<RecordKey>& NewRecord() {
  static const std::vector<RecordKey> keys = {
      {"H", int64_t(0)},          {"S", int64_t(100)},          {"V", int64_t(100)},
      {"R", int64_t(0)},          {"G", int64_t(0)},            {"B", int64_t(0)},
      {"AnsExchangeType", "HSV"}, {"UserSelectedOK", false}, {"EditFunctionName", "ChangeColorHSV"},
  };
  return keys;
}

bool IsMode(const QString& mode, const char* name) {
  return mode.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool SameKindClass(const Variant& stored, const Variant& fresh) {
  if (fresh.IsNumber()) return stored.IsNumber();
  return stored.Kind() == fresh.Kind();
}

// Gives every key that a record written by hand or by another version lacks, or holds in another
// kind, its new-record value, so that the dialog still opens. "UserSelectedOK" is left out: the
// opening writes it anyway.
void Repair(Dictionary& record) {
  QStringList filled;
  for (const RecordKey& k : NewRecord()) {
    if (QLatin1String(k.key) == QLatin1String("UserSelectedOK")) continue;
    const Variant key(k.key);
    if (record.HasKey(key) && SameKindClass(record.Value(key), k.fresh)) continue;
    record.SetValue(key, k.fresh);
    filled << QString::fromLatin1(k.key);
  }
  if (!filled.isEmpty())
    ErrMng::LogError(QStringLiteral("WinPicEdit_HSV"),
                     WinPicEdit_HSV::EditFunctionName() + QStringLiteral(": default used for ") +
                         filled.join(QStringLiteral(", ")));
  // The colour change edit reads the mode exactly as written, so "hsv" would reach it as no mode.
  const Variant mode("AnsExchangeType");
  if (IsMode(record.Value(mode).ToString(), "HSV")) record.SetValue(mode, "HSV");
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& place, int pixelSize) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(place);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  return label;
}

QSlider* Slider(QWidget* parent, int minimum, int maximum, int value, const QRect& place) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(minimum, maximum);
  slider->setValue(value);
  slider->setTracking(true);
  slider->setSingleStep(1);
  slider->setPageStep(20);
  slider->setTickPosition(QSlider::NoTicks);
  slider->setGeometry(place);
  return slider;
}

QFrame* Separator(QWidget* parent, QFrame::Shape shape, const QRect& place) {
  auto* line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(place);
  return line;
}

QPushButton* Button(QWidget* parent, const QString& text, const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(place);
  button->setAutoDefault(false);
  return button;
}

QString Signed(int value) { return Numbers::Format(value, QStringLiteral("+###")); }
QString Percent(int value) { return Numbers::Format(value, QStringLiteral("###")) + QLatin1Char('%'); }

}  // namespace

WinPicEdit_HSV::WinPicEdit_HSV(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
  setWindowTitle(QStringLiteral("色調の変更"));
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  resize(kWidth, kHeight);
  BuildControls();
}

WinPicEdit_HSV::~WinPicEdit_HSV() = default;

void WinPicEdit_HSV::BuildControls() {
  auto* anchors = new ControlAnchors(this);
  using E = ControlAnchors::Edge;
  const int all = E::Left | E::Top | E::Right | E::Bottom;

  // The place the preview stands on; it draws nothing itself.
  auto* previewPlace = new QWidget(this);
  previewPlace->setGeometry(14, 21, 200, 190);
  anchors->Anchor(previewPlace, all);
  slH_ = Slider(this, -50, 50, 0, QRect(269, 77, 211, 16));
  slS_ = Slider(this, 0, 200, 100, QRect(269, 107, 211, 16));
  // The marks under the sliders stand at the middle of the track: every range's neutral value.
  QFrame* separator1 = Separator(this, QFrame::VLine, QRect(373, 96, 2, 8));
  slV_ = Slider(this, 0, 200, 100, QRect(269, 137, 211, 16));
  QFrame* separator2 = Separator(this, QFrame::VLine, QRect(373, 126, 2, 8));
  tagH_ = Label(this, QStringLiteral("色相："), QRect(214, 73, 50, 20), 12);
  tagS_ = Label(this, QStringLiteral("彩度："), QRect(214, 103, 50, 20), 12);
  tagV_ = Label(this, QStringLiteral("明度："), QRect(214, 135, 50, 20), 12);
  ok_ = Button(this, QStringLiteral("OK"), QRect(430, 241, 69, 20));
  ok_->setDefault(true);
  cancel_ = Button(this, QStringLiteral("キャンセル"), QRect(338, 241, 80, 20));
  stH_ = Label(this, QStringLiteral("0"), QRect(473, 90, 40, 20), 10);
  stS_ = Label(this, QStringLiteral("100%"), QRect(473, 120, 40, 20), 10);
  stV_ = Label(this, QStringLiteral("100%"), QRect(473, 150, 40, 20), 10);
  reset_ = Button(this, QStringLiteral("リセット"), QRect(225, 241, 80, 20));
  QFrame* separator3 = Separator(this, QFrame::VLine, QRect(373, 156, 2, 8));
  popup_ = new QComboBox(this);
  popup_->addItems({QStringLiteral("HSV(色相彩度明度)"), QStringLiteral("RGB(赤緑青)")});
  popup_->setCurrentIndex(0);
  popup_->setGeometry(338, 21, 149, 20);
  QLabel* staticText4 = Label(this, QStringLiteral("変更の方法："), QRect(250, 24, 81, 20), 12);
  QFrame* separator4 = Separator(this, QFrame::HLine, QRect(0, 223, kWidth, 4));
  anchors->Anchor(separator4, E::Left | E::Right | E::Bottom);

  preview_ = new MivoImgView(this);
  preview_->setGeometry(14, 21, 200, 190);
  preview_->EnableModeZoom = true;
  preview_->EnableModeScroll = true;
  preview_->EnableModeSelect = true;
  preview_->SetShowGuideAlways(false);
  preview_->SetGuideX(-1);
  preview_->SetGuideY(-1);
  preview_->GuideColor = QColor(0xDD, 0xDD, 0xDD);
  preview_->BackgroundColor = QColor(0x80, 0x80, 0x80);
  preview_->SetScrollXY(0, 0);
  preview_->setFocusPolicy(Qt::NoFocus);
  anchors->Anchor(preview_, all);

  for (QWidget* w : std::initializer_list<QWidget*>{slH_, slS_, separator1, slV_, separator2, tagH_, tagS_, tagV_, stH_,
                                                    stS_, stV_, separator3, popup_, staticText4})
    anchors->Anchor(w, E::Right);
  for (QWidget* w : std::initializer_list<QWidget*>{ok_, cancel_, reset_}) anchors->Anchor(w, E::Right | E::Bottom);

  setTabOrder(slH_, slS_);
  setTabOrder(slS_, slV_);
  setTabOrder(slV_, ok_);
  setTabOrder(ok_, cancel_);
  setTabOrder(cancel_, reset_);
  setTabOrder(reset_, popup_);

  // valueChanged and currentIndexChanged also come for changes made by the dialog itself, and
  // only for real changes: restoring the record and switching modes rely on both.
  for (QSlider* slider : {slH_, slS_, slV_})
    connect(slider, &QSlider::valueChanged, this, [this, slider](int value) { SliderChanged(slider, value); });
  connect(popup_, &QComboBox::currentIndexChanged, this, [this](int row) { PopupMenu1_Change(row); });
  connect(ok_, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(cancel_, &QPushButton::clicked, this, &WinPicEdit_HSV::reject);
  connect(reset_, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
}

bool WinPicEdit_HSV::IsUserAnserOk() {
  if (!settingDict_) return false;
  const Variant answer = settingDict_->Lookup(Variant("UserSelectedOK"), Variant(false));
  return answer.Kind() == VarKind::Boolean && answer.ToBoolean();
}

std::shared_ptr<Dictionary> WinPicEdit_HSV::GetSettingDict() {
  return PicEditOutLink::InitDict(PicEditOutLink::ArchiveDict(settingDict_));
}

void WinPicEdit_HSV::ShowWithPreviwPicture(const QImage& picture, QWidget* window) {
  (void)window;
  BindRecord();
  ParmPreviewPic = picture;
  DrawPreview();
  setWindowModality(Qt::ApplicationModal);
  exec();
}

void WinPicEdit_HSV::CloseSetting() {
  close();
  ParmPreviewPic = QImage();
  attachedPreview_ = QImage();
  preview_->SetImage(QImage());
  preview_->Redraw();
}

void WinPicEdit_HSV::BindRecord() {
  const QString name = EditFunctionName();
  settingDict_ = PicEditPrefCenter::GetDict(name);
  if (!settingDict_) {
    // The controls are built with the new record's values already.
    auto record = Dictionary::Create();
    for (const RecordKey& k : NewRecord()) record->SetValue(Variant(k.key), k.fresh);
    PicEditPrefCenter::SetDict(name, record);
    settingDict_ = record;
    return;
  }
  Repair(*settingDict_);
  const QString mode = settingDict_->Value(Variant("AnsExchangeType")).ToString();
  settingDict_->SetValue(Variant("UserSelectedOK"), Variant(false));
  const bool hsv = IsMode(mode, "HSV");
  // Read before the pop-up changes: a mode switch resets that mode's values in the record.
  double values[3];
  for (int i = 0; i < 3; ++i) values[i] = settingDict_->Value(Variant(hsv ? kHsvKeys[i] : kRgbKeys[i])).ToDouble();
  popup_->setCurrentIndex(hsv ? 0 : 1);
  // The sliders' ranges bring stored values into range; their handlers store what they show.
  QSlider* const sliders[] = {slH_, slS_, slV_};
  for (int i = 0; i < 3; ++i) {
    sliders[i]->setValue(Numbers::ToInt32(values[i]));
    // A value the slider already had raises no change; the record still takes what is shown.
    SliderChanged(sliders[i], sliders[i]->value());
  }
}

void WinPicEdit_HSV::SetExchangeType(const QString& mode) {
  const bool hsv = IsMode(mode, "HSV");
  if (!hsv && !IsMode(mode, "RGB")) return;
  struct Row {
    QSlider* slider;
    int minimum, maximum, value;
    QLabel* tag;
    QString tagText;
    QLabel* valueLabel;
    QString valueText;
    const char* key;
  };
  const Row rows[] = {
      hsv ? Row{slH_, -50, 50, 0, tagH_, QStringLiteral("色相："), stH_, QStringLiteral("0"), "H"}
          : Row{slH_, -255, 255, 0, tagH_, QStringLiteral("赤："), stH_, QStringLiteral("0"), "R"},
      hsv ? Row{slS_, 0, 200, 100, tagS_, QStringLiteral("彩度："), stS_, QStringLiteral("100%"), "S"}
          : Row{slS_, -255, 255, 0, tagS_, QStringLiteral("緑："), stS_, QStringLiteral("0"), "G"},
      hsv ? Row{slV_, 0, 200, 100, tagV_, QStringLiteral("明度："), stV_, QStringLiteral("100%"), "V"}
          : Row{slV_, -255, 255, 0, tagV_, QStringLiteral("青："), stV_, QStringLiteral("0"), "B"},
  };
  // Each slider change runs the handler under the record's old mode; what it writes there is
  // never read again.
  for (const Row& row : rows) {
    row.slider->setRange(row.minimum, row.maximum);
    row.slider->setValue(row.value);
  }
  for (const Row& row : rows) row.tag->setText(row.tagText);
  for (const Row& row : rows) row.valueLabel->setText(row.valueText);
  if (!settingDict_) return;
  for (const Row& row : rows) settingDict_->SetValue(Variant(row.key), Variant(int64_t(row.value)));
  settingDict_->SetValue(Variant("AnsExchangeType"), Variant(mode));
}

void WinPicEdit_HSV::SliderChanged(QSlider* slider, int value) {
  // Before a record is bound the sliders only take their ranges.
  if (!settingDict_) return;
  const QString mode = settingDict_->Lookup(Variant("AnsExchangeType"), Variant("")).ToString();
  const int row = slider == slH_ ? 0 : slider == slS_ ? 1 : 2;
  QLabel* const labels[] = {stH_, stS_, stV_};
  if (IsMode(mode, "HSV")) {
    labels[row]->setText(row == 0 ? Signed(value) : Percent(value));
    settingDict_->SetValue(Variant(kHsvKeys[row]), Variant(int64_t(value)));
  } else if (IsMode(mode, "RGB")) {
    labels[row]->setText(Signed(value));
    settingDict_->SetValue(Variant(kRgbKeys[row]), Variant(int64_t(value)));
  }
  DrawPreview();
}

void WinPicEdit_HSV::PushButton1_Action() {
  if (settingDict_) {
    settingDict_->SetValue(Variant("UserSelectedOK"), Variant(true));
    PicEditPrefCenter::SetDict(EditFunctionName(), settingDict_);
  }
  accept();
}

void WinPicEdit_HSV::reject() {
  if (settingDict_) settingDict_->SetValue(Variant("UserSelectedOK"), Variant(false));
  QDialog::reject();
}

void WinPicEdit_HSV::PushButton3_Action() {
  SetExchangeType(popup_->currentIndex() == 0 ? QStringLiteral("HSV") : QStringLiteral("RGB"));
}

void WinPicEdit_HSV::PopupMenu1_Change(int row) {
  if (row == 0) SetExchangeType(QStringLiteral("HSV"));
  if (row == 1) SetExchangeType(QStringLiteral("RGB"));
  DrawPreview();
}

bool WinPicEdit_HSV::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) DrawPreview();
  return QDialog::event(event);
}

void WinPicEdit_HSV::DrawPreview() {
  if (ParmPreviewPic.isNull() || !settingDict_) return;
  QImage copy;
  try {
    copy = ColouredPreview();
  } catch (const std::exception& e) {
    // No new preview: the last one stays, and the edit says why should it fail the same way.
    ErrMng::LogError(QStringLiteral("WinPicEdit_HSV"), e);
    return;
  }
  preview_->SetImage(copy);
  // Fitted into the view, never enlarged.
  preview_->SetScalAuto(1.0);
  if (preview_->ResizeScale() > 1.0) preview_->SetResizeScale(1.0);
  preview_->Redraw();
  attachedPreview_ = copy;
}

QImage WinPicEdit_HSV::ColouredPreview() const {
  // Always from the unchanged source, never from an earlier preview.
  QImage copy = PicEditServices::CopyPicture(ParmPreviewPic);
  const QString mode = settingDict_->Lookup(Variant("AnsExchangeType"), Variant("")).ToString();
  const auto number = [this](const char* key) { return settingDict_->Value(Variant(key)).ToDouble(); };
  if (IsMode(mode, "HSV")) {
    PicEditServices::ChangeColorHSV(copy, static_cast<float>(number("H") / 100), static_cast<float>(number("S") / 100),
                                    static_cast<float>(number("V") / 100));
  } else if (IsMode(mode, "RGB")) {
    PicEditServices::ChangeColorRGB(copy, Numbers::ToInt64(number("R")), Numbers::ToInt64(number("G")),
                                    Numbers::ToInt64(number("B")));
  }
  return copy;
}
