/*
 * Builds a fixed layout of four number rows and runs it as a modal editor for a view's selection.
 * Begin records the view, its selection and its picture size, then fills the fields. From then on
 * text changes and focus moves both lead to UpdatePxRange, which reads the fields back and pushes
 * the clipped rectangle to the view. The buttons only set isOkSelected_ and end the modal loop;
 * Finish then picks the typed or the recorded rectangle, so it depends on a Begin that returned
 * true.
 */
#include "picview/WinSelectionSize.h"

#include "core/Numbers.h"
#include "messages/MC.h"
#include "picview/MivoImgView.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using Coordinates::sRect;

namespace {

// The size the layout is drawn for; resizeEvent places controls by their distance from it.
constexpr int kSheetWidth = 344;
constexpr int kSheetHeight = 222;
constexpr int kSheetRowY[4] = {27, 62, 95, 129};

}  // namespace

WinSelectionSize::WinSelectionSize(QWidget* parent) : QDialog(parent) {
  setWindowTitle(MC::SelectionArea());
  setWindowModality(Qt::WindowModal);
  // Qt holds a hidden widget's resize event back until it is shown, so resizeEvent finds the
  // controls below already made.
  resize(kSheetWidth, kSheetHeight);
  setMinimumSize(64, 64);

  PBOk = new QPushButton(MC::OK(), this);
  PBCancel = new QPushButton(MC::Cancel(), this);
  PBOk->setDefault(true);
  PBOk->setAutoDefault(true);
  // Without this, Cancel would take over Enter while focused; now Enter still means OK there.
  PBCancel->setAutoDefault(false);
  connect(PBOk, &QPushButton::clicked, this, [this] { PBOk_Action(); });
  connect(PBCancel, &QPushButton::clicked, this, [this] { PBCancel_Action(); });

  const QString captions[4] = {MC::Left_c(), MC::Top_c(), MC::Width_c(), MC::Height_c()};
  QLineEdit** fields[4] = {&TFLeft, &TFTop, &TFWidth, &TFHeight};
  QLabel** ranges[4] = {&LbPxLeft, &LbPxTop, &LbPxWidth, &LbPxHeight};
  // "#999": an optional sign or digit, then digits; at most four characters.
  auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9]{0,4}$")), this);
  for (int i = 0; i < 4; ++i) {
    QLineEdit* field = new QLineEdit(this);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setMaxLength(4);
    field->setValidator(validator);
    field->setGeometry(98, kSheetRowY[i], 108, 22);
    field->installEventFilter(this);
    // Members count from 1, array indexes from 0.
    const int64_t member = i + 1;
    connect(field, &QLineEdit::textChanged, this, [this, member] { UpdatePxRange(member); });
    *fields[i] = field;

    auto* caption = new QLabel(captions[i], this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(20, kSheetRowY[i], 66, 20);

    auto* range = new QLabel(QStringLiteral("px"), this);
    range->setTextFormat(Qt::PlainText);
    *ranges[i] = range;
  }
  setTabOrder(PBOk, PBCancel);
  setTabOrder(PBCancel, TFLeft);
  setTabOrder(TFLeft, TFTop);
  setTabOrder(TFTop, TFWidth);
  setTabOrder(TFWidth, TFHeight);
}

WinSelectionSize::~WinSelectionSize() = default;

// At width 444, 100 over the design, OK moves from x 244 to 344 and the range labels grow from 107
// to 207. Below width 237 the label width would turn negative, hence the floor of 0.
void WinSelectionSize::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The buttons keep to the bottom-right corner, the range labels stretch with the width.
  const int w = width();
  const int h = height();
  PBOk->setGeometry(w - (kSheetWidth - 244), h - (kSheetHeight - 182), 80, 20);
  PBCancel->setGeometry(w - (kSheetWidth - 152), h - (kSheetHeight - 182), 80, 20);
  QLabel* ranges[4] = {LbPxLeft, LbPxTop, LbPxWidth, LbPxHeight};
  for (int i = 0; i < 4; ++i) ranges[i]->setGeometry(218, kSheetRowY[i], std::max(0, 107 + w - kSheetWidth), 20);
}

