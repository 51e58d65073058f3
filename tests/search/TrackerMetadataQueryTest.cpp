/*
 * Runs the Tracker back end of the metadata search against an in-memory store, and checks on a
 * private session bus when the factory chooses that back end. The fixture fills the store with
 * SPARQL updates; a query takes its connection from a callback and reports through handlers into a
 * Seen record. Handlers and keyword are set before Start, and the tests then pump the event loop
 * until a report or the completion has arrived.
 */
#if ORVEL_HAVE_TRACKER

// GLib's headers use "signals" as a name, which Qt defines as a keyword macro.
#undef signals
#include <libtracker-sparql/tracker-sparql.h>
// Puts Qt's word back for the headers below, since Qt headers that were already included would not
// define it a second time.
#define signals Q_SIGNALS

#include "search/TrackerMetadataQuery.h"

#include "support/LoggedRows.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

using PathSet = std::set<fs::path>;

// Update puts these lines in front of its text, so the updates in the tests can use the short
// names.
constexpr char kPrefixes[] =
    "PREFIX nie: <http://tracker.api.gnome.org/ontology/v3/nie#>\n"
    "PREFIX nfo: <http://tracker.api.gnome.org/ontology/v3/nfo#>\n"
    "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#>\n";

// A file resource as the file miner stores it: the file object, named, and its content typed.
std::string FileResource(const std::string& id, const std::string& path, const std::string& content) {
  // The path must be absolute, or g_filename_to_uri answers null. The URI is percent-encoded and
  // can stand in the SPARQL text as it is, but the name needs g_strescape: cat" } #.png becomes
  // cat\" } #.png and stays inside its quotes. Names should be ASCII, as g_strescape turns other
  // bytes into octal escapes, which SPARQL does not have.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gchar* name = g_path_get_basename(path.c_str());
  gchar* quoted = g_strescape(name, nullptr);
  // The content points back to its file with nie:isStoredAs. The id makes the content's URN, so it
  // has to be unique in the store; a repeated one would add its statements to the earlier content.
  std::string text = "<" + std::string(uri) + "> a nfo:FileDataObject ; nie:url \"" + uri + "\" ; nfo:fileName \"" +
                     quoted + "\" .\n<urn:content:" + id + "> " + content + " ; nie:isStoredAs <" + uri + "> .\n";
  g_free(quoted);
  g_free(name);
  g_free(uri);
  return text;
}

// An in-memory store with the desktop's ontology, holding a few files.
class TrackerQueryTest : public testing::Test {
 protected:
  TrackerQueryTest() {
    GError* error = nullptr;
    GFile* ontology = tracker_sparql_get_ontology_nepomuk();
    // The null store location is what keeps the store in memory. The connection holds what it
    // needs of the ontology, so the reference obtained above is released right after.
    store_ = tracker_sparql_connection_new(TRACKER_SPARQL_CONNECTION_FLAGS_NONE, nullptr, ontology, nullptr, &error);
    g_object_unref(ontology);
    // An ASSERT cannot return from a constructor, so the failure is only recorded here, and each
    // test checks store_ itself before it goes on.
    if (!store_) ADD_FAILURE() << error->message;
    if (error) g_error_free(error);
    // Each row tests one condition: cat.txt has a fitting name but is neither picture nor folder,
    // Concatenate.GIF is a picture only by its MIME type, and the name in row 4 would break a
    // query that had the keyword pasted into its text.
    Update("INSERT DATA {\n" + FileResource("1", "/h/Pictures/cat.png", "a nfo:Image ; nie:mimeType \"image/png\"") +
           FileResource("2", "/h/Cats", "a nfo:Folder") +
           FileResource("3", "/h/notes/cat.txt", "a nfo:PlainTextDocument ; nie:mimeType \"text/plain\"") +
           FileResource("4", "/h/x/cat\" } #.png", "a nfo:Image") +
           FileResource("5", "/h/x/Concatenate.GIF", "a nfo:Document ; nie:mimeType \"image/gif\"") + "}");
  }
  ~TrackerQueryTest() override {
    if (store_) g_object_unref(store_);
  }

  void Update(const std::string& sparql) {
    ASSERT_TRUE(store_);
    GError* error = nullptr;
    tracker_sparql_connection_update(store_, (kPrefixes + sparql).c_str(), nullptr, &error);
    if (error) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }

  std::unique_ptr<TrackerMetadataQuery> Query() {
    // Each call hands out a new reference, so the one in store_ remains the fixture's until its
    // destructor releases it.
    return std::make_unique<TrackerMetadataQuery>(
        [store = store_](QString*) { return static_cast<TrackerSparqlConnection*>(g_object_ref(store)); });
  }

  struct Seen {
    PathSet added, removed;
    int reports = 0;
    bool completed = false;
  };
  // Items of the second list are ignored. The sets hide order and repetition, while reports counts
  // the calls of the handler.
  void Watch(MetadataQuery& query, Seen& seen) {
    query.SetHandlers(
        [&seen](const MetadataItems& added, const MetadataItems&, const MetadataItems& removed) {
          ++seen.reports;
          for (const auto& item : added) seen.added.insert(item->FolderItem());
          for (const auto& item : removed) seen.removed.insert(item->FolderItem());
        },
        [&seen] { seen.completed = true; });
  }

