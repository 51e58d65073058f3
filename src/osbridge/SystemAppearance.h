#pragma once
// Whether the desktop shows its dark appearance, and a signal when that changes.
// The desktop portal's "org.freedesktop.appearance" "color-scheme" setting decides (1 = dark,
// anything else light); without a portal the application palette's window colour does (dark
// when its lightness is below 128), re-read on Qt's theme and palette change events.
// Main thread only.
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One way of learning the appearance. It emits Changed when the appearance may have changed.
class AppearanceSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool IsDark() = 0;

 signals:
  void Changed();
};

// The desktop portal's Settings interface on a bus.
class PortalAppearanceSource : public AppearanceSource {
  Q_OBJECT
 public:
  explicit PortalAppearanceSource(QDBusConnection bus, QObject* parent = nullptr);
  // The colour scheme the portal reports: ReadOne, else Read; nothing when neither answers.
  std::optional<uint32_t> ReadColorScheme();
  // Dark when the portal says 1; without an answer the palette decides.
  bool IsDark() override;

 private slots:
  void OnSettingChanged(const QString& ns, const QString& key);

 private:
  QDBusConnection bus_;
};

// The application palette's window colour.
class PaletteAppearanceSource : public AppearanceSource {
  Q_OBJECT
 public:
  explicit PaletteAppearanceSource(QObject* parent = nullptr);
  bool IsDark() override;
  static bool PaletteIsDark();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace SystemAppearance {

// The object that emits AppearanceChanged; it lives for the run.
class Notifier : public QObject {
  Q_OBJECT
 signals:
  void AppearanceChanged();
};
Notifier* Instance();

// The current source's answer; the first call picks the portal when the session bus has it,
// else the palette.
bool IsDark();

// Replaces the source (tests script one); nullptr goes back to choosing on the next IsDark.
void SetSource(std::unique_ptr<AppearanceSource> source);

}  // namespace SystemAppearance
