#include "search/MetadataQuery.h"

#include "search/TrackerMetadataQuery.h"
#include "search/WalkMetadataQuery.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MainThread.h"

#include <deque>
#include <mutex>
#include <utility>
#include <variant>

namespace {

const QString kQuerySender = QStringLiteral("MetadataQuery");

MetadataQuery::Factory& FactoryInUse() {
  static MetadataQuery::Factory factory;
  return factory;
}

}  // namespace

std::filesystem::path MetadataItem::FolderItem() const {
  if (path_.empty()) throw NilObjectException();
  return path_;
}

// What a back end's thread and the main thread share. Reports carry the run they belong to, so
// that a report queued before a Stop is recognised and dropped when it arrives.
struct MetadataQuery::Channel {
  struct ChangedReport {
    MetadataItems added, changed, removed;
  };
  struct CompletedReport {};
  using Report = std::variant<ChangedReport, CompletedReport>;

  std::mutex mutex;  // guards running and run
  bool running = false;
  uint64_t run = 0;

  // Main thread only.
  ChangedHandler onChanged;
  CompletedHandler onCompleted;
  bool paused = false;
  std::deque<std::pair<uint64_t, Report>> held;  // with the run each belongs to

  void Post(const std::shared_ptr<Channel>& self, Report report) {
    uint64_t stamp = 0;
    {
      std::lock_guard lock(mutex);
      if (!running) return;
      stamp = run;
    }
    MainThread::Post([self, stamp, report = std::move(report)]() mutable { self->Arrive(stamp, std::move(report)); });
  }

  bool Current(uint64_t stamp) {
    std::lock_guard lock(mutex);
    return running && run == stamp;
  }

  void Arrive(uint64_t stamp, Report report) {
    if (!Current(stamp)) return;
    if (paused) {
      held.emplace_back(stamp, std::move(report));
      return;
    }
    Deliver(report);
  }

  // No lock is held while a handler runs.
  void Deliver(const Report& report) {
    if (const auto* changed = std::get_if<ChangedReport>(&report)) {
      if (ChangedHandler handler = onChanged) handler(changed->added, changed->changed, changed->removed);
    } else if (CompletedHandler handler = onCompleted) {
      handler();
    }
  }
};

MetadataQuery::MetadataQuery() : channel_(std::make_shared<Channel>()) {}

MetadataQuery::~MetadataQuery() {
  std::lock_guard lock(channel_->mutex);
  channel_->running = false;
  ++channel_->run;
}

std::unique_ptr<MetadataQuery> MetadataQuery::New() {
  if (const Factory& factory = FactoryInUse()) return factory();
  QString why;
#if ORVEL_HAVE_TRACKER
  if (TrackerMetadataQuery::MinerRunning(&why)) {
    LogMng::AddToLog(kQuerySender, QStringLiteral("BackEnd:Tracker"));
    return std::make_unique<TrackerMetadataQuery>();
  }
#else
  why = QStringLiteral("built without Tracker");
#endif
  LogMng::AddToLog(kQuerySender, QStringLiteral("BackEnd:Walk (") + why + QLatin1Char(')'));
  return std::make_unique<WalkMetadataQuery>();
}

ServiceScope MetadataQuery::SetFactory(Factory factory) {
  Factory previous = std::exchange(FactoryInUse(), std::move(factory));
  return ServiceScope([previous = std::move(previous)] { FactoryInUse() = previous; });
}

void MetadataQuery::SetHandlers(ChangedHandler changed, CompletedHandler completed) {
  channel_->onChanged = std::move(changed);
  channel_->onCompleted = std::move(completed);
}

void MetadataQuery::Start() {
  Stop();
  {
    std::lock_guard lock(channel_->mutex);
    channel_->running = true;
  }
  running_ = true;
  DoStart(keyword_);
}

void MetadataQuery::Stop() {
  if (!running_) return;
  running_ = false;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->running = false;
    ++channel_->run;
  }
  channel_->held.clear();
  DoStop();
}

void MetadataQuery::DisableUpdates() { channel_->paused = true; }

void MetadataQuery::EnableUpdates() {
  channel_->paused = false;
  // Held reports go out in order; a handler that pauses again holds the rest, and one that
  // stops or releases the query ends the delivery (the channel outlives the query for this loop).
  std::shared_ptr<Channel> channel = channel_;
  while (!channel->paused && !channel->held.empty()) {
    auto [stamp, report] = std::move(channel->held.front());
    channel->held.pop_front();
    if (!channel->Current(stamp)) continue;
    channel->Deliver(report);
  }
}

void MetadataQuery::PostChanged(MetadataItems added, MetadataItems changed, MetadataItems removed) {
  channel_->Post(channel_, Channel::ChangedReport{std::move(added), std::move(changed), std::move(removed)});
}

void MetadataQuery::PostCompleted() { channel_->Post(channel_, Channel::CompletedReport{}); }
