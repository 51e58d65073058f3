#include "osbridge/SystemAppearance.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QPalette>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// A portal answers within this many milliseconds or not at all as far as we care: the
// appearance is asked for during start-up.
constexpr int kTimeoutMs = 1000;

// Strips QDBusVariant layers (Read wraps the value in one more) and reads an unsigned number.
std::optional<uint32_t> SchemeFrom(QVariant value) {
  for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                      value.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint32_t scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme;
}

std::optional<uint32_t> Call(QDBusConnection& bus, const QString& method) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message << kNamespace << kKey;
  const QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return SchemeFrom(reply.arguments().constFirst());
}

}  // namespace

PortalAppearanceSource::PortalAppearanceSource(QDBusConnection bus, QObject* parent)
    : AppearanceSource(parent), bus_(std::move(bus)) {
  // Any sender: the portal's unique name may change when it restarts.
  // The new value is read again on demand, so the slot takes only the namespace and the key.
  bus_.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(OnSettingChanged(QString, QString)));
}

std::optional<uint32_t> PortalAppearanceSource::ReadColorScheme() {
  if (!bus_.isConnected()) return std::nullopt;
  if (auto scheme = Call(bus_, QStringLiteral("ReadOne"))) return scheme;
  return Call(bus_, QStringLiteral("Read"));
}

bool PortalAppearanceSource::IsDark() {
  if (const auto scheme = ReadColorScheme()) return *scheme == 1;
  return PaletteAppearanceSource::PaletteIsDark();
}

void PortalAppearanceSource::OnSettingChanged(const QString& ns, const QString& key) {
  if (ns == kNamespace && key == kKey) emit Changed();
}

PaletteAppearanceSource::PaletteAppearanceSource(QObject* parent) : AppearanceSource(parent) {
  if (qApp) qApp->installEventFilter(this);
}

bool PaletteAppearanceSource::PaletteIsDark() {
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool PaletteAppearanceSource::IsDark() { return PaletteIsDark(); }

bool PaletteAppearanceSource::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp &&
      (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange)) {
    emit Changed();
  }
  return AppearanceSource::eventFilter(watched, event);
}

namespace SystemAppearance {

namespace {

std::unique_ptr<AppearanceSource>& Source() {
  static std::unique_ptr<AppearanceSource> source;
  return source;
}

void Adopt(std::unique_ptr<AppearanceSource> source) {
  Source() = std::move(source);
  if (Source()) {
    QObject::connect(Source().get(), &AppearanceSource::Changed, Instance(), &Notifier::AppearanceChanged);
  }
}

std::unique_ptr<AppearanceSource> ChooseSource() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value()) {
    auto portal = std::make_unique<PortalAppearanceSource>(bus);
    if (portal->ReadColorScheme()) return portal;
  }
  return std::make_unique<PaletteAppearanceSource>();
}

}  // namespace

Notifier* Instance() {
  static Notifier* notifier = new Notifier;  // lives for the run, like the application
  return notifier;
}

bool IsDark() {
  if (!Source()) Adopt(ChooseSource());
  return Source()->IsDark();
}

void SetSource(std::unique_ptr<AppearanceSource> source) { Adopt(std::move(source)); }

}  // namespace SystemAppearance
