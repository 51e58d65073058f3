/*
 * Runs a modal dialog that turns a maximum side, or a width and height in pixels or percent, into
 * a resize rule and shows its effect on a picture. Changes in the controls lead to UpdateSetting,
 * which rebuilds rs_ from the current tab, measures the result, redraws the preview and enables OK
 * only for valid sizes. Init loads the stored record before the dialog opens; OK writes the rule
 * into it, and GetSettingDict adds the tab and the window's place. Sizes are measured against
 * source_, and without a picture UpdateSetting does nothing.
 */
#include "picedit/WinPicEdit_Resizer.h"

#include "picedit/PicEditPrefCenter.h"

#include "core/Coordinates.h"
#include "core/ErrMng.h"
#include "core/Math.h"
#include "core/Numbers.h"
#include "core/Variant.h"
#include "messages/MC.h"
#include "picview/MivoImgView.h"
#include "widgets/AppResources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The size the layout below is drawn for. It is also the minimum size, and PlaceAnchored measures
// growth from it.
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 380;
// Where the tab pages' content starts, in window coordinates: the controls of the pages are
// laid out in window coordinates below.
const QPoint kPageOrigin(324, 46);
// The drawing options' panel, in window coordinates.
const QPoint kOptionsOrigin(352, 170);
// Bounds for what is typed. Whether the resulting size is allowed is a separate question, answered
// by IsValidSize.
constexpr double kMaxPixels = 10000;
constexpr double kMaxPercent = 400;

// Turns window coordinates into page coordinates: x 339, y 77 becomes 15, 31 on the page.
QRect OnPage(int x, int y, int w, int h) { return QRect(QPoint(x, y) - kPageOrigin, QSize(w, h)); }
QRect OnOptions(int x, int y, int w, int h) { return QRect(QPoint(x, y) - kOptionsOrigin, QSize(w, h)); }

// Without a pixel size or bold the label keeps the inherited font. Plain text format keeps Qt from
// reading a message as rich text.
QLabel* PlainLabel(const QString& text, QWidget* parent, const QRect& frame, int pixelSize = 0, bool bold = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(frame);
  label->setAlignment(align);
  if (pixelSize > 0 || bold) {
    QFont font = label->font();
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
  }
  return label;
}

// Changes one role in a copy of the widget's palette, so its other colours stay as they are.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QColor SizeColour(bool valid) { return valid ? QColor(0, 0, 0) : QColor(255, 0, 0); }

// The number a field's text begins with; 0 for text without one.
double NumberIn(const QString& text) { return Numbers::Val(text); }
// Plain decimal without trailing zeros: 1920, 12.5.
QString NumberText(double value) { return Variant(value).ToString(); }
// Rounded to the nearest integer, halves away from zero.
QString RoundedText(double value) { return QString::number(Numbers::ToInt64(std::round(value))); }

// "960px (50%)": the side and its share of the source side, to two decimals at most.
QString ResultText(int64_t side, int sourceSide) {
  // Scaling by 10000 before rounding keeps two decimals: 333 of 1920 gives 1734.375, then 1734,
  // then 17.34. sourceSide must not be 0; UpdateSetting ensures this by leaving early on a null
  // picture.
  const double percent = std::round(double(side) / sourceSide * 10000) / 100;
  return QString::number(side) + QStringLiteral("px (") + NumberText(percent) + QStringLiteral("%)");
}

}  // namespace

// The grey bracket, open to the left, that joins the width and height fields while they are
// locked together.
class WinPicEdit_Resizer::LockBracket : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    const QColor grey(80, 80, 80);
    g.fillRect(0, 0, width(), 2, grey);
    g.fillRect(0, height() - 2, width(), 2, grey);
    g.fillRect(width() - 2, 0, 2, height(), grey);
  }
};

