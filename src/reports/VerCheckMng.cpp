/*
 * Keeps the update check's settings in one in-memory state, carries them to and from the
 * preferences, and decides when a check may start. InitVerCheckMng loads the state and arms a
 * single-shot timer; when that fires, CheckIfNeed looks at the address, the consent and the
 * interval, and CheckNow starts the checker. A check asked for by the user enters at CheckNow and
 * so skips consent and interval. The setters of the state change memory only, so SaveVerCheckMng
 * must run before the preferences are written. The consent alone bypasses the state and goes
 * straight to the preferences.
 */
#include "reports/VerCheckMng.h"

#include "core/AppPref.h"
#include "core/Clock.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "messages/MC.h"
#include "prefs/PrefsHooks.h"
#include "reports/AppVerChecker.h"
#include "reports/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace VerCheckMng {
namespace {

const QString kDictKey = QStringLiteral("VerCheckMng");
const QString kConsentKey = QStringLiteral("VerCheckMng:AutoCheckConsent");
constexpr int64_t kDictVersion = 100;
constexpr int kBackgroundDelayMs = 10000;
constexpr int64_t kSecondsPerDay = 86400;
// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// These defaults hold until InitVerCheckMng has run. A lastCheckDate of 0 lies in 1904, so with
// the interval of 7 days a check is due at once.
struct Settings {
  QString ignoreVer;
  int64_t checkIntervalDay = 7;
  double lastCheckDate = 0;
};

Settings& State() {
  static Settings settings;
  return settings;
}

QPointer<QTimer>& Background() {
  static QPointer<QTimer> timer;
  return timer;
}

// The order matters: the dictionary has to be in the preferences before they are saved, or the old
// settings would be written.
void SaveNow() {
  SaveVerCheckMng();
  AppPref::SaveAppPref();
}

// Asked once, the first time an automatic check is due; either answer is kept at once.
bool AskConsent() {
  const bool agreed = ModMessage::Msg_ShowMessage(MC::Msg_VerCheck_AskAuto(), MC::Msg_VerCheck_AskAutoDet(),
                                                  MC::DoCheck(), MC::DontCheck(), ModMessage::kApplicationIcon);
  SetAutoCheckConsent(agreed ? QStringLiteral("True") : QStringLiteral("False"));
  // A refusal also switches the interval off, so IsDue answers false from now on, whatever the
  // consent text says.
  if (!agreed) State().checkIntervalDay = 0;
  SaveNow();
  return agreed;
}

void ArmBackgroundCheck() {
  // Drops a timer armed earlier, so a second InitVerCheckMng restarts the delay and does not lead
  // to two checks.
  DisarmBackgroundCheck();
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setSingleShot(true);
  timer->setInterval(kBackgroundDelayMs);
  // The pointer is cleared before the check runs: deleteLater keeps the timer alive for now, so it
  // would still count as armed, and disarming during the check would delete the timer whose
  // handler is running.
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    timer->deleteLater();
    Background() = nullptr;
    ErrMng::Guarded([] {
      // An automatic check that cannot start is no matter for the user: only logged.
      try {
        CheckIfNeed();
      } catch (...) {
        ErrMng::LogError(QStringLiteral("VerCheckMng"), ErrMng::ExceptionText(std::current_exception()));
      }
    });
  });
  Background() = timer;
  timer->start();
}

}  // namespace

QString IgnoreVer() { return State().ignoreVer; }
void SetIgnoreVer(const QString& version) { State().ignoreVer = version; }
int64_t CheckIntervalDay() { return State().checkIntervalDay; }
void SetCheckIntervalDay(int64_t days) { State().checkIntervalDay = days; }
double LastCheckDate() { return State().lastCheckDate; }
void SetCheckedDate() { State().lastCheckDate = NowSeconds(); }

QString AutoCheckConsent() { return AppPref::AppPref_GetPref(kConsentKey); }
void SetAutoCheckConsent(const QString& consent) { AppPref::AppPref_SetPref(kConsentKey, consent); }

