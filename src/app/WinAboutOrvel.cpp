/*
 * Builds one frameless window from fixed pixel coordinates and uses it for two jobs: a greeting
 * while start-up runs, and the ordinary About box. The constructor makes the controls once; the
 * show methods and AppInited then switch between the wait notice and the OK button. A weak static
 * pointer hands out the open window and clears itself when closing deletes it. Clicks on the link
 * labels arrive through the event filter and end in OpenAddress, which uses a replaceable opener.
 * The OK path writes a changed error-report default back, while File > Close leaves it alone.
 */
#include "app/WinAboutOrvel.h"

#include "app/App.h"
#include "app/AppServices.h"
#include "app/OrvelApp.h"
#include "core/AppPref.h"
#include "core/OrvelVersion.h"
#include "messages/MC.h"
#include "viewer/OrvelViewersMng.h"
#include "widgets/AppResources.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrlQuery>
#include <QWindow>

#include <cmath>

namespace {

// The rectangles in CreateControls are absolute positions within this size, so changing it means
// placing the controls again.
constexpr int kWidth = 452;
constexpr int kHeight = 299;
constexpr qreal kCornerRadius = 12;  // corner arcs of 24 x 24
const QColor kBrown(73, 46, 18);
const QColor kNoteBrown(72, 46, 17);
const QColor kLinkBlue(50, 101, 152);
const QColor kLinkHot(250, 60, 20);

// QPointer turns null once the window is deleted, which is how Instance knows to build a new one.
QPointer<WinAboutOrvel>& OpenWindow() {
  static QPointer<WinAboutOrvel> window;
  return window;
}

// The error-report default lives in the reports library (ReportDefaultService): until it is
// installed the box reads True and OK stores nothing.
bool ReportDefaultValue() { return ReportDefaultService::Get()->SendErrAsDefault(); }

// Empty until SetUrlOpener fills it; OpenAddress takes an empty opener as the sign to use
// QDesktopServices.
WinAboutOrvel::UrlOpener& UrlOpenerSlot() {
  static WinAboutOrvel::UrlOpener opener;
  return opener;
}

// Starts from the application font, so QApplication must exist. Sizes are in pixels because the
// labels have fixed rectangles that do not grow with the user's point size.
QFont PixelFont(int pixels, bool bold = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new QLabel(text, parent);
  // Some texts come from settings; plain text keeps Qt from reading markup in them.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(geometry);
  label->setFont(font);
  label->setAlignment(alignment);
  SetTextColour(label, colour);
  return label;
}

// Strict parsing rejects a malformed value instead of repairing it. QUrl gives the scheme in lower
// case, so the comparison accepts "HTTPS" as well, while plain http yields the fallback.
QString HttpsSetting(const QString& key, const QString& fallback) {
  const QString value = AppPref::AppPref_GetPref(key);
  const QUrl url(value, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") ? value : fallback;
}

// The white rounded body, all that the window paints itself.
void PaintBody(QPainter& painter, const QSize& size) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(QPointF(0, 0), size), kCornerRadius, kCornerRadius);
}

// The pixels of the body painted at least half opaque, as the mask would take them from the
// whole window rendered (no child paints outside the body), without a picture of the window's
// size: outside its corners the body covers every pixel, and its corners are those of the
// least body that holds them apart, painted in a small picture.
QRegion BodyOutline(const QSize& size) {
  const int corner = int(std::ceil(kCornerRadius));
  // With a radius of 12 this is 26: two corners of 12 and two straight pixels between them. A
  // smaller window gives an empty region, on which PaintedShape falls back to the base class.
  const int least = 2 * corner + 2;
  if (size.width() < least || size.height() < least) return {};
  QImage small(least, least, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, which would otherwise end up in the mask.
  small.fill(Qt::transparent);
  {
    // The block ends the painter before the image is read for its mask.
    QPainter painter(&small);
    PaintBody(painter, small.size());
  }
  const QRegion smallShape(QBitmap::fromImage(small.createAlphaMask()));
  const int farX = size.width() - least;
  const int farY = size.height() - least;
  // Two crossing bands cover all but the corner squares. For 452 x 299 they are x 12 to 439 at
  // full height and y 12 to 286 at full width.
  QRegion outline = QRegion(corner, 0, size.width() - 2 * corner, size.height()) +
                    QRegion(0, corner, size.width(), size.height() - 2 * corner);
  // The far corners of the small picture start at 26 - 12 = 14. Shifted by farX = 452 - 26 = 426,
  // the right ones land on x 440 to 451, the window's last 12 columns; farY = 299 - 26 = 273 puts
  // the lower ones on y 287 to 298.
  const int last = least - corner;
  outline += smallShape.intersected(QRect(0, 0, corner, corner));
  outline += smallShape.intersected(QRect(last, 0, corner, corner)).translated(farX, 0);
  outline += smallShape.intersected(QRect(0, last, corner, corner)).translated(0, farY);
  outline += smallShape.intersected(QRect(last, last, corner, corner)).translated(farX, farY);
  return outline;
}

// "5.0.9" from 509.
QString DottedVersion(int64_t number) {
  // Only the first part may exceed one digit: 1234 reads as 12.3.4.
  return QStringLiteral("%1.%2.%3").arg(number / 100).arg(number % 100 / 10).arg(number % 10);
}

}  // namespace