WinPicEdit_Resizer::WinPicEdit_Resizer(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
  setWindowTitle(MC::Act_AdjustSize());
  setMinimumSize(kBaseWidth, kBaseHeight);
  setMaximumSize(32000, 32000);
  resize(kBaseWidth, kBaseHeight);
  // The controls must exist before Init, which selects a tab.
  BuildControls();
  Init();
}

WinPicEdit_Resizer::~WinPicEdit_Resizer() = default;

void WinPicEdit_Resizer::BuildControls() {
  // Records the widget's geometry at the moment of the call, so setGeometry has to come first. The
  // flags name the window edges whose distance is kept.
  const auto anchor = [this](QWidget* widget, bool left, bool top, bool right, bool bottom) {
    anchored_.push_back(Anchored{widget, widget->geometry(), left, top, right, bottom});
  };

  preview_ = new MivoImgView(this);
  preview_->setGeometry(20, 27, 290, 276);
  preview_->SetGuideX(-1);
  preview_->SetGuideY(-1);
  preview_->GuideColor = QColor(221, 221, 221);
  preview_->BackgroundColor = QColor(128, 128, 128);
  // Only a picture to look at: no zoom, scroll or selection, and every press is taken.
  preview_->EnableModeZoom = false;
  preview_->EnableModeScroll = false;
  preview_->EnableModeSelect = false;
  preview_->Events.MouseDown = [](int64_t, int64_t) { return true; };
  anchor(preview_, true, true, true, true);

  ok_ = new QPushButton(MC::OK(), this);
  ok_->setGeometry(532, 340, 80, 20);
  ok_->setDefault(true);
  anchor(ok_, false, false, true, true);
  cancel_ = new QPushButton(MC::Cancel(), this);
  cancel_->setGeometry(434, 340, 86, 20);
  cancel_->setAutoDefault(false);
  anchor(cancel_, false, false, true, true);

  tabs_ = new QTabWidget(this);
  tabs_->setGeometry(322, 17, 290, 311);
  anchor(tabs_, false, true, true, true);
  // The pages are made without a parent; addTab takes ownership of them.
  auto* maxPage = new QWidget;
  auto* sizePage = new QWidget;
  tabs_->addTab(maxPage, MC::SpecMaxSize());
  tabs_->addTab(sizePage, MC::SpecWAndH());

  PlainLabel(MC::MaxSize_c(), maxPage, OnPage(339, 77, 83, 20));
  maxSize_ = new QComboBox(maxPage);
  maxSize_->setGeometry(OnPage(427, 77, 117, 20));
  maxSize_->setEditable(true);
  // An editable combo box completes inline by default, which would turn a typed "10" into "1024".
  maxSize_->setCompleter(nullptr);
  // Pressing Enter must not add the typed number to the list.
  maxSize_->setInsertPolicy(QComboBox::NoInsert);
  maxSize_->addItems({"4096", "2560", "2048", "1920", "1680", "1600", "1280", "1024", "640", "512"});
  // Adding items to an empty combo box selects the first one; this clears its text again.
  maxSize_->setEditText(QString());
  PlainLabel(QStringLiteral("px"), maxPage, OnPage(556, 77, 29, 20));

  unit_ = new QComboBox(sizePage);
  unit_->setGeometry(OnPage(517, 79, 77, 20));
  unit_->addItems({QStringLiteral("px"), QStringLiteral("%")});
  PlainLabel(MC::Height_c(), sizePage, OnPage(340, 102, 45, 20), 0, false, Qt::AlignRight | Qt::AlignVCenter);
  width_ = new QLineEdit(sizePage);
  width_->setGeometry(OnPage(390, 65, 80, 22));
  width_->setAlignment(Qt::AlignRight);
  height_ = new QLineEdit(sizePage);
  height_->setGeometry(OnPage(390, 99, 80, 22));
  height_->setAlignment(Qt::AlignRight);
  PlainLabel(MC::Width_c(), sizePage, OnPage(340, 68, 46, 20), 0, false, Qt::AlignRight | Qt::AlignVCenter);
  optionsLabel_ = PlainLabel(MC::DrawingMethodOptional_c(), sizePage, OnPage(352, 146, 230, 20), 0, true);
  // A QLabel has no clicked signal, so eventFilter watches for the press.
  optionsLabel_->installEventFilter(this);
  options_ = new QToolButton(sizePage);
  options_->setGeometry(OnPage(334, 149, 18, 18));
  options_->setCheckable(true);
  options_->setAutoRaise(true);
  options_->setArrowType(Qt::RightArrow);

  optionPages_ = new QStackedWidget(sizePage);
  optionPages_->setGeometry(OnPage(352, 170, 248, 149));
  auto* optionPage = new QWidget;
  optionPages_->addWidget(optionPage);
  optionPages_->addWidget(new QWidget);
  optionPages_->setVisible(false);
  clipExtend_ = new QCheckBox(MC::ExtendCanvasIfOverflow(), optionPage);
  clipExtend_->setGeometry(OnOptions(380, 260, 219, 20));
  scaleMethod_[2] = new QRadioButton(MC::FillCanvas(), optionPage);
  scaleMethod_[2]->setGeometry(OnOptions(352, 238, 247, 20));
  clipTrim_ = new QCheckBox(MC::CutoffMargin(), optionPage);
  clipTrim_->setGeometry(OnOptions(380, 217, 214, 20));
  scaleMethod_[1] = new QRadioButton(MC::DrawWholeImg_FixRate(), optionPage);
  scaleMethod_[1]->setGeometry(OnOptions(352, 192, 227, 20));
  scaleMethod_[0] = new QRadioButton(MC::FitToCanvas(), optionPage);
  scaleMethod_[0]->setGeometry(OnOptions(352, 170, 227, 20));
  // Radio buttons with the same parent exclude each other, so starting with one checked means one
  // of the three is always chosen. The last branch of BuildRule relies on that.
  scaleMethod_[0]->setChecked(true);
  QLabel* note = PlainLabel(MC::Msg_Resizer_OptionDet(), optionPage, OnOptions(352, 289, 242, 27), 11);
  note->setWordWrap(true);
  SetColour(note, QPalette::WindowText, QColor(65, 65, 65));

  lockBracket_ = new LockBracket(sizePage);
  lockBracket_->setGeometry(OnPage(472, 71, 14, 42));
  lock_ = new QToolButton(sizePage);
  lock_->setGeometry(OnPage(488, 79, 23, 23));
  lock_->setCheckable(true);
  lock_->setChecked(true);
  lock_->setIcon(QPixmap::fromImage(AppResources::PicLock()));

  const auto bottomLabel = [&](QLabel* label) { anchor(label, false, false, false, true); };
  bottomLabel(PlainLabel(MC::AfterResize(), this, QRect(142, 308, 100, 20), 11, true));
  bottomLabel(PlainLabel(MC::Original(), this, QRect(20, 308, 100, 20), 11, true));
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  bottomLabel(PlainLabel(MC::Width_c(), this, QRect(20, 327, 42, 20), 11, false, right));
  bottomLabel(PlainLabel(MC::Height_c(), this, QRect(20, 342, 42, 20), 11, false, right));
  // The texts here and in the next lines only hold the place until ResetSetting and UpdateSetting
  // write real sizes.
  sourceWidth_ = PlainLabel(QStringLiteral("640px"), this, QRect(63, 327, 42, 20), 11);
  sourceHeight_ = PlainLabel(QStringLiteral("640px"), this, QRect(63, 342, 42, 20), 11);
  resizedWidth_ = PlainLabel(QStringLiteral("640px (100%)"), this, QRect(185, 327, 125, 20), 11);
  resizedHeight_ = PlainLabel(QStringLiteral("480px (100%)"), this, QRect(185, 342, 125, 20), 11);
  previewScaleLabel_ = PlainLabel(QStringLiteral("Preview@100%"), this, QRect(213, 303, 97, 20), 10, false, right);
  SetColour(previewScaleLabel_, QPalette::WindowText, QColor(63, 63, 63));
  for (QLabel* label : {sourceWidth_, sourceHeight_, resizedWidth_, resizedHeight_, previewScaleLabel_})
    bottomLabel(label);
  bottomLabel(PlainLabel(MC::Width_c(), this, QRect(141, 327, 42, 20), 11, false, right));
  bottomLabel(PlainLabel(MC::Height_c(), this, QRect(141, 342, 42, 20), 11, false, right));

  connect(ok_, &QPushButton::clicked, this, [this] { Execute(); });
  connect(cancel_, &QPushButton::clicked, this, &WinPicEdit_Resizer::reject);
  // Connected after the pages are added, so adding the first one does not run TabChanged.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
  // Runs for text set by code as well as typed text, so a number from either source is bounded.
  connect(maxSize_, &QComboBox::editTextChanged, this, [this] { ClampMaxSize(); });
  // Only typing emits textEdited. The clamp runs here too, so that UpdateSetting reads a bounded
  // number whichever of the two signals comes first.
  connect(maxSize_->lineEdit(), &QLineEdit::textEdited, this, [this] {
    ClampMaxSize();
    UpdateSetting();
  });
  // Picking an entry is not typing and emits no textEdited. The text is set explicitly so that
  // UpdateSetting reads the chosen entry.
  connect(maxSize_, &QComboBox::activated, this, [this](int index) {
    maxSize_->setEditText(maxSize_->itemText(index));
    UpdateSetting();
  });
  connect(unit_, &QComboBox::currentIndexChanged, this, [this](int row) { UnitChanged(row); });
  // textEdited is not emitted by setText, so SizeTyped can rewrite both fields without calling
  // itself.
  connect(width_, &QLineEdit::textEdited, this, [this] { SizeTyped(width_, height_, true); });
  connect(height_, &QLineEdit::textEdited, this, [this] { SizeTyped(height_, width_, false); });
  connect(lock_, &QToolButton::clicked, this, [this](bool locked) { LockClicked(locked); });
  connect(options_, &QToolButton::clicked, this, [this](bool open) { OptionsClicked(open); });
  const std::initializer_list<QAbstractButton*> options = {scaleMethod_[0], scaleMethod_[1], scaleMethod_[2], clipTrim_,
                                                            clipExtend_};
  // clicked reports the user's clicks and not setChecked, so the initial choice above triggers no
  // update.
  for (QAbstractButton* button : options) connect(button, &QAbstractButton::clicked, this, [this] { UpdateSetting(); });
}

