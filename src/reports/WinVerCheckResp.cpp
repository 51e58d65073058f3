/*
 * Presents the result of an update check and lets the user open the download address or silence
 * that version. Open() creates the window; InitWithChecker() fills it, takes over the shared
 * checker, then positions and shows it. A press on the address and the Return key both become
 * clicks on the open button, so its enabled state governs them all. closeEvent() stores the
 * ignored version while the checker is still held, then releases it.
 */
#include "reports/WinVerCheckResp.h"

#include "app/WinAboutOrvel.h"
#include "core/OrvelVersion.h"
#include "core/RbExWinMng.h"
#include "reports/AppVerChecker.h"
#include "reports/VerCheckMng.h"
#include "reports/WinCommentReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>

namespace {

constexpr int kRespWidth = 481;
constexpr int kRespHeight = 404;

// The object name lets resizeEvent() find labels that have no member. Plain text format keeps Qt
// from interpreting markup in the texts.
QLabel* RespLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

WinVerCheckResp::WinVerCheckResp() : QWidget(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("WinVerCheckResp"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("新しいバージョンが見つかりました"));
  resize(kRespWidth, kRespHeight);
  setMinimumSize(400, 339);
  setMaximumSize(32000, 32000);

  auto* canvas = RespLabel(this, "Canvas1", QString(), QRect(20, 14, 64, 64));
  canvas->setPixmap(QPixmap::fromImage(WinCommentReport::IconPicture()));
  QLabel* title = RespLabel(this, "StaticText1", QStringLiteral("オルベルの新しいバージョンが見つかりました。"), QRect(103, 14, 363, 20));
  QFont titleFont = title->font();
  titleFont.setPointSize(13);
  title->setFont(titleFont);
  RespLabel(this, "StaticText2", QStringLiteral("現在のバージョン："), QRect(103, 43, 127, 20));
  RespLabel(this, "StaticText3", QStringLiteral("最新バージョン　："), QRect(103, 63, 127, 20));
  stCrVer_ = RespLabel(this, "STCrVer", QString(), QRect(227, 43, 127, 20));
  stNewVer_ = RespLabel(this, "STNewVer", QString(), QRect(227, 63, 127, 20));

  msg_ = new QPlainTextEdit(this);
  msg_->setObjectName(QStringLiteral("Msg"));
  msg_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont msgFont = msg_->font();
  msgFont.setPointSize(11);
  msg_->setFont(msgFont);

  // The empty rectangle is only a start; resizeEvent() places this row and those below it.
  RespLabel(this, "StaticText5", QStringLiteral("ダウンロードURL："), QRect());
  stUrl_ = RespLabel(this, "STUrl", QString(), QRect());
  QPalette link = stUrl_->palette();
  link.setColor(QPalette::WindowText, QColor(25, 71, 189));
  stUrl_->setPalette(link);
  stUrl_->setCursor(Qt::PointingHandCursor);
  stUrl_->installEventFilter(this);

  auto* separator = new QFrame(this);
  separator->setObjectName(QStringLiteral("Separator1"));
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  cbIgnore_ = new QCheckBox(QStringLiteral("このバージョンについて通知しない"), this);
  cbIgnore_->setObjectName(QStringLiteral("CBIgnore"));
  pbClose_ = new QPushButton(QStringLiteral("閉じる"), this);
  pbClose_->setObjectName(QStringLiteral("PBClose"));
  pbOpenUrl_ = new QPushButton(QStringLiteral("ダウンロードURLを開く"), this);
  pbOpenUrl_->setObjectName(QStringLiteral("PBOpenUrl"));
  pbOpenUrl_->setDefault(true);
  connect(pbClose_, &QPushButton::clicked, this, &QWidget::close);
  connect(pbOpenUrl_, &QPushButton::clicked, this, [this] { PBOpenUrl_Action(); });
  msg_->setFocus();
}

WinVerCheckResp::~WinVerCheckResp() = default;

void WinVerCheckResp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // pbOpenUrl_ is the last control the constructor makes, so once it is set all the others exist.
  if (!pbOpenUrl_) return;
  // The message grows with the window; the rows below it keep their distance from the bottom.
  const int w = width();
  // The extra height over the initial 404: at a height of 500 it is 96, making the message 275
  // high and putting the buttons at 460.
  const int bottom = height() - kRespHeight;
  msg_->setGeometry(20, 103, w - 40, 179 + bottom);
  findChild<QLabel*>(QStringLiteral("StaticText5"))->setGeometry(20, 293 + bottom, 127, 20);
  stUrl_->setGeometry(149, 293 + bottom, w - 169, 20);
  findChild<QFrame*>(QStringLiteral("Separator1"))->setGeometry(-1, 319 + bottom, w + 2, 5);
  cbIgnore_->setGeometry(20, 333 + bottom, 314, 20);
  pbClose_->setGeometry(w - 287, 364 + bottom, 80, 20);
  pbOpenUrl_->setGeometry(w - 195, 364 + bottom, 175, 20);
}

