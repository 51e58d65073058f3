/*
 * Builds the exception dialog from controls at fixed pixel places and turns the user's choice into
 * a post and a result. The caller fills in the report with SetReport, which stays hidden until the
 * arrow or its label is clicked; SetDetailVisible then makes the window taller and moves the
 * bottom controls. Both buttons end in CloseWithSelected, which reads the controls, posts if the
 * box is ticked, and closes. The label and text area helpers also serve the comment dialog.
 */
#include "reports/WinAppErrReport.h"

#include "messages/MC.h"
#include "reports/OrvelSystemReport.h"
#include "widgets/AppResources.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kWidth = 532;
constexpr int kMinHeight = 362;
constexpr int kDetailHeight = 100;

}  // namespace

// The parent owns the label. Plain text format keeps characters such as "<" in a text from being
// taken as markup.
QLabel* ReportLabel(QWidget* parent, const QString& text, const QRect& place, int pixelSize, bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  label->setGeometry(place);
  return label;
}

QPlainTextEdit* ReportTextArea(QWidget* parent, const QRect& place) {
  auto* area = new QPlainTextEdit(parent);
  QFont font = area->font();
  font.setPixelSize(11);
  area->setFont(font);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setGeometry(place);
  return area;
}

WinAppErrReport::WinAppErrReport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
  setWindowTitle(MC::ErrorReport());
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kWidth, kMinHeight);
  // The layout is in pixels: the controls' own text in the layout's system size.
  QFont dialogFont = font();
  dialogFont.setPixelSize(13);
  setFont(dialogFont);

  auto* icon = new QLabel(this);
  icon->setGeometry(20, 17, 64, 64);
  icon->setPixmap(QPixmap::fromImage(
      AppResources::PicIcon().scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));

  ReportLabel(this, MC::Msg_ErrorReport_Occur(), QRect(103, 17, 413, 19), 13);
  ReportLabel(this, MC::Msg_ErrorReport_OccurDet(), QRect(103, 44, 398, 37), 11, true);

  cbSendReport_ = new QCheckBox(MC::Send_ErrorReport(), this);
  cbSendReport_->setGeometry(31, 100, 227, 20);

  ReportLabel(this, MC::Msg_ErrorReport_WriteComment_c(), QRect(49, 132, 420, 20), 11);
  efComment_ = ReportTextArea(this, QRect(49, 153, 452, 60));
  // Mouse events of a text area arrive at its viewport, so the filter has to sit there and not on
  // the area itself.
  efComment_->viewport()->installEventFilter(this);

  ReportLabel(this, MC::Msg_ErrorReport_Replyto_c(), QRect(49, 224, 452, 16), 11);
  tfReply_ = new QLineEdit(this);
  tfReply_->setGeometry(49, 244, 452, 22);

  dtDetail_ = new QToolButton(this);
  dtDetail_->setCheckable(true);
  dtDetail_->setAutoRaise(true);
  dtDetail_->setArrowType(Qt::RightArrow);
  dtDetail_->setFocusPolicy(Qt::NoFocus);
  dtDetail_->setGeometry(31, 283, 18, 18);

  detailLabel_ = ReportLabel(this, MC::ErrDetail_c(), QRect(49, 283, 100, 20), 11);
  // A QLabel has no clicked signal, so eventFilter makes this one act like the arrow beside it.
  detailLabel_->installEventFilter(this);

  efReport_ = ReportTextArea(this, QRect(31, 311, 470, 0));
  efReport_->hide();

  quitButton_ = new QPushButton(MC::Quit(), this);
  continueButton_ = new QPushButton(MC::mContinue(), this);
  // Push buttons in a dialog are auto-default and would take over the Enter key when focused; this
  // keeps it with Continue unless Quit is made default explicitly.
  quitButton_->setAutoDefault(false);
  continueButton_->setDefault(true);
  PlaceBottomControls();

  setTabOrder(efReport_, continueButton_);
  setTabOrder(continueButton_, quitButton_);
  setTabOrder(quitButton_, efComment_);
  setTabOrder(efComment_, cbSendReport_);
  setTabOrder(cbSendReport_, tfReply_);

  connect(cbSendReport_, &QCheckBox::toggled, this, [this](bool on) {
    efComment_->setEnabled(on);
    tfReply_->setEnabled(on);
  });
  cbSendReport_->setChecked(OrvelSystemReport::ShouldSendErrAsDefault());
  // Set by hand because setChecked emits toggled only on a change: with a default of false the box
  // stays unticked, the handler above does not run, and both fields would remain enabled.
  efComment_->setEnabled(cbSendReport_->isChecked());
  tfReply_->setEnabled(cbSendReport_->isChecked());

  connect(dtDetail_, &QToolButton::toggled, this, [this](bool on) { SetDetailVisible(on); });
  connect(continueButton_, &QPushButton::clicked, this, [this] { CloseWithSelected(false); });
  connect(quitButton_, &QPushButton::clicked, this, [this] { CloseWithSelected(true); });
}

void WinAppErrReport::SetReport(const QString& text) { efReport_->setPlainText(text); }

// Places everything that depends on the window height, so it must run after each setFixedSize. At
// 362 the buttons sit at y 322 and the report's height, 362 - 60 - 311 = -9, becomes 0; at 462
// they sit at 422 and the report is 91 high.
void WinAppErrReport::PlaceBottomControls() {
  const int h = height();
  quitButton_->setGeometry(329, h - 40, 80, 20);
  continueButton_->setGeometry(421, h - 40, 80, 20);
  efReport_->setGeometry(31, 311, 470, std::max(0, h - 60 - 311));
}

void WinAppErrReport::SetDetailVisible(bool show) {
  setFixedSize(kWidth, show ? kMinHeight + kDetailHeight : kMinHeight);
  PlaceBottomControls();
  // Reached from the label, this brings the arrow button in line. setChecked emits toggled, which
  // calls this method again with the same value; that inner call finds the states equal and goes
  // no deeper.
  if (dtDetail_->isChecked() != show) dtDetail_->setChecked(show);
  dtDetail_->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
  efReport_->setVisible(show);
  isDetailVisible_ = show;
}

// The report is read back from its text area, so what is posted is what the user could see there.
// The post's result is not looked at: the dialog closes either way.
void WinAppErrReport::CloseWithSelected(bool quit) {
  if (cbSendReport_->isChecked()) {
    const QChar cr(13);
    OrvelSystemReport::SendErrReport(QStringLiteral("*Comment:") + cr + OrvelSystemReport::CrText(efComment_) + cr +
                                     QStringLiteral("*Reply:") + cr + tfReply_->text() + QStringLiteral("*Report:") +
                                     OrvelSystemReport::CrText(efReport_));
  }
  // Recorded before done, which ends the dialog, so that whoever waits for the end already finds
  // the choice.
  shouldQuit_ = quit;
  done(quit ? 1 : 0);
}

// Filters run before the widget handles the event, so a click reaches this even while the comment
// area is disabled. Ticking the box enables the area, and the event is then passed on, so the same
// click can place the cursor.
bool WinAppErrReport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == detailLabel_) {
      SetDetailVisible(!isDetailVisible_);
      return true;
    }
    // A click into the comment means the user wants to write one: tick the box.
    if (watched == efComment_->viewport()) cbSendReport_->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}