// Loads the stored state once. The constructor calls it first, and the guard turns the later call
// from ShowWithPreviwPicture into a no-op. The neutral rule of 100 by 100 percent is set before
// the stored archive is read over it.
void WinPicEdit_Resizer::Init() {
  if (initialized_) return;
  initialized_ = true;
  rs_ = PictureResizer(100, 100, PictureResizer::eResizeMethod::FitInBox, PictureResizer::eUnit::Percent,
                       PictureResizer::eClipMethod::None);
  std::shared_ptr<Dictionary> stored = PicEditPrefCenter::GetDict(EditFunctionName());
  if (!stored || stored->Count() == 0) {
    stored = PicEditPrefCenter::CreateDict(EditFunctionName());
  } else {
    // A missing or unreadable rule leaves the neutral one; the rule logs why.
    QByteArray archive;
    // Only the conversion is guarded here: on a failure archive stays empty and the rest of the
    // opening goes on.
    try {
      archive = stored->Lookup(Variant("Resizer"), Variant(QByteArray())).ToText();
    } catch (const std::exception&) {
      // A stored value that is not a text is no rule: the empty archive below logs that.
    }
    rs_.InitWithArchive(archive);
  }
  // The tab and the window's place are conveniences, so a bad value is logged and does not stop
  // the opening. They share one try: a failure on the tab also skips the place. Selecting a tab
  // here runs TabChanged, whose UpdateSetting returns because no picture is set yet.
  try {
    if (stored->HasKey(Variant("TPSettingValue")))
      tabs_->setCurrentIndex(stored->Value(Variant("TPSettingValue")).ToInt32());
    Coordinates::sRect place;
    if (stored->HasKey(Variant("WindowPosition")) &&
        Coordinates::FromBytes(stored->Value(Variant("WindowPosition")).ToText().left(32), place)) {
      // Into the primary screen's available area; the upper bounds are measured from 0.
      const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, kBaseWidth, kBaseHeight);
      // The size is bounded before the position because the position's upper bound depends on it.
      // On an area 1920 wide starting at 0, a window 700 wide stored at x 1800 moves to 1220.
      place.w = Math::BetweenInt(place.w, minimumWidth(), area.width());
      place.h = Math::BetweenInt(place.h, minimumHeight(), area.height());
      place.x = Math::BetweenInt(place.x, area.left(), area.width() - place.w);
      place.y = Math::BetweenInt(place.y, area.top(), area.height() - place.h);
      resize(int(place.w), int(place.h));
      move(int(place.x), int(place.y));
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("WinPicEdit_Resizer"), e);
  }
  // Reached after a caught exception too, since Execute and GetSettingDict use settingDict_
  // without a null check.
  settingDict_ = stored;
}

