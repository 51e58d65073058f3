/*
 * Builds a small fixed-size window, centres it on the primary screen when there is one, and shows
 * it straight from the constructor.
 */
#include "reports/WinVerCheckChecking.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

WinVerCheckChecking::WinVerCheckChecking() : QWidget(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("WinVerCheckChecking"));
  setWindowTitle(QStringLiteral("オルベル"));
  setFixedSize(393, 77);
  auto* text = new QLabel(QStringLiteral("最新バージョンを問い合わせています..."), this);
  text->setObjectName(QStringLiteral("StaticText1"));
  text->setGeometry(20, 14, 253, 20);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("ProgressBar1"));
  // Equal minimum and maximum put QProgressBar in its busy state, which needs no progress value.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setGeometry(70, 46, 252, 12);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
}
