#pragma once
// The search back end on the desktop's file index, Tracker 3: one constant SPARQL text, prepared
// once per run, selects the paths of files whose name (case-folded) contains the keyword and whose
// content is a picture or a folder. The keyword reaches the store only as the bound value of the
// parameter ~kw, so no character of it can change what the query does.
//
// The first answer goes out as Changed(added) batches, then Completed. Afterwards the store's
// change notices are coalesced (a burst within kCoalesce) and each burst runs the statement
// again: the difference from the previous answer goes out as Changed(added, {}, removed).
//
// Built only where libtracker-sparql-3.0 is present (ORVEL_HAVE_TRACKER).
//
// Threads: Start and Stop on the main thread (MetadataQuery). Every query runs on the back end's
// own thread, in a GMainContext of its own; Stop ends that loop and joins. The store's change
// notices arrive on the thread of the global default context (the main thread) and only start a
// timer in the back end's context.
#if ORVEL_HAVE_TRACKER

#include "search/MetadataQuery.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _TrackerSparqlConnection TrackerSparqlConnection;

class TrackerMetadataQuery : public MetadataQuery {
 public:
  static constexpr std::chrono::milliseconds kCoalesce{500};
  // Makes the store connection on the back end's thread (the caller's reference passes to the
  // back end); null, with the reason in why, when there is none.
  using ConnectionMaker = std::function<TrackerSparqlConnection*(QString* why)>;

  // The file miner's store over the session bus.
  TrackerMetadataQuery();
  explicit TrackerMetadataQuery(ConnectionMaker maker);
  ~TrackerMetadataQuery() override;

  QString BackEndName() const override { return QStringLiteral("Tracker"); }

  // Whether the file miner has an owner on the session bus now. Never starts it (no bus
  // activation) and never launches a bus. False with the reason in why otherwise.
  static bool MinerRunning(QString* why);
  // The one query text, the same for every keyword.
  static const char* QueryText();
  // The text of the statement the last run prepared; empty before one was prepared.
  QString PreparedText() const;

 protected:
  void DoStart(const QString& keyword) override;
  void DoStop() override;

 private:
  struct Run;
  void Body(Run& run, const QString& keyword);

  ConnectionMaker maker_;
  std::unique_ptr<Run> run_;
  std::thread worker_;
  mutable std::mutex mutex_;  // guards preparedText_
  QString preparedText_;
};

#endif
