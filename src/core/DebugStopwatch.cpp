/*
 * Collects durations of named code sections and averages them per name. CheckEnter stores a start
 * time among the open measurements, and CheckExit turns it into an entry in the finished lists.
 * TakeReport moves those lists out under the mutex, then sums and formats them with it released.
 */
#include "core/DebugStopwatch.h"

#include "core/Clock.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "messages/MC.h"

#include <QHash>
#include <QStringList>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace DebugStopwatch {
namespace {

struct State {
  std::mutex mutex;
  std::optional<QHash<QString, double>> crDic;  // open measurements: name -> start (microseconds)
  // Runs parallel to splitTime: equal indexes belong to one measurement, so both must be changed
  // under the same lock.
  std::vector<QString> splitName;               // finished measurements, in order of finishing
  std::vector<double> splitTime;                // their durations (microseconds)
};

State& S() {
  static State state;
  return state;
}

double Now() { return static_cast<double>(Clock::Microseconds()); }

// A modal message with one button; returns when it is closed. Called with no lock held.
void ShowModal(const QString& text) { ModMessage::Msg_ShowMessage(text, QString(), MC::OK(), QString(), 0); }

}  // namespace

void Start() {
  ShowModal(QStringLiteral("DebugStopwatch : Start Profiling"));
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Done after the message closes, so measurements opened while it was showing are dropped too.
  s.crDic.emplace();
}

void CheckEnter(const QString& name) {
  State& s = S();
  const double now = Now();
  std::lock_guard lock(s.mutex);
  // Measuring also works without a preceding Start.
  if (!s.crDic) s.crDic.emplace();
  if (!s.crDic->contains(name)) s.crDic->insert(name, now);
}

void CheckExit(const QString& name) {
  State& s = S();
  // Read before locking, so that waiting for the mutex does not lengthen the measured section.
  const double now = Now();
  std::lock_guard lock(s.mutex);
  if (!s.crDic) return;
  auto found = s.crDic->find(name);
  if (found == s.crDic->end()) return;
  s.splitName.push_back(name);
  s.splitTime.push_back(now - found.value());
  s.crDic->erase(found);
}

QString TakeReport() {
  std::vector<QString> names;
  std::vector<double> times;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    names = std::exchange(s.splitName, {});
    times = std::exchange(s.splitTime, {});
    // A section still open now is lost; its later CheckExit finds nothing and records nothing.
    s.crDic.reset();
  }
  struct Total {
    QString name;
    int64_t count = 0;
    double micros = 0;
  };
  std::vector<Total> totals;
  // Maps a name to its place in totals, which keeps the order of first finishing that a hash would
  // lose. An index stays valid when push_back moves the elements.
  QHash<QString, size_t> indexOf;
  for (size_t i = 0; i < names.size(); ++i) {
    auto found = indexOf.constFind(names[i]);
    if (found == indexOf.constEnd()) {
      indexOf.insert(names[i], totals.size());
      totals.push_back({names[i], 1, times[i]});
    } else {
      Total& t = totals[found.value()];
      ++t.count;
      t.micros += times[i];
    }
  }
  QStringList lines;
  for (const Total& t : totals) {
    lines << t.name + QStringLiteral(" : ") +
                 Numbers::Format(t.micros / static_cast<double>(t.count), QStringLiteral("##,###,###.00")) +
                 QStringLiteral("microsec (") + QString::number(t.count) + QStringLiteral("times)");
  }
  return lines.join(QLatin1Char('\r'));
}

void StopAndReport() { ShowModal(TakeReport()); }

}  // namespace DebugStopwatch