  TrackerSparqlConnection* store_ = nullptr;
};

TEST_F(TrackerQueryTest, AnswersPicturesAndFoldersWhoseNameHoldsTheKeywordAsAValue) {
  ASSERT_TRUE(store_);
  struct Case {
    QString keyword;
    PathSet expected;
  };
  // Case is ignored and any part of the name may match, so "CAT.P" finds cat.png. Wildcard and
  // escape characters stand for themselves: no stored name holds a "*" or "%", so they find
  // nothing, while the double quote finds the one name that has it.
  const std::vector<Case> cases = {
      {"cat", {"/h/Pictures/cat.png", "/h/Cats", "/h/x/cat\" } #.png", "/h/x/Concatenate.GIF"}},
      {"CAT.P", {"/h/Pictures/cat.png"}},
      {"cat\" } #", {"/h/x/cat\" } #.png"}},
      {"\"", {"/h/x/cat\" } #.png"}},
      {"'", {}},
      {"*", {}},
      {"?", {}},
      {"[", {}},
      {"%", {}},
      {"\\", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword.toStdString());
    auto query = Query();
    Seen seen;
    Watch(*query, seen);
    query->SetKeyword(c.keyword);
    query->Start();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return seen.completed; }));
    EXPECT_EQ(seen.added, c.expected);
    // The prepared text is the same for every keyword, which shows that the keyword is passed as a
    // value beside it.
    EXPECT_EQ(query->PreparedText(), QString::fromUtf8(TrackerMetadataQuery::QueryText()));
  }
}

TEST_F(TrackerQueryTest, ChangesToTheStoreBecomeAddedAndRemovedResults) {
  ASSERT_TRUE(store_);
  auto query = Query();
  Seen seen;
  Watch(*query, seen);
  query->SetKeyword("cat");
  query->Start();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return seen.completed; }));
  // Assigning to the same object keeps the handlers' reference valid and clears the first answers,
  // so the sets below hold only what the update changed.
  seen = {};

  // dog.png arrives in the same update and must not be reported, as the keyword applies to changes
  // too.
  Update("INSERT DATA {\n" + FileResource("9", "/h/new/cat2.png", "a nfo:Image") +
         FileResource("10", "/h/new/dog.png", "a nfo:Image") + "}");
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return seen.reports > 0; }));
  EXPECT_EQ(seen.added, PathSet{"/h/new/cat2.png"});
  EXPECT_TRUE(seen.removed.empty());

  seen = {};
  // In Tracker, deleting the rdfs:Resource type removes the whole resource. The file's URI has to
  // be spelled as FileResource made it.
  Update("DELETE DATA { <urn:content:9> a rdfs:Resource . <file:///h/new/cat2.png> a rdfs:Resource }");
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return seen.reports > 0; }));
  EXPECT_TRUE(seen.added.empty());
  EXPECT_EQ(seen.removed, PathSet{"/h/new/cat2.png"});

  query->Stop();
  seen = {};
  Update("INSERT DATA {\n" + FileResource("11", "/h/new/cat3.png", "a nfo:Image") + "}");
  // A report that must not come cannot be waited for, so the loop runs for a fixed time that would
  // let one arrive.
  TestSupport::PumpFor(800);
  EXPECT_EQ(seen.reports, 0);
}

// The factory asks the session bus whether the file miner runs, and only then takes Tracker.
TEST(MetadataQueryBusTest, TheFileMinerOnTheSessionBusChoosesTracker) {
  TestSupport::PrivateBus bus;
  if (!bus.Start()) GTEST_SKIP() << "no dbus-daemon";
  const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // qgetenv answers an empty array both for an unset and for an empty variable; this flag lets the
  // restoring code tell them apart.
  const bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
  TestSupport::OnExit restore([&] {
    if (had)
      qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
    else
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  });
  TestSupport::LoggedRows log;
  EXPECT_EQ(MetadataQuery::New()->BackEndName(), "Walk");
  EXPECT_EQ(log.Take(), QStringList{"MetadataQuery|BackEnd:Walk (no Tracker file miner)"});

  GError* error = nullptr;
  // A second connection plays the file miner. The message bus flag makes GLib register it with the
  // bus, which is required before it can ask for a name.
  GDBusConnection* miner = g_dbus_connection_new_for_address_sync(
      bus.Address().toUtf8().constData(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_TRUE(miner) << error->message;
  // The call waits for the reply, so the request has been handled before the factory looks at the
  // bus again.
  GVariant* reply = g_dbus_connection_call_sync(miner, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.Tracker3.Miner.Files", 0u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_TRUE(reply) << error->message;
  g_variant_unref(reply);
  EXPECT_EQ(MetadataQuery::New()->BackEndName(), "Tracker");
  EXPECT_EQ(log.Take(), QStringList{"MetadataQuery|BackEnd:Tracker"});
  g_dbus_connection_close_sync(miner, nullptr, nullptr);
  g_object_unref(miner);
}

}  // namespace

#endif
