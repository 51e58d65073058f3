#include "picedit/WinFilterCustom.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditServices.h"

#include "browser/ControlAnchors.h"
#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "core/TextFileIO.h"
#include "core/Variant.h"
#include "fileops/FileAction.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

// Shows its picture at the top-left corner, unscaled; nothing without one.
class WinFilterCustom::Canvas : public QWidget {
 public:
  using QWidget::QWidget;

  void SetBackdrop(const QImage& picture) {
    backdrop_ = picture;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (backdrop_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), backdrop_);
  }

 private:
  QImage backdrop_;
};

namespace {

// The group box's origin in window coordinates: its controls are laid out in window
// coordinates below and moved into it.
const QPoint kFilterGroupOrigin(162, 15);
// A filter file is one line; anything longer is not one of ours.
constexpr int64_t kMaxFilterFileBytes = 65536;

constexpr std::array<int, 5> kCellColumnLefts = {175, 235, 300, 365, 425};
constexpr std::array<int, 5> kCellRowTops = {40, 72, 109, 146, 178};

QRect InFilterGroup(int x, int y, int w, int h) { return QRect(QPoint(x, y) - kFilterGroupOrigin, QSize(w, h)); }

QLabel* FilterLabel(const QString& text, QWidget* parent, const QRect& place, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  label->setGeometry(place);
  return label;
}

QPushButton* FilterButton(const QString& text, QWidget* parent, const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(place);
  // No button answers Return: the cells take numbers, and a Return there must not apply.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// A cell's number, kept within the numbers a filter's cell holds: a filter file with one outside
// them is refused.
int64_t FilterCellNumber(const QLineEdit* cell) {
  return std::clamp(Numbers::ToInt64(Numbers::Val(cell->text())), PictureFilter::kMinCell, PictureFilter::kMaxCell);
}

bool IsKernelBorderCell(int index) {
  const int row = index / 5, column = index % 5;
  return row == 0 || row == 4 || column == 0 || column == 4;
}

}  // namespace

WinFilterCustom::WinFilterCustom(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint) {
  setWindowTitle(QStringLiteral("カスタムフィルタ"));
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  resize(503, 347);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  BuildControls();
  Event_Open();
}

WinFilterCustom::~WinFilterCustom() = default;

void WinFilterCustom::BuildControls() {
  anchors_ = new ControlAnchors(this);
  using A = ControlAnchors;

  canvas1_ = new Canvas(this);
  canvas1_->setGeometry(18, 17, kPreviewSide, kPreviewSide);
  FilterLabel(QStringLiteral("↓"), this, QRect(19, 137, 119, 20), Qt::AlignCenter);
  canvas2_ = new Canvas(this);
  canvas2_->setGeometry(19, 156, kPreviewSide, kPreviewSide);

  groupBox_ = new QGroupBox(QStringLiteral("フィルタ"), this);
  groupBox_->setGeometry(162, 15, 327, 233);
  anchors_->Anchor(groupBox_, A::Right);
  for (int i = 0; i < kCells; ++i) {
    auto* cell = new QLineEdit(groupBox_);
    cell->setGeometry(InFilterGroup(kCellColumnLefts[size_t(i % 5)], kCellRowTops[size_t(i / 5)], 50, 22));
    if (i == kCentre) cell->setText(QStringLiteral("1"));
    anchors_->Anchor(cell, A::Right);
    cells_[size_t(i)] = cell;
  }
  for (int i = 1; i < kCells; ++i) setTabOrder(cells_[size_t(i - 1)], cells_[size_t(i)]);
  anchors_->Anchor(FilterLabel(QStringLiteral("重み係数："), groupBox_, InFilterGroup(175, 215, 88, 20)), A::Right);
  weight_ = new QLineEdit(QStringLiteral("1"), groupBox_);
  weight_->setGeometry(InFilterGroup(235, 215, 50, 22));
  weight_->setEnabled(false);
  anchors_->Anchor(weight_, A::Right);
  autoWeight_ = new QCheckBox(QStringLiteral("自動設定"), groupBox_);
  autoWeight_->setGeometry(InFilterGroup(295, 216, 178, 19));
  autoWeight_->setChecked(true);
  clear_ = FilterButton(QStringLiteral("クリア"), groupBox_, InFilterGroup(405, 215, 69, 20));
  anchors_->Anchor(clear_, A::Right | A::Bottom);

  FilterLabel(QStringLiteral("合成法："), this, QRect(158, 259, 63, 20));
  popMode_ = new QComboBox(this);
  popMode_->setGeometry(211, 258, 106, 20);
  popMode_->addItems({QStringLiteral("上書き"), QStringLiteral("乗算"), QStringLiteral("比較（明）"),
                      QStringLiteral("比較（暗）"), QStringLiteral("差の絶対値")});
  FilterLabel(QStringLiteral("適用量："), this, QRect(336, 258, 63, 20));
  slAlpher_ = new QSlider(Qt::Horizontal, this);
  slAlpher_->setGeometry(385, 262, 100, 16);
  slAlpher_->setRange(1, 100);
  slAlpher_->setValue(100);
  slAlpher_->setSingleStep(1);
  slAlpher_->setPageStep(20);
  slAlpher_->setTickPosition(QSlider::NoTicks);
  // The preview follows the amount once the knob is let go, not on every step of a drag.
  slAlpher_->setTracking(false);

  separator_ = new QFrame(this);
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);
  separator_->setGeometry(-1, 296, 505, 3);
  anchors_->Anchor(separator_, A::Left | A::Right);
  open_ = FilterButton(QStringLiteral("読み込み..."), this, QRect(145, 313, 80, 20));
  save_ = FilterButton(QStringLiteral("保存..."), this, QRect(237, 313, 80, 20));
  cancel_ = FilterButton(QStringLiteral("中止"), this, QRect(341, 313, 69, 20));
  ok_ = FilterButton(QStringLiteral("適用"), this, QRect(422, 313, 69, 20));
  for (QPushButton* button : {open_, save_, cancel_, ok_}) anchors_->Anchor(button, A::Right | A::Bottom);

