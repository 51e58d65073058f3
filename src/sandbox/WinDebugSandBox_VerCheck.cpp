/*
 * Shows the settings of the update check and lets a developer change them or start a check by
 * hand. The constructor places the controls, fills them from VerCheckMng and ties each button to
 * its action. The actions pass straight on to VerCheckMng, and the two check buttons do not read
 * the fields, so typed values have to be stored with PushButton3 first.
 */
#include "sandbox/WinDebugSandBox_VerCheck.h"

#include "core/Numbers.h"
#include "reports/VerCheckMng.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace sandbox_vercheck {

// A free function, because the base class needs the finished record before the window's own
// constructor body runs. Fields not set here keep the record's defaults.
SandboxWindowRecord Record() {
  SandboxWindowRecord record;
  record.title = QStringLiteral("名称未設定");
  record.size = QSize(329, 235);
  return record;
}

}  // namespace sandbox_vercheck

WinDebugSandBox_VerCheck::WinDebugSandBox_VerCheck() : SandboxWindow(sandbox_vercheck::Record()) {
  using K = SandboxControlKind;
  // In tab order.
  AddControls({
      {K::TextField, "EFInterval", QRect(173, 27, 80, 22)},
      {K::Label, "StaticText1", QRect(20, 30, 141, 20), "CheckIntervalDay : "},
      {K::TextField, "EFIgnore", QRect(173, 59, 80, 22)},
      {K::Label, "StaticText2", QRect(20, 62, 141, 20), "IgnoreVer : "},
      {K::Label, "StaticText3", QRect(20, 93, 141, 20), "LastChecked : "},
      {K::Label, "STLast", QRect(173, 93, 141, 20), "(none)"},
      {K::PushButton, "PushButton1", QRect(173, 186, 116, 20), "CheckNow"},
      {K::Separator, "Separator1", QRect(0, 159, 329, 1)},
      {K::PushButton, "PushButton2", QRect(45, 186, 116, 20), "CheckIfNeed"},
      {K::PushButton, "PushButton3", QRect(196, 127, 113, 20), "SetToPref"},
  });
  // Filled once, as the window opens.
  Control<QLineEdit>("EFInterval")->setText(QString::number(VerCheckMng::CheckIntervalDay()));
  Control<QLineEdit>("EFIgnore")->setText(VerCheckMng::IgnoreVer());
  Control<QLabel>("STLast")->setText(LastCheckText(VerCheckMng::LastCheckDate()));

  On(Control<QPushButton>("PushButton3"), &QPushButton::clicked, [this] { PushButton3_Action(); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { PushButton2_Action(); });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
}

QString WinDebugSandBox_VerCheck::LastCheckText(double secondsSince1904) {
  // NaN and the infinities count as no date and must be caught before the conversion to whole
  // milliseconds below.
  if (!std::isfinite(secondsSince1904)) return QStringLiteral("(none)");
  // The stored seconds are a reading of the local clock, so they are counted on a clock without
  // daylight saving changes and shown as they are.
  const QDateTime origin(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
  // 86400 seconds give 2 January 1904, 00:00. Rounding down always moves to the earlier
  // millisecond, also before the origin: -0.0005 seconds become -1 ms, not 0.
  const QDateTime when = origin.addMSecs(Numbers::ToInt64(std::floor(secondsSince1904 * 1000.0)));
  const QLocale locale = QLocale::system();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), QLocale::ShortFormat);
}

void WinDebugSandBox_VerCheck::PushButton3_Action() {
  VerCheckMng::SetIgnoreVer(Control<QLineEdit>("EFIgnore")->text());
  // The typed text is read as a number and then made whole; the field itself is not rewritten with
  // the stored value.
  VerCheckMng::SetCheckIntervalDay(Numbers::ToInt64(Numbers::Val(Control<QLineEdit>("EFInterval")->text())));
}

void WinDebugSandBox_VerCheck::PushButton2_Action() { VerCheckMng::CheckIfNeed(); }

void WinDebugSandBox_VerCheck::PushButton1_Action() {
  // The pending request keeps the check alive.
  VerCheckMng::CheckNow(true, true);
}