// Fills the fields with the picture's own size and picks the page from the restored rule's method,
// which overrides the tab index Init selected. setText emits no textEdited, so the caller has to
// run UpdateSetting afterwards.
void WinPicEdit_Resizer::ResetSetting() {
  if (source_.isNull()) return;
  const int w = source_.width();
  const int h = source_.height();
  maxSize_->setEditText(QString::number(std::max(w, h)));
  width_->setText(QString::number(w));
  height_->setText(QString::number(h));
  sourceWidth_->setText(QString::number(w) + QStringLiteral("px"));
  sourceHeight_->setText(QString::number(h) + QStringLiteral("px"));
  // A rule confirmed with the aspect-keeping option comes back on the maximum-size page.
  if (rs_.ResizeMethod == PictureResizer::eResizeMethod::MaxBox) {
    // Changing the tab runs TabChanged, which rebuilds rs_. The method has therefore been tested
    // before this point and must not be read again after it.
    if (tabs_->currentIndex() != 0) tabs_->setCurrentIndex(0);
    maxSize_->setFocus();
    // With the text selected, the first key typed replaces the whole number.
    maxSize_->lineEdit()->selectAll();
  } else {
    if (tabs_->currentIndex() != 1) tabs_->setCurrentIndex(1);
    width_->setFocus();
    width_->selectAll();
  }
}