QLineEdit* WinSelectionSize::Field(int64_t member) const {
  switch (member) {
    case 2: return TFTop;
    case 3: return TFWidth;
    case 4: return TFHeight;
    default: return TFLeft;
  }
}

QLabel* WinSelectionSize::RangeLabel(int64_t member) const {
  switch (member) {
    case 1: return LbPxLeft;
    case 2: return LbPxTop;
    case 3: return LbPxWidth;
    case 4: return LbPxHeight;
    default: return nullptr;
  }
}

// Moves the range to the row entered, which textChanged alone would not do. The event is only
// observed and still reaches the field.
bool WinSelectionSize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int64_t member = 1; member <= 4; ++member)
      if (watched == Field(member)) UpdatePxRange(member);
  }
  return QDialog::eventFilter(watched, event);
}

sRect WinSelectionSize::CurrentValue() const {
  auto read = [](const QLineEdit* field) { return Numbers::ToInt64(Numbers::Val(field->text())); };
  return {read(TFLeft), read(TFTop), read(TFWidth), read(TFHeight)};
}

// Each limit depends on the opposite field: in a picture 800 wide, a typed width of 300 gives left
// "0 - 500", and a left of 100 gives width "0 - 700". The range only informs; values beyond it are
// clipped, not refused.
void WinSelectionSize::UpdatePxRange(int64_t member) {
  const sRect cv = CurrentValue();
  const int64_t w = maxSize_.w;
  const int64_t h = maxSize_.h;
  const int64_t upper[4] = {w - cv.w, h - cv.h, w - cv.x, h - cv.y};
  for (QLabel* label : {LbPxLeft, LbPxTop, LbPxWidth, LbPxHeight}) label->setText(QStringLiteral("px"));
  // A label is found only for members 1 to 4, which also keeps the index into upper in bounds.
  if (QLabel* label = RangeLabel(member))
    label->setText(QStringLiteral("px (0 - %1)").arg(upper[member - 1]));
  // Null before Begin, after Finish, or once the view has been destroyed.
  if (PreviewView) {
    PreviewView->SelectRect(Coordinates::sRectAnd(cv, {0, 0, w, h}));
    PreviewView->Redraw();
  }
}

void WinSelectionSize::PBOk_Action() {
  isOkSelected_ = true;
  accept();
}

void WinSelectionSize::PBCancel_Action() {
  isOkSelected_ = false;
  reject();
}

bool WinSelectionSize::Begin(QWidget* parentWindow, MivoImgView* view, int64_t member) {
  if (!view || view->Image().isNull()) return false;
  if (parentWindow) {
    setParent(parentWindow->window(), windowFlags() | Qt::Sheet | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
  }
  PreviewView = view;
  // Must be read before the fields are filled: each setText that changes a text already previews a
  // half-filled rectangle, overwriting the view's selection.
  initialRect_ = view->Selection();
  maxSize_ = {view->Image().width(), view->Image().height()};
  // Escape rejects the dialog without passing PBCancel_Action, so an OK from an earlier run must
  // not linger.
  isOkSelected_ = false;
  TFLeft->setText(QString::number(initialRect_.x));
  TFTop->setText(QString::number(initialRect_.y));
  TFWidth->setText(QString::number(initialRect_.w));
  TFHeight->setText(QString::number(initialRect_.h));
  QLineEdit* focus = Field(member);
  focus->setFocus();
  focus->selectAll();
  // The field takes the focus only once the sheet shows; its range shows now.
  UpdatePxRange(member >= 1 && member <= 4 ? member : 1);
  return true;
}

void WinSelectionSize::Finish() {
  sRect result = initialRect_;
  if (isOkSelected_) result = Coordinates::sRectAnd(CurrentValue(), {0, 0, maxSize_.w, maxSize_.h});
  if (PreviewView) {
    PreviewView->SelectRect(result);
    PreviewView->Redraw();
  }
  // Detached so that later field changes no longer touch the view's selection.
  PreviewView = nullptr;
  close();
}

void WinSelectionSize::ShowModalWithin(QWidget* parentWindow, MivoImgView* view, int64_t member) {
  if (!Begin(parentWindow, view, member)) return;
  exec();
  Finish();
}
