/*
 * Turns a choice among four radio buttons into one integer. Each radio click overwrites Result
 * through the button group; OK leaves it as it stands and Quit replaces it with -1. Both then hide
 * the dialog instead of destroying it, so the result can still be read afterwards.
 */
#include "app/WinOrvelOpeningOption.h"

#include "messages/MC.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kFontPixels = 12;

QFont ControlFont() {
  QFont font = QApplication::font();
  font.setPixelSize(kFontPixels);
  return font;
}

}  // namespace

WinOrvelOpeningOption::WinOrvelOpeningOption(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
  setWindowTitle(MC::OrvelInitOption());
  // The controls below are placed by absolute pixels for this size, so a change here needs their
  // rectangles changed too.
  setFixedSize(369, 234);
  setModal(true);
  const QFont font = ControlFont();

  // Built in tab order; the indices of the radio buttons are the result codes.
  staticText1_ = new QLabel(MC::Msg_InitOption_SelectAction_c(), this);
  staticText1_->setTextFormat(Qt::PlainText);  // a translation is text, never markup
  staticText1_->setGeometry(20, 14, 328, 39);
  staticText1_->setWordWrap(true);
  staticText1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  staticText1_->setFont(font);

  rbOp_ = new QButtonGroup(this);
  // The index becomes the button's id in the group, which idClicked later hands to RBOp_Action;
  // only top decides where the row appears.
  const auto addRadio = [&](int index, const QString& caption, int top) {
    auto* radio = new QRadioButton(caption, this);
    radio->setGeometry(44, top, 271, 20);
    radio->setFont(font);
    rbOp_->addButton(radio, index);
  };
  addRadio(0, MC::LaunchNomally(), 64);
  addRadio(1, MC::ResetSettingsAndLaunch(), 113);
  addRadio(2, MC::UninstallOrvelAndQuit(), 137);

  pushButton1_ = new QPushButton(MC::OK(), this);
  pushButton1_->setGeometry(279, 186, 69, 20);
  pushButton1_->setFont(font);
  pushButton1_->setDefault(true);
  pushButton2_ = new QPushButton(MC::Quit(), this);
  pushButton2_->setGeometry(198, 186, 69, 20);
  pushButton2_->setFont(font);
  // Return always presses OK, wherever the focus is.
  pushButton2_->setAutoDefault(false);

  // Shown second, at 88 between the rows at 64 and 113, but created after the push buttons, so it
  // comes last in the tab order.
  addRadio(3, MC::LaunchWithDebugTools(), 88);

  // Selected before the handlers are attached, so building raises no action.
  rbOp_->button(0)->setChecked(true);
  // idClicked reports clicks and not setChecked, so code that checks a button leaves Result as it
  // was.
  connect(rbOp_, &QButtonGroup::idClicked, this, &WinOrvelOpeningOption::RBOp_Action);
  connect(pushButton1_, &QPushButton::clicked, this, &WinOrvelOpeningOption::PushButton1_Action);
  connect(pushButton2_, &QPushButton::clicked, this, &WinOrvelOpeningOption::PushButton2_Action);
}

QRadioButton* WinOrvelOpeningOption::RBOp(int index) const {
  return qobject_cast<QRadioButton*>(rbOp_->button(index));
}

void WinOrvelOpeningOption::closeEvent(QCloseEvent* event) {
  // No way out but the two buttons.
  event->ignore();
}

void WinOrvelOpeningOption::RBOp_Action(int index) { Result = index; }

void WinOrvelOpeningOption::PushButton1_Action() { hide(); }

void WinOrvelOpeningOption::PushButton2_Action() {
  // Overwrites whichever index a radio click has stored.
  Result = -1;
  hide();
}