// Derives the whole rule from the controls and keeps nothing of the previous one. The first page
// uses one number for both sides, so "1920" means a box of 1920 by 1920 pixels. Text without a
// leading number counts as 0.
void WinPicEdit_Resizer::BuildRule() {
  using Method = PictureResizer::eResizeMethod;
  using Clip = PictureResizer::eClipMethod;
  if (tabs_->currentIndex() == 0) {
    const double side = NumberIn(maxSize_->currentText());
    rs_.Width = side;
    rs_.Height = side;
    rs_.ResizeMethod = Method::MaxBox;
    rs_.ClipMethod = Clip::Trim;
    rs_.Unit = PictureResizer::eUnit::Pixel;
    return;
  }
  rs_.Width = NumberIn(width_->text());
  rs_.Height = NumberIn(height_->text());
  rs_.Unit = unit_->currentIndex() == 0 ? PictureResizer::eUnit::Pixel : PictureResizer::eUnit::Percent;
  // The default for all three methods. Each check box counts only with its own method: clipTrim_
  // with MaxBox, clipExtend_ with MinBox.
  rs_.ClipMethod = Clip::None;
  // The options count even while their panel is hidden.
  if (scaleMethod_[0]->isChecked()) {
    rs_.ResizeMethod = Method::FitInBox;
  } else if (scaleMethod_[1]->isChecked()) {
    // With clipTrim_ checked this is the same method and clipping as on the maximum-size page.
    rs_.ResizeMethod = Method::MaxBox;
    if (clipTrim_->isChecked()) rs_.ClipMethod = Clip::Trim;
  } else {
    rs_.ResizeMethod = Method::MinBox;
    if (clipExtend_->isChecked()) rs_.ClipMethod = Clip::Extend;
  }
}

