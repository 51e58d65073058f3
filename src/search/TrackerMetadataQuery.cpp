#if ORVEL_HAVE_TRACKER

// GLib's headers use "signals" as a name, which Qt defines as a keyword macro: lifted for them,
// then put back for the code compiled after them in the same unit.
#undef signals
#include <libtracker-sparql/tracker-sparql.h>
#define signals Q_SIGNALS

#include "search/TrackerMetadataQuery.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

const QString kTrackerSender = QStringLiteral("MetadataQuery");
constexpr char kMiner[] = "org.freedesktop.Tracker3.Miner.Files";

// Files (their URL) whose content is a picture or a folder, and whose case-folded name contains
// the case-folded keyword. The keyword is the parameter ~kw, never part of this text. The store
// runs CONTAINS (and STRSTARTS, STRENDS) with a bound value as a glob pattern, so that "*" would
// match every name: the test is written as a plain substring search instead, the keyword found
// within the name when the part before its first place in name + keyword ends early enough.
constexpr char kSparql[] =
    "PREFIX nie: <http://tracker.api.gnome.org/ontology/v3/nie#>\n"
    "PREFIX nfo: <http://tracker.api.gnome.org/ontology/v3/nfo#>\n"
    "PREFIX tracker: <http://tracker.api.gnome.org/ontology/v3/tracker#>\n"
    "SELECT DISTINCT ?url WHERE {\n"
    "  ?file a nfo:FileDataObject ; nie:url ?url ; nfo:fileName ?name .\n"
    "  ?content nie:isStoredAs ?file .\n"
    "  { ?content a nfo:Image } UNION { ?content a nfo:Folder } UNION\n"
    "  { ?content nie:mimeType ?mime . FILTER (STRSTARTS(?mime, \"image/\")) }\n"
    "  BIND (tracker:case-fold(?name) AS ?folded)\n"
    "  BIND (tracker:case-fold(~kw) AS ?key)\n"
    "  FILTER (STRLEN(STRBEFORE(CONCAT(?folded, ?key), ?key)) + STRLEN(?key) <= STRLEN(?folded))\n"
    "}";

template <class T>
struct Unref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref<T>>;

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  QString Message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

// The session bus's address without launching one: the environment's, else the usual socket in
// the runtime folder. Empty when there is none.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

// A private connection to the session bus, or null with the reason in why.
GDBusConnection* OpenSessionBus(QString* why) {
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    if (why) *why = QStringLiteral("no session bus");
    return nullptr;
  }
  ErrorHolder e;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &e.error);
  if (!bus && why) *why = QStringLiteral("no session bus: ") + e.Message();
  return bus;
}

// The store's client library is opened on the first query, not at start-up: linked, it and the
// libraries it needs would be loaded and relocated at every launch. It stays open for the run.
struct TrackerApi {
  decltype(&tracker_sparql_connection_bus_new) connection_bus_new = nullptr;
  decltype(&tracker_sparql_connection_query_statement) connection_query_statement = nullptr;
  decltype(&tracker_sparql_connection_create_notifier) connection_create_notifier = nullptr;
  decltype(&tracker_sparql_statement_get_sparql) statement_get_sparql = nullptr;
  decltype(&tracker_sparql_statement_bind_string) statement_bind_string = nullptr;
  decltype(&tracker_sparql_statement_execute) statement_execute = nullptr;
  decltype(&tracker_sparql_cursor_next) cursor_next = nullptr;
  decltype(&tracker_sparql_cursor_get_string) cursor_get_string = nullptr;
};

// The library's functions, or null with the reason in why when it cannot be opened. Any thread.
const TrackerApi* Tracker(QString* why) {
  struct Loaded {
    TrackerApi api;
    QString failure;  // empty when every function was found
  };
  static const Loaded loaded = [] {
    Loaded result;
    void* library = dlopen("libtracker-sparql-3.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      result.failure = QString::fromLocal8Bit(dlerror());
      return result;
    }
    const auto resolve = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      if (!function && result.failure.isEmpty()) result.failure = QStringLiteral("no ") + QLatin1String(name);
    };
    TrackerApi& api = result.api;
    resolve(api.connection_bus_new, "tracker_sparql_connection_bus_new");
    resolve(api.connection_query_statement, "tracker_sparql_connection_query_statement");
    resolve(api.connection_create_notifier, "tracker_sparql_connection_create_notifier");
    resolve(api.statement_get_sparql, "tracker_sparql_statement_get_sparql");
    resolve(api.statement_bind_string, "tracker_sparql_statement_bind_string");
    resolve(api.statement_execute, "tracker_sparql_statement_execute");
    resolve(api.cursor_next, "tracker_sparql_cursor_next");
    resolve(api.cursor_get_string, "tracker_sparql_cursor_get_string");
    return result;
  }();
  if (loaded.failure.isEmpty()) return &loaded.api;
  if (why) *why = loaded.failure;
  return nullptr;
}