  for (int i = 0; i < kCells; ++i)
    connect(cells_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { EFCell_TextChange(i); });
  connect(weight_, &QLineEdit::textChanged, this, [this] { EFWeight_TextChange(); });
  // Toggled, not clicked: loading sets the box too, and the weight field must follow it.
  connect(autoWeight_, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
  connect(clear_, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  connect(popMode_, &QComboBox::currentIndexChanged, this, [this](int row) { PopMode_Change(row); });
  connect(slAlpher_, &QSlider::valueChanged, this, [this](int value) { SlAlpher_ValueChanged(value); });
  connect(ok_, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(save_, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(open_, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
}

QWidget* WinFilterCustom::Canvas1() const { return canvas1_; }

QWidget* WinFilterCustom::Canvas2() const { return canvas2_; }

void WinFilterCustom::Event_Open() {
  // A store that cannot be read or an entry that cannot be shown must not keep the user from
  // editing: the dialog opens with what the controls hold.
  const auto fresh = [] {
    auto dict = PicEditPrefCenter::CreateDict(EditFunctionName());
    dict->SetValue(Variant("UserSelectedOK"), Variant(false));
    dict->SetValue(Variant("FilterString"), Variant(QByteArray()));
    return dict;
  };
  try {
    settingDic_ = PicEditPrefCenter::GetDict(EditFunctionName());
    if (settingDic_) {
      SetWindow();
    } else {
      settingDic_ = fresh();
      PicEditPrefCenter::SetDict(EditFunctionName(), settingDic_);
    }
  } catch (const std::exception&) {
    // Without a store OK still has settings to store.
    if (!settingDic_) settingDic_ = fresh();
  }
  cells_[kCentre]->setFocus();
}

void WinFilterCustom::SetWindow() {
  if (!settingDic_) throw NilObjectException(QStringLiteral("WinFilterCustom has no settings"));
  isNowSetting_ = true;
  const auto done = qScopeGuard([this] { isNowSetting_ = false; });
  // Before the text is read: an entry without one must not answer an earlier OK.
  settingDic_->SetValue(Variant("UserSelectedOK"), Variant(false));
  const QByteArray text = settingDic_->Value(Variant("FilterString")).ToText();
  if (text.isEmpty()) return;

  PictureFilter filter(1);
  filter.InitWithArchive(text);
  autoWeight_->setChecked(filter.Weight == 1.0);
  const int64_t side = filter.FilterSize();
  if (side == 1 || side == 3) {
    for (QLineEdit* cell : cells_) cell->setText(QString());
    const int offset = side == 1 ? 2 : 1;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        cells_[size_t((y + offset) * 5 + x + offset)]->setText(QString::number(filter.FilterTable[size_t(y)][size_t(x)]));
  } else if (side == 5) {
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) cells_[size_t(y * 5 + x)]->setText(QString::number(filter.FilterTable[size_t(y)][size_t(x)]));
  }
  // Values outside the controls' ranges come back at the nearest end; the amount is rounded, so
  // that every slider position survives its three-decimal text form.
  popMode_->setCurrentIndex(int(std::clamp<int64_t>(filter.PaintMode, 0, popMode_->count() - 1)));
  slAlpher_->setValue(int(std::clamp<int64_t>(Numbers::ToInt64(std::round((1 - filter.Alpher) * 100)), 1, 100)));
  // Last: every cell written above put the cell total here, and the stored weight is what the
  // user saved, whether or not it was the total.
  weight_->setText(QString::fromLatin1(PictureFilter::WeightText(filter.Weight)));
}

std::shared_ptr<PictureFilter> WinFilterCustom::CreateFilter() const {
  if (isNowSetting_) return nullptr;
  std::array<int64_t, kCells> numbers{};
  bool border = false;
  for (int i = 0; i < kCells; ++i) {
    numbers[size_t(i)] = FilterCellNumber(cells_[size_t(i)]);
    if (numbers[size_t(i)] != 0 && IsKernelBorderCell(i)) border = true;
  }
  const int side = border ? 5 : 3;
  const int offset = border ? 0 : 1;
  auto filter = std::make_shared<PictureFilter>(side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) filter->FilterTable[size_t(y)][size_t(x)] = numbers[size_t((y + offset) * 5 + x + offset)];
  filter->Weight = Numbers::Val(weight_->text());
  filter->Alpher = alpher_ * 0.01;
  filter->PaintMode = mode_;
  return filter;
}

void WinFilterCustom::SetPreviewSource(const QImage& picture) {
  if (picture.isNull()) throw NilObjectException(QStringLiteral("WinFilterCustom.SetPreviewSource without a picture"));
  QImage source = MPicMng::NewMPicture(kPreviewSide, kPreviewSide, 32, 1, 1);
  {
    // The central region at 1:1; where the picture is smaller the white stays.
    const QPoint corner((picture.width() - kPreviewSide) / 2, (picture.height() - kPreviewSide) / 2);
    const QRect region = QRect(corner, QSize(kPreviewSide, kPreviewSide)) & picture.rect();
    QPainter painter(&source);
    painter.drawImage(region.topLeft() - corner, picture, region);
  }
  paramPreviewPic_ = source;
  canvas1_->SetBackdrop(source);
  CreatePreview();
}

void WinFilterCustom::CreatePreview() {
  if (paramPreviewPic_.isNull()) return;
  const std::shared_ptr<PictureFilter> filter = CreateFilter();
  if (!filter) return;
  QImage copy;
  try {
    copy = PicEditServices::CopyPicture(paramPreviewPic_);
    filter->AcceptFilterToPicture(copy);
  } catch (const std::exception& e) {
    // The result preview stays empty; the edit says why should it fail the same way.
    ErrMng::LogError(QStringLiteral("WinFilterCustom"), e);
    copy = QImage();
  }
  previewOfResult_ = copy;
  canvas2_->SetBackdrop(copy);
}

void WinFilterCustom::EFCell_TextChange(int) {
  int64_t total = 0;
  for (const QLineEdit* cell : cells_) total = Numbers::ToInt64(double(total) + Numbers::Val(cell->text()));
  weight_->setText(QString::number(total));
  CreatePreview();
}

void WinFilterCustom::EFWeight_TextChange() {
  // With the automatic weight on, the cell handler makes the preview.
  if (weight_->isEnabled()) CreatePreview();
}

void WinFilterCustom::CheckBox1_Action() { weight_->setEnabled(!autoWeight_->isChecked()); }

void WinFilterCustom::PushButton5_Action() {
  {
    isNowSetting_ = true;
    const auto done = qScopeGuard([this] { isNowSetting_ = false; });
    for (QLineEdit* cell : cells_) cell->setText(QString());
    cells_[kCentre]->setText(QStringLiteral("1"));
    cells_[kCentre]->setFocus();
  }
  // The previous result would otherwise stay until the next change.
  CreatePreview();
}

void WinFilterCustom::PopMode_Change(int row) {
  if (row == mode_) return;
  mode_ = row;
  CreatePreview();
}

void WinFilterCustom::SlAlpher_ValueChanged(int value) {
  if (100 - value == alpher_) return;
  alpher_ = 100 - value;
  CreatePreview();
}

void WinFilterCustom::PushButton1_Action() {
  PicEditPrefCenter::SetDict(EditFunctionName(), settingDic_);
  const std::shared_ptr<PictureFilter> filter = CreateFilter();
  if (!filter) throw NilObjectException(QStringLiteral("WinFilterCustom has no filter"));
  settingDic_->SetValue(Variant("FilterString"), Variant(filter->Archive()));
  settingDic_->SetValue(Variant("UserSelectedOK"), Variant(true));
  accept();
}

void WinFilterCustom::PushButton2_Action() { reject(); }

void WinFilterCustom::PushButton3_Action() {
  const fs::path file = DialogService::Current()->AskSaveFile(QStringLiteral("NewFilter"), FilterFolder(), this);
  if (file.empty()) return;
  const std::shared_ptr<PictureFilter> filter = CreateFilter();
  if (!filter) return;
  QString whyNot;
  if (!TextFileIO::WriteAtomic(file, filter->Archive(), &whyNot))
    LogMng::AddToLogAsErr(QStringLiteral("WinFilterCustom"), QStringLiteral("Save: ") + whyNot);
}

void WinFilterCustom::PushButton4_Action() {
  const fs::path file = DialogService::Current()->AskOpenFile(FilterFolder(), this);
  if (file.empty()) return;
  // A missing, unreadable or overlong file (the last one logged) is no filter.
  const std::optional<QByteArray> text = FileAction::ReadTextFile(file, kMaxFilterFileBytes);
  if (!text) return;
  QString whyNot;
  if (!PictureFilter().ReadText(*text, &whyNot)) {
    // The window keeps the filter it shows.
    ModMessage::Msg_ShowMessage(whyNot, FileFacts::DisplayName(file), MC::OK(), QString(), ModMessage::kWarningIcon);
    return;
  }
  settingDic_->SetValue(Variant("FilterString"), Variant(*text));
  SetWindow();
  CreatePreview();
}

fs::path WinFilterCustom::FilterFolder() {
  const fs::path data = SpFolders::AppDataFolder();
  std::error_code ec;
  if (!data.empty() && fs::is_directory(data / "フィルタ", ec)) return data / "フィルタ";
  return SpFolders::HomeFolder();
}

void WinFilterCustom::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  exec();
}

std::shared_ptr<Dictionary> WinFilterCustom::GetSettingDict() {
  return PicEditOutLink::InitDict(PicEditOutLink::ArchiveDict(settingDic_));
}

void WinFilterCustom::CloseSetting() { close(); }

void WinFilterCustom::keyPressEvent(QKeyEvent* event) {
  // Neither OK nor Cancel is the window's default or cancel button.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}