// The one place where the controls become a rule and the rule becomes visible. A call that arrives
// while another is running is dropped, as is any call before a picture is set.
void WinPicEdit_Resizer::UpdateSetting() {
  if (source_.isNull() || isUpdating_) return;
  isUpdating_ = true;
  // Whatever fails below, later changes must still update.
  const auto done = qScopeGuard([this] { isUpdating_ = false; });
  // Must come first: GetSizeFor and the preview both work from rs_.
  BuildRule();
  Coordinates::sSize canvas, image;
  rs_.GetSizeFor(source_, canvas, image);
  // The resulting canvas is judged, not the typed numbers, because in percent the same number
  // gives different sides for different pictures.
  const bool widthValid = IsValidSize(canvas.w);
  const bool heightValid = IsValidSize(canvas.h);
  resizedWidth_->setText(ResultText(canvas.w, source_.width()));
  resizedHeight_->setText(ResultText(canvas.h, source_.height()));
  SetColour(resizedWidth_, QPalette::WindowText, SizeColour(widthValid));
  SetColour(resizedHeight_, QPalette::WindowText, SizeColour(heightValid));
  // Comes before the scale label because it updates previewScale_. When no preview could be made,
  // the label repeats the previous scale.
  ShowPreview(canvas, image);
  previewScaleLabel_->setText(MC::Preview() + QStringLiteral("@") + RoundedText(previewScale_ * 100) +
                              QStringLiteral("%"));
  // Execute is reached only through this button, so a rule with an invalid result cannot be
  // stored.
  ok_->setEnabled(widthValid && heightValid);
  SetColour(width_, QPalette::Text, SizeColour(widthValid));
  SetColour(height_, QPalette::Text, SizeColour(heightValid));
  // On the maximum-size page bold type marks an invalid result, as red does in the width and
  // height fields.
  QFont font = maxSize_->font();
  font.setBold(!widthValid || !heightValid);
  maxSize_->setFont(font);
}

void WinPicEdit_Resizer::ShowPreview(const Coordinates::sSize& canvas, const Coordinates::sSize& image) {
  // The result is shown fitted into the view, never above 100 %, and at 75 % of that when it
  // would cover more than three quarters of the view. It is drawn at that size directly: a
  // large result is never made whole on every keystroke.
  QImage shown;
  // Sizes that fail this check get no scale and no drawing; shown stays null and the view is
  // emptied.
  if (PictureResizer::IsValid(canvas, image)) {
    const double viewWidth = preview_->width();
    const double viewHeight = preview_->height();
    // In a view of 290 by 276 a canvas of 1920 by 1080 gets min(1, 0.151, 0.256) = 0.151. That
    // fills the full width, more than 217.5, so the scale drops to 0.113 and the label says 11%. A
    // canvas of 200 by 100 stays at 1.
    double scale = std::min({1.0, viewWidth / double(canvas.w), viewHeight / double(canvas.h)});
    if (canvas.w * scale > 0.75 * viewWidth || canvas.h * scale > 0.75 * viewHeight) scale *= 0.75;
    shown = rs_.Preview(source_, scale);
    if (!shown.isNull()) previewScale_ = scale;
  }
  preview_->SetImage(shown);
  if (!shown.isNull()) preview_->SetScalAuto(1.0);
  preview_->Redraw();
}