void CloseBus(GDBusConnection* bus) {
  if (!bus) return;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

}  // namespace

// The state of one run, owned by the main thread's object and used by the back end's thread.
struct TrackerMetadataQuery::Run {
  Run() : context(g_main_context_new()), loop(g_main_loop_new(context, FALSE)), cancellable(g_cancellable_new()) {}
  ~Run() {
    g_object_unref(cancellable);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  GMainContext* context;
  GMainLoop* loop;
  GCancellable* cancellable;
  std::atomic<bool> stopping{false};
  // A requery is due in the context: set by the first notice of a burst, cleared when it runs.
  std::atomic<bool> due{false};

  // The back end's thread only.
  TrackerSparqlStatement* statement = nullptr;
  std::vector<std::string> answer;  // the last answer's paths, in the store's order
  TrackerMetadataQuery* owner = nullptr;

  // The paths the statement answers now; false when the store failed (logged).
  bool Ask(std::vector<std::string>& paths) {
    // Open: the statement was made with it.
    const TrackerApi* api = Tracker(nullptr);
    ErrorHolder e;
    GPtr<TrackerSparqlCursor> cursor(api->statement_execute(statement, cancellable, &e.error));
    if (!cursor) {
      if (!stopping) ErrMng::LogError(kTrackerSender, QStringLiteral("Tracker:") + e.Message());
      return false;
    }
    std::unordered_set<std::string> seen;
    while (!stopping && api->cursor_next(cursor.get(), cancellable, &e.error)) {
      const gchar* url = api->cursor_get_string(cursor.get(), 0, nullptr);
      if (!url) continue;
      gchar* file = g_filename_from_uri(url, nullptr, nullptr);  // other schemes are no files here
      if (!file) continue;
      std::string path(file);
      g_free(file);
      if (seen.insert(path).second) paths.push_back(std::move(path));
    }
    if (e.error && !stopping) ErrMng::LogError(kTrackerSender, QStringLiteral("Tracker:") + e.Message());
    return !e.error && !stopping;
  }

  static gboolean Requery(gpointer data) {
    Run& run = *static_cast<Run*>(data);
    run.due = false;  // a notice from here on asks again: it may come after this answer
    std::vector<std::string> now;
    if (!run.Ask(now)) return G_SOURCE_REMOVE;
    const std::unordered_set<std::string> before(run.answer.begin(), run.answer.end());
    const std::unordered_set<std::string> after(now.begin(), now.end());
    MetadataItems added, removed;
    for (const std::string& path : now)
      if (!before.count(path)) added.push_back(std::make_shared<MetadataItem>(path));
    for (const std::string& path : run.answer)
      if (!after.count(path)) removed.push_back(std::make_shared<MetadataItem>(path));
    run.answer = std::move(now);
    if (!added.empty() || !removed.empty()) run.owner->PostChanged(std::move(added), {}, std::move(removed));
    return G_SOURCE_REMOVE;
  }

  // The notifier emits from an idle of the global default context, so this runs on the thread
  // that iterates it (the main thread), not on the back end's: it only starts the coalescing
  // timer in the back end's context, and reads nothing else of the run.
  static void OnEvents(TrackerNotifier*, const gchar*, const gchar*, GPtrArray*, gpointer data) {
    Run& run = *static_cast<Run*>(data);
    if (run.stopping || run.due.exchange(true)) return;
    GSource* timer = g_timeout_source_new(guint(kCoalesce.count()));
    g_source_set_callback(timer, &Run::Requery, &run, nullptr);
    g_source_attach(timer, run.context);
    g_source_unref(timer);  // the context holds it until it has run or is destroyed
  }
};

TrackerMetadataQuery::TrackerMetadataQuery()
    : TrackerMetadataQuery([](QString* why) -> TrackerSparqlConnection* {
        const TrackerApi* api = Tracker(why);
        if (!api) return nullptr;
        GDBusConnection* bus = OpenSessionBus(why);
        if (!bus) return nullptr;
        ErrorHolder e;
        TrackerSparqlConnection* connection = api->connection_bus_new(kMiner, nullptr, bus, &e.error);
        g_object_unref(bus);  // the store connection keeps its own reference
        if (!connection && why) *why = e.Message();
        return connection;
      }) {}

TrackerMetadataQuery::TrackerMetadataQuery(ConnectionMaker maker) : maker_(std::move(maker)) {}

TrackerMetadataQuery::~TrackerMetadataQuery() { Stop(); }

bool TrackerMetadataQuery::MinerRunning(QString* why) {
  GDBusConnection* bus = OpenSessionBus(why);
  if (!bus) return false;
  ErrorHolder e;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kMiner), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &e.error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  CloseBus(bus);
  if (!owned && why) *why = reply ? QStringLiteral("no Tracker file miner") : e.Message();
  return owned;
}