WinAboutOrvel* WinAboutOrvel::Instance() {
  QPointer<WinAboutOrvel>& window = OpenWindow();
  if (!window) window = new WinAboutOrvel;
  return window;
}

void WinAboutOrvel::SetUrlOpener(UrlOpener opener) { UrlOpenerSlot() = std::move(opener); }

QString WinAboutOrvel::HomePageAddress() {
  return HttpsSetting(QStringLiteral("App:HomePageURL"), QStringLiteral("https://example.org/orvel/"));
}

QString WinAboutOrvel::SocialPageAddress() {
  return HttpsSetting(QStringLiteral("App:SocialPageURL"), QStringLiteral("https://example.org/orvel/social"));
}

WinAboutOrvel::WinAboutOrvel() : TransparentWindow(nullptr, false) {
  // A real window rather than a tool window, so that it can be the front window (File > Close
  // reaches it) and take the focus.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Closing frees the object through a deferred delete, so a handler that calls close() can still
  // return normally. Callers should ask Instance again rather than keep the pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(MC::AboutOrvel());
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
  CreateControls();
  AddMenuHandlers();
  Centre();
}

void WinAboutOrvel::CreateControls() {
  const QFont small = PixelFont(11);
  // Built in tab order. The social link, the note and the check box lie above the top edge and
  // are never seen; the box still carries the report default.
  staticText6_ = MakeLabel(this, QStringLiteral("Follow me on Twitter !"), QRect(334, -246, 147, 18), small,
                           kLinkBlue, Qt::AlignHCenter | Qt::AlignTop);

  pbClose_ = new QPushButton(MC::OK(), this);
  pbClose_->setGeometry(186, 253, 80, 26);
  pbClose_->setDefault(true);
  connect(pbClose_, &QPushButton::clicked, this, &WinAboutOrvel::PBClose_Action);

  stWait_ = MakeLabel(this, QStringLiteral("起動中..."), QRect(20, 227, 412, 20), PixelFont(12, true), kBrown,
                      Qt::AlignHCenter | Qt::AlignTop);

  label1_ = MakeLabel(this, MC::SendErrReportNote(), QRect(344, -216, 184, 74), small, kNoteBrown);
  label1_->setWordWrap(true);

  cbSendErrReport_ = new QCheckBox(MC::SendErrReport(), this);
  cbSendErrReport_->setGeometry(344, -140, 199, 20);
  cbSendErrReport_->setFont(PixelFont(12, true));
  // Set here and again in AppInited, because the reports service may be installed only after the
  // greeting was built.
  cbSendErrReport_->setChecked(ReportDefaultValue());

  stVerInfo_ = MakeLabel(this, VersionText(), QRect(234, 79, 198, 80), small, kBrown);

  QFont title(QStringLiteral("Noto Sans CJK JP"));
  title.setPixelSize(24);
  staticText8_ = MakeLabel(this, QStringLiteral("オル  ベル"), QRect(234, 22, 218, 47), title, kBrown);

  QFont underlined = small;
  underlined.setUnderline(true);
  // The addresses are settings: the links take the width up to the right edge.
  stTwitter_ = MakeLabel(this, SocialPageAddress(), QRect(234, 180, kWidth - 234 - 12, 18), underlined, kBrown);
  // The social link covers rows 180 to 197 and this one starts at 195; made later, it lies on top
  // and takes the clicks in the shared rows.
  staticText5_ = MakeLabel(this, HomePageAddress(), QRect(234, 195, kWidth - 234 - 12, 16), underlined, kBrown);

  for (QLabel* link : {staticText6_, stTwitter_, staticText5_}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }

  // A plain widget, whose picture is painted from eventFilter instead of a subclass.
  canvas1_ = new QWidget(this);
  canvas1_->setGeometry(24, 32, 180, 180);
  canvas1_->installEventFilter(this);
}

void WinAboutOrvel::AddMenuHandlers() {
  menuHandlers_.Add(QStringLiteral("FileClose"), [this] { return FileClose_Action(); });
}

// Each comma in the long version starts a new line. ShowWithVerInfo replaces this text, and
// ShowAsNormalAbout does not restore it.
QString WinAboutOrvel::VersionText() const {
  QString longVersion = QString::fromLatin1(OrvelVersion::LongVersion());
  return QStringLiteral("orvel ver") + QString::fromLatin1(OrvelVersion::ShortVersion) +
         QStringLiteral(" for Linux(64bit)") + QLatin1Char('\n') + longVersion.replace(QLatin1Char(','), QLatin1Char('\n'));
}