// Bounds the typed side and, while locked, derives the other one. For a picture of 1920 by 1080,
// typing the width 960 gives the height 540, and typing the height 540 gives 960. In percent both
// sides get the same text.
void WinPicEdit_Resizer::SizeTyped(QLineEdit* field, QLineEdit* other, bool widthTyped) {
  const bool pixels = unit_->currentIndex() == 0;
  const double typed = NumberIn(field->text());
  const double value = Math::BetweenDbl(typed, 0, pixels ? kMaxPixels : kMaxPercent);
  // The text is replaced only when its number is out of range, so unfinished input such as "12."
  // or an empty field is left alone while typing.
  if (value != typed) field->setText(NumberText(value));
  if (lock_->isChecked()) {
    if (!pixels) {
      other->setText(field->text());
    } else if (!source_.isNull()) {
      const double ratio = double(source_.width()) / source_.height();
      other->setText(RoundedText(widthTyped ? value / ratio : value * ratio));
    }
  }
  UpdateSetting();
}

// setEditText raises editTextChanged and so runs this again. The second pass finds the number in
// range and stops: "20000" becomes "10000", which is left as it is.
void WinPicEdit_Resizer::ClampMaxSize() {
  const double typed = NumberIn(maxSize_->currentText());
  const double value = Math::BetweenDbl(typed, 0, kMaxPixels);
  if (value != typed) maxSize_->setEditText(NumberText(value));
}

// Converts both sizes to the new unit before UpdateSetting rebuilds the rule. Results are whole
// numbers, so switching there and back can shift a size: with a source 1920 wide, 1000 px becomes
// 52 percent, which becomes 998 px.
void WinPicEdit_Resizer::UnitChanged(int row) {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // The rule still holds the sizes in the old unit. Without a picture there is nothing to
  // convert by, and the fields stay.
  if (!source_.isNull()) {
    const double w = source_.width();
    const double h = source_.height();
    if (row == 1) {
      width_->setText(RoundedText(rs_.Width / w * 100));
      height_->setText(RoundedText(rs_.Height / h * 100));
    } else {
      width_->setText(RoundedText(0.01 * rs_.Width * w));
      height_->setText(RoundedText(0.01 * rs_.Height * h));
    }
  }
  // The fields were changed by setText, which triggers no update, and until this call rs_ holds
  // the old unit.
  UpdateSetting();
  width_->setFocus();
  width_->selectAll();
}

// Locking takes the width as given and recomputes the height: 800 with a picture of 1600 by 1200
// gives 600. Unlocking changes no size, so it needs no update.
void WinPicEdit_Resizer::LockClicked(bool locked) {
  if (locked) {
    if (unit_->currentIndex() != 0) {
      height_->setText(width_->text());
    } else if (!source_.isNull()) {
      const double ratio = double(source_.width()) / source_.height();
      height_->setText(RoundedText(NumberIn(width_->text()) / ratio));
    }
    UpdateSetting();
  }
  ShowLock(locked);
}

// Only the look of the lock. Its checked state is set separately, by the user's click or by
// OptionsClicked.
void WinPicEdit_Resizer::ShowLock(bool locked) {
  lock_->setIcon(QPixmap::fromImage(locked ? AppResources::PicLock() : AppResources::PicUnLock()));
  lockBracket_->setVisible(locked);
}

void WinPicEdit_Resizer::OptionsClicked(bool open) {
  options_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  optionPages_->setVisible(open);
  // The options matter only when the proportions differ from the picture's, so they unlock.
  if (open) {
    // setChecked emits no clicked, so LockClicked does not run and the icon and bracket are
    // updated by hand. Closing the panel does not lock again.
    lock_->setChecked(false);
    ShowLock(false);
  }
}

// The rule depends on the current tab, so switching has to rebuild it. This also lets UnitChanged
// rely on rs_ holding the sizes of the width and height page.
void WinPicEdit_Resizer::TabChanged(int index) {
  UpdateSetting();
  if (index == 0) {
    maxSize_->setFocus();
    maxSize_->lineEdit()->selectAll();
  } else {
    width_->setFocus();
    width_->selectAll();
  }
}