// The offset is added because the dates count local time. With the clock at 1970-01-01 00:00 UTC
// and a zone one hour ahead, the result is 3600 + 2082844800 = 2082848400.
double NowSeconds() {
  const int64_t ms = Clock::WallMicroseconds() / 1000;
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
  // The local clock's reading counted from 1904, as if local time were UTC.
  return double(ms + int64_t(local.offsetFromUtc()) * 1000) / 1000.0 + double(kSeconds1904To1970);
}

bool IsDue(double now) {
  const int64_t days = State().checkIntervalDay;
  if (days < 1) return false;
  const int64_t limit = std::numeric_limits<int64_t>::max();
  // Limits the product before it can overflow: above 106751991167300 days the largest int64 is
  // used. 7 days give 604800 seconds, and a check is due only once more than that has passed.
  const int64_t interval = days > limit / kSecondsPerDay ? limit : days * kSecondsPerDay;
  return now - State().lastCheckDate > double(interval);
}

void InitVerCheckMng() {
  const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kDictKey);
  Settings& state = State();
  // CompVer decides whether the entries can be read: 100 or less is accepted, 101 falls back to
  // the defaults, as does a missing dictionary.
  if (!d || !d->HasKey(QStringLiteral("CompVer")) ||
      d->Value(QStringLiteral("CompVer")).ToInt64() > kDictVersion) {
    state.lastCheckDate = 0;
    state.checkIntervalDay = 7;
  } else {
    // A missing entry throws here: the start-up logs it and no automatic check is armed.
    state.ignoreVer = d->Value(QStringLiteral("IgnoreVer")).ToString();
    state.checkIntervalDay = d->Value(QStringLiteral("CheckIntervalDay")).ToInt64();
    state.lastCheckDate = d->Value(QStringLiteral("LastCheckDate")).ToDouble();
  }
  ArmBackgroundCheck();
}

void SaveVerCheckMng() {
  const Settings& state = State();
  auto d = Dictionary::Create();
  d->SetValue(QStringLiteral("ClassName"), kDictKey);
  d->SetValue(QStringLiteral("Version"), kDictVersion);
  d->SetValue(QStringLiteral("CompVer"), kDictVersion);
  d->SetValue(QStringLiteral("IgnoreVer"), state.ignoreVer);
  d->SetValue(QStringLiteral("CheckIntervalDay"), state.checkIntervalDay);
  d->SetValue(QStringLiteral("LastCheckDate"), state.lastCheckDate);
  AppPref::AppPref_SetDict(kDictKey, d);
}

void CheckIfNeed() {
  // Without a report address the automatic check sends nothing and asks nothing.
  if (!ServiceEndpoints::HasBase()) return;
  const double now = NowSeconds();
  // The due test comes before the question, so the user is asked only when a check would follow. A
  // consent text other than empty or "False" counts as agreement.
  if (AutoCheckConsent() == QLatin1String("False") || !IsDue(now)) return;
  if (AutoCheckConsent().isEmpty() && !AskConsent()) return;
  CheckNow(false, true);
}

std::shared_ptr<AppVerChecker> CheckNow(bool showResult, bool withUI) {
  if (!ServiceEndpoints::HasBase()) {
    if (showResult) ServiceEndpoints::TellNoBase();
    return nullptr;
  }
  return withUI ? AppVerCheckerUI::Start(showResult) : AppVerChecker::Start(showResult);
}

bool IsBackgroundCheckArmed() { return !Background().isNull(); }

// Does nothing when no timer is armed. Deleting the timer also clears the QPointer, so
// IsBackgroundCheckArmed answers false afterwards.
void DisarmBackgroundCheck() { delete Background().data(); }

ServiceScope InstallPrefsAccess() {
  return PrefsHooks::SetVersionCheck({
      .CheckIntervalDay = [] { return CheckIntervalDay(); },
      .SetCheckIntervalDay = [](int64_t days) { SetCheckIntervalDay(days); },
      .LastCheckDate = [] { return LastCheckDate(); },
      .CheckNow = [](bool showResult, bool withUI) { CheckNow(showResult, withUI); },
      .SetAutoCheckConsent = [](const QString& consent) { SetAutoCheckConsent(consent); },
      .CanSend = [] { return ServiceEndpoints::HasBase(); },
  });
}

}  // namespace VerCheckMng