void WinAboutOrvel::ShowWithVerInfo(int64_t oldVersion) {
  if (oldVersion != 0) {
    stVerInfo_->setText(QStringLiteral("Thank you for updating!\n") + DottedVersion(oldVersion) +
                        QStringLiteral(" → ") + DottedVersion(OrvelVersion::Number));
  } else {
    // The greeting can do without an application object: the package text built into the program
    // then stands in.
    const OrvelApp* app = App::Instance();
    const QString packageInfo = app ? app->PackageInfo() : QString::fromUtf8(OrvelVersion::PackageInfo);
    stVerInfo_->setText(QStringLiteral("Welcome to Orvel !\n") + packageInfo);
  }
  stWait_->show();
  // Hiding OK also disarms the Enter key, since keyPressEvent checks that the button is visible.
  pbClose_->hide();
  cbSendErrReport_->setEnabled(false);
  show();
}

void WinAboutOrvel::AppInited() {
  stWait_->hide();
  pbClose_->show();
  cbSendErrReport_->setEnabled(true);
  cbSendErrReport_->setChecked(ReportDefaultValue());
}

void WinAboutOrvel::ShowAsNormalAbout() {
  stWait_->hide();
  pbClose_->show();
  show();
  raise();
  activateWindow();
  setFocus();
}

// On a 1920 x 1080 area at the origin the centre is (959, 539), and taking off (226, 149) puts the
// window at (733, 390). Without a screen the position is left alone.
void WinAboutOrvel::Centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void WinAboutOrvel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBody(painter, size());
}

QRegion WinAboutOrvel::PaintedShape() {
  const QRegion outline = BodyOutline(size());
  return outline.isEmpty() ? TransparentWindow::PaintedShape() : outline;
}

void WinAboutOrvel::mousePressEvent(QMouseEvent* event) {
  // The window system carries out the drag. windowHandle() is null until the native window exists.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  event->accept();
}

void WinAboutOrvel::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && pbClose_->isVisible()) {
    pbClose_->click();
    return;
  }
  TransparentWindow::keyPressEvent(event);
}

// Returning true ends an event here, and false lets the label handle it too. For the canvas, a
// missing icon leaves the white body showing.
bool WinAboutOrvel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas1_ && event->type() == QEvent::Paint) {
    QPainter painter(canvas1_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage icon = AppResources::PicIcon();
    if (!icon.isNull()) painter.drawImage(canvas1_->rect(), icon);
    return true;
  }
  auto* link = qobject_cast<QLabel*>(watched);
  if (!link || (link != stTwitter_ && link != staticText5_ && link != staticText6_))
    return TransparentWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Taken, so that the release comes back here.
      return true;
    case QEvent::MouseButtonRelease: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // A release outside the label cancels the click, so the user can press, slide off and let go
      // without opening anything.
      if (at.x() > 0 && at.x() < link->width() && at.y() > 0 && at.y() < link->height()) OpenLink(link);
      return true;
    }
    case QEvent::Enter:
      if (link == staticText6_) SetTextColour(link, kLinkHot);
      return false;
    case QEvent::Leave:
      if (link == staticText6_) SetTextColour(link, kLinkBlue);
      return false;
    default:
      return TransparentWindow::eventFilter(watched, event);
  }
}

// The home page name is appended as text, so its setting must end in a slash. The other links both
// open the social address shown in stTwitter_, as it was when the window was built.
void WinAboutOrvel::OpenLink(QLabel* link) {
  QUrl address;
  if (link == staticText5_) {
    // The version goes in the query encoded: its blank would break the address otherwise.
    address = QUrl(HomePageAddress() + QStringLiteral("index.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ref"), QStringLiteral("orvel"));
    query.addQueryItem(QStringLiteral("ver"), QString::fromLatin1(OrvelVersion::LongVersion()));
    address.setQuery(query);
  } else {
    address = QUrl(stTwitter_->text());
  }
  OpenAddress(address);
}

bool WinAboutOrvel::OpenAddress(const QUrl& address) {
  const UrlOpener& opener = UrlOpenerSlot();
  if (opener ? opener(address) : QDesktopServices::openUrl(address))
    return true;
  OrvelViewersMng::TellNoProgramOpened(address.toDisplayString());
  return false;
}

// The setting is read from the check box before the window starts to close.
void WinAboutOrvel::PBClose_Action() {
  SaveSetting();
  close();
}

bool WinAboutOrvel::FileClose_Action() {
  close();
  return true;
}

void WinAboutOrvel::EnableMenuItems() {
  if (QAction* close = MenuModel::Shared().Item(QStringLiteral("FileClose"))) close->setEnabled(true);
}

// Writes the preferences only when the service is installed and the choice differs from the stored
// default, so a plain OK causes no save.
void WinAboutOrvel::SaveSetting() {
  const std::shared_ptr<ReportDefaultService> service = ReportDefaultService::Get();
  if (!service->IsAvailable()) return;
  const bool chosen = cbSendErrReport_->isChecked();
  if (chosen == service->SendErrAsDefault()) return;
  service->SetSendErrAsDefault(chosen);
  AppPref::SaveAppPref();
}