bool WinPicEdit_Resizer::eventFilter(QObject* watched, QEvent* event) {
  // The options' label opens and closes them as the triangle does; the press goes on.
  if (watched == optionsLabel_ && event->type() == QEvent::MouseButtonPress) options_->click();
  return QDialog::eventFilter(watched, event);
}

// Stores the rule as the last UpdateSetting left it. The answer is set before accept, which ends
// the exec call in ShowWithPreviwPicture.
void WinPicEdit_Resizer::Execute() {
  settingDict_->SetValue(Variant("Resizer"), Variant(rs_.Archive()));
  PicEditPrefCenter::SetDict(EditFunctionName(), settingDict_);
  isAnsOk_ = true;
  accept();
}

// Cancel, Escape and the title bar's close all end here, because QDialog turns closing a visible
// dialog into reject.
void WinPicEdit_Resizer::reject() {
  isAnsOk_ = false;
  QDialog::reject();
}

// Notes the tab and the window's place in the record, after a cancel as well, then returns a
// dictionary rebuilt from the record's archive. pos() includes the window frame and width() does
// not, which matches the move and resize calls in Init.
std::shared_ptr<Dictionary> WinPicEdit_Resizer::GetSettingDict() {
  settingDict_->SetValue(Variant("TPSettingValue"), Variant(int64_t(tabs_->currentIndex())));
  const Coordinates::sRect place{pos().x(), pos().y(), width(), height()};
  settingDict_->SetValue(Variant("WindowPosition"), Variant(Coordinates::ToBytes(place)));
  return PicEditOutLink::InitDict(PicEditOutLink::ArchiveDict(settingDict_));
}

// Blocks until the dialog is closed. The picture has to be set before ResetSetting, and
// UpdateSetting follows because filling the fields does not trigger it.
void WinPicEdit_Resizer::ShowWithPreviwPicture(const QImage& picture, QWidget* window) {
  Init();
  source_ = picture;
  ResetSetting();
  UpdateSetting();
  if (window) {
    // The flags are passed again because setParent without them would make the dialog a child
    // widget inside window. The modality is set while the dialog is still hidden, since changing
    // it on a visible window has no effect.
    setParent(window, windowFlags());
    setWindowModality(Qt::WindowModal);
  } else {
    setWindowModality(Qt::ApplicationModal);
  }
  exec();
}

void WinPicEdit_Resizer::CloseSetting() {
  close();
  // The preview may be large; the dialog object can outlive its window.
  preview_->SetImage(QImage());
  preview_->Redraw();
}

void WinPicEdit_Resizer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The controls are placed first because ShowPreview fits the picture to the preview's current
  // size.
  PlaceAnchored();
  UpdateSetting();
}

// Works from the recorded frames and not the current ones, so repeated resizing adds up no drift.
// At 740 by 430, dx is 100 and dy is 50: OK moves from 532, 340 to 632, 390, and the preview grows
// from 290 by 276 to 390 by 326.
void WinPicEdit_Resizer::PlaceAnchored() {
  const int dx = width() - kBaseWidth;
  const int dy = height() - kBaseHeight;
  for (const Anchored& a : anchored_) {
    QRect frame = a.frame;
    if (a.right) {
      // Held at both edges a widget stretches; held only at the right it moves. The vertical case
      // below works the same way.
      if (a.left) frame.setWidth(frame.width() + dx);
      else frame.moveLeft(frame.left() + dx);
    }
    if (a.bottom) {
      if (a.top) frame.setHeight(frame.height() + dy);
      else frame.moveTop(frame.top() + dy);
    }
    a.widget->setGeometry(frame);
  }
}

// Both limits are inclusive. The 64-bit parameter takes the canvas sides without narrowing them
// before the comparison.
bool WinPicEdit_Resizer::IsValidSize(int64_t n) { return n >= 1 && n <= PictureResizer::kMaxSide; }
