#pragma once
// A live search of the user's files for pictures and folders whose name contains a keyword, as
// the desktop's file index answers it. The keyword is a value handed to the back end, never text
// of a query language: whatever characters it holds, they only ever match themselves.
//
// Back ends: the Tracker 3 file index when its miner already runs on the session bus, else a
// bounded walk of the home folder (see New). Each reports
//   Changed(added, changed, removed): results since the previous report, and
//   Completed: the first gathering of results has finished (live changes may follow).
//
// Threads: every call and every handler runs on the main thread. A back end works on a thread of
// its own and posts its reports through the main event loop (a queued call). Stop drops every
// report not yet delivered; none arrives after it. While updates are disabled, reports are held
// and delivered, in order, after EnableUpdates.
#include "core/ServiceSlot.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// One result: the file-system item the index names.
class MetadataItem {
 public:
  explicit MetadataItem(std::filesystem::path path) : path_(std::move(path)) {}
  virtual ~MetadataItem() = default;
  // The item's path; NilObjectException for a result that names none.
  virtual std::filesystem::path FolderItem() const;

 private:
  std::filesystem::path path_;
};
using MetadataItems = std::vector<std::shared_ptr<const MetadataItem>>;

class MetadataQuery {
 public:
  using ChangedHandler =
      std::function<void(const MetadataItems& added, const MetadataItems& changed, const MetadataItems& removed)>;
  using CompletedHandler = std::function<void()>;
  using Factory = std::function<std::unique_ptr<MetadataQuery>()>;
  // The most added items one report of a first gathering carries.
  static constexpr size_t kBatch = 256;

  MetadataQuery();
  // A back end's destructor stops it first (its thread joined): a query never outlives its owner.
  virtual ~MetadataQuery();
  MetadataQuery(const MetadataQuery&) = delete;
  MetadataQuery& operator=(const MetadataQuery&) = delete;

  // A new query of the factory in use (SetFactory), else of the back end the desktop offers now:
  // Tracker when its file miner has an owner on the session bus, else the walk. The choice is
  // logged.
  static std::unique_ptr<MetadataQuery> New();
  // Tests: the factory New uses until the scope ends.
  [[nodiscard]] static ServiceScope SetFactory(Factory factory);

  // Which back end this is, for the log ("Tracker", "Walk", ...).
  virtual QString BackEndName() const = 0;

  void SetKeyword(const QString& keyword) { keyword_ = keyword; }
  const QString& Keyword() const { return keyword_; }
  void SetHandlers(ChangedHandler changed, CompletedHandler completed);

  // Starts gathering for the keyword set now (a running query is stopped first).
  void Start();
  // Stops gathering; reports not yet delivered are dropped. Nothing when not running.
  void Stop();
  bool IsRunning() const { return running_; }
  void DisableUpdates();
  void EnableUpdates();

 protected:
  // The back end's own start and stop (main thread). DoStop returns only once no thread of the
  // back end can post any more.
  virtual void DoStart(const QString& keyword) = 0;
  virtual void DoStop() = 0;

  // Any thread: hands a report to the main thread. Reports of a query stopped since are dropped.
  void PostChanged(MetadataItems added, MetadataItems changed, MetadataItems removed);
  void PostCompleted();

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
  QString keyword_;
  bool running_ = false;
};