bool WinVerCheckResp::IsOpenableAddress(const QString& text) {
  // Strict mode refuses malformed text, where QUrl's default mode would try to repair it.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

WinVerCheckResp* WinVerCheckResp::Open(std::shared_ptr<AppVerChecker> checker, bool userStarted) {
  auto* window = new WinVerCheckResp();  // deletes itself when closed
  window->InitWithChecker(std::move(checker), userStarted);
  return window;
}

void WinVerCheckResp::InitWithChecker(std::shared_ptr<AppVerChecker> checker, bool userStarted) {
  stCrVer_->setText(QString::fromLatin1(OrvelVersion::ShortVersion));
  stNewVer_->setText(checker->GetLastVer(true));
  // Carriage returns become line feeds in a copy, leaving the checker's text as it was.
  msg_->setPlainText(QString(checker->GetUpdateMessage()).replace(QChar(13), QLatin1Char('\n')));
  const QString url = checker->GetUpdateUrl();
  stUrl_->setText(url);
  const bool openable = IsOpenableAddress(url);
  stUrl_->setEnabled(openable);
  stUrl_->setCursor(openable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  pbOpenUrl_->setEnabled(openable);
  // Moved only now, because the parameter is null afterwards and the lines above read through it.
  checker_ = std::move(checker);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (userStarted) {
    if (screen) move(screen->availableGeometry().center() - rect().center());
    show();
    return;
  }
  if (screen) {
    const QRect area = screen->geometry();
    // Keeps 20 px from the right and bottom edges, measured on the full screen size: on 1920 x
    // 1080 the initial window goes to 1419, 656.
    move(area.width() - width() - 20, area.height() - height() - 20);
  }
  RbExWinMng::AppearWindow(this);
}

void WinVerCheckResp::PBOpenUrl_Action() {
  // The address is tested again here, so opening does not depend on the button state alone. Once
  // closeEvent() has released the checker, this does nothing.
  if (!checker_ || !IsOpenableAddress(checker_->GetUpdateUrl())) return;
  WinAboutOrvel::OpenAddress(QUrl(checker_->GetUpdateUrl(), QUrl::StrictMode));
}

bool WinVerCheckResp::eventFilter(QObject* watched, QEvent* event) {
  // A QLabel has no click signal, so the press is caught here. With the button disabled the event
  // takes its normal course.
  if (watched == stUrl_ && event->type() == QEvent::MouseButtonPress && pbOpenUrl_->isEnabled()) {
    pbOpenUrl_->click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A plain QWidget, unlike a QDialog, gives Escape and Return no meaning of their own. Keys arrive
// here only when the focused control leaves them unhandled.
void WinVerCheckResp::keyPressEvent(QKeyEvent* event) {
  // Escape is the close button's key, as in a dialog.
  if (event->key() == Qt::Key_Escape) {
    // Closing through the button still runs closeEvent(), so a ticked box counts here too.
    pbClose_->click();
    return;
  }
  // Return is the open button's key, unless the message area took it.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && pbOpenUrl_->isEnabled()) {
    pbOpenUrl_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WinVerCheckResp::closeEvent(QCloseEvent* event) {
  // Must precede the reset, as the version comes from the checker. It is stored in the
  // GetLastVer(false) form, while the window displays GetLastVer(true).
  if (checker_ && cbIgnore_->isChecked()) VerCheckMng::SetIgnoreVer(checker_->GetLastVer(false));
  checker_.reset();
  event->accept();
}