const char* TrackerMetadataQuery::QueryText() { return kSparql; }

QString TrackerMetadataQuery::PreparedText() const {
  std::lock_guard lock(mutex_);
  return preparedText_;
}

void TrackerMetadataQuery::DoStart(const QString& keyword) {
  run_ = std::make_unique<Run>();
  run_->owner = this;
  worker_ = std::thread([this, run = run_.get(), keyword] { Body(*run, keyword); });
}

void TrackerMetadataQuery::Body(Run& run, const QString& keyword) {
  g_main_context_push_thread_default(run.context);
  QString why;
  GPtr<TrackerSparqlConnection> connection(maker_(&why));
  GPtr<TrackerNotifier> notifier;
  gulong handler = 0;
  const TrackerApi* api = connection ? Tracker(&why) : nullptr;
  if (!api) {
    ErrMng::LogError(kTrackerSender, QStringLiteral("Tracker:") + why);
    PostCompleted();
  } else {
    ErrorHolder e;
    run.statement = api->connection_query_statement(connection.get(), kSparql, run.cancellable, &e.error);
    if (!run.statement) {
      ErrMng::LogError(kTrackerSender, QStringLiteral("Tracker:") + e.Message());
      PostCompleted();
    } else {
      {
        std::lock_guard lock(mutex_);
        preparedText_ = QString::fromUtf8(api->statement_get_sparql(run.statement));
      }
      api->statement_bind_string(run.statement, "kw", keyword.toUtf8().constData());
      // Subscribed before the first answer, so that no change between the two is missed.
      notifier.reset(api->connection_create_notifier(connection.get()));
      if (notifier) handler = g_signal_connect(notifier.get(), "events", G_CALLBACK(&Run::OnEvents), &run);
      if (run.Ask(run.answer)) {
        MetadataItems batch;
        for (const std::string& path : run.answer) {
          batch.push_back(std::make_shared<MetadataItem>(path));
          if (batch.size() >= kBatch) PostChanged(std::exchange(batch, {}), {}, {});
        }
        if (!batch.empty()) PostChanged(std::move(batch), {}, {});
      }
      PostCompleted();
      if (!run.stopping) g_main_loop_run(run.loop);
    }
  }
  if (handler) g_signal_handler_disconnect(notifier.get(), handler);
  notifier.reset();
  if (run.statement) g_object_unref(run.statement);
  run.statement = nullptr;
  connection.reset();
  g_main_context_pop_thread_default(run.context);
}

void TrackerMetadataQuery::DoStop() {
  if (!run_) return;
  run_->stopping = true;
  g_cancellable_cancel(run_->cancellable);
  // Quitting from here is only seen by a loop already running; a source in its context also
  // ends one that starts later.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      run_->loop, nullptr);
  g_source_attach(quit, run_->context);
  g_source_unref(quit);
  g_main_loop_quit(run_->loop);
  if (worker_.joinable()) worker_.join();
  run_.reset();
}

#endif
