/*
 * Tests the metadata search that walks the file system, the holding back of reports while updates
 * are off, and the choice of the walk when no session bus is known. Run takes a query through its
 * whole course: handlers, keyword, Start, then the event loop until completion. Some tests call
 * Walk directly instead, with one callback for the matches and one that is asked whether to
 * cancel; its results can be read as soon as it returns.
 */
#include "search/WalkMetadataQuery.h"

#include "FakeMetadataQuery.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;
using TestSupport::FakeMetadataQuery;
using TestSupport::Items;

namespace {

using PathSet = std::set<fs::path>;

// What one query reported until it completed.
struct Gathered {
  // A set, since the order in which the walk meets the entries depends on the file system; reports
  // counts the batches.
  PathSet added;
  int reports = 0;
  bool completed = false;
};

void Gather(MetadataQuery& query, Gathered& out) {
  query.SetHandlers(
      [&out](const MetadataItems& added, const MetadataItems&, const MetadataItems&) {
        ++out.reports;
        for (const auto& item : added) out.added.insert(item->FolderItem());
      },
      [&out] { out.completed = true; });
}

// A home folder with pictures, folders and other files that the walk must or must not find.
class WalkQueryTest : public testing::Test {
 protected:
  WalkQueryTest() {
    for (const char* folder : {"Pictures", "Cats", "notes", ".cache", "hid", "deep/a/b/c"})
      fs::create_directories(home_ / folder);
    // Only some of these may be found: cat.txt is no picture, and .cache is hidden by its dot. The
    // name a'*b.png serves the keywords that look like quotes or wildcards.
    for (const char* file : {"Pictures/cat.png", "notes/cat.txt", ".cache/cat.png", "hid/cat.png", "a'*b.png",
                             "deep/a/b/c/cat.jpg"})
      std::ofstream(home_ / file) << "x";
    // The folder hid has an ordinary name and is hidden only by being listed here.
    std::ofstream(home_ / ".hidden") << "hid\n";
    std::ofstream(outside_.Path() / "cat.png") << "x";
    // The picture behind this link is missing from the expected results, so the walk must not
    // follow links to folders.
    fs::create_directory_symlink(outside_.Path(), home_ / "outside");
  }

  // The empty first argument leaves the walk to start in the home folder, which is home_ here. A
  // timeout is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
  // value.
  Gathered Run(const QString& keyword, WalkMetadataQuery::Limits limits = {}) {
    WalkMetadataQuery query({}, limits);
    Gathered gathered;
    Gather(query, gathered);
    query.SetKeyword(keyword);
    query.Start();
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return gathered.completed; })) << keyword.toStdString();
    return gathered;
  }

  TestSupport::ScopedTempDir homeDir_{"HOME"};
  const fs::path home_ = homeDir_.Path();
  TestSupport::ScopedTempDir outside_;
};

TEST_F(WalkQueryTest, FindsVisiblePicturesAndFoldersByNameWithTheKeywordAsPlainText) {
  struct Case {
    QString keyword;
    PathSet expected;
  };
  // A keyword taken as a pattern would show here: "?" would match every name, yet it must find
  // nothing, and "*" must find only the name that contains it.
  const std::vector<Case> cases = {
      {"cat", {home_ / "Pictures/cat.png", home_ / "Cats", home_ / "deep/a/b/c/cat.jpg"}},
      {"CAT", {home_ / "Pictures/cat.png", home_ / "Cats", home_ / "deep/a/b/c/cat.jpg"}},
      {"'*", {home_ / "a'*b.png"}},
      {"*", {home_ / "a'*b.png"}},
      {"?", {}},
      {"\\", {}},
      {"\"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.keyword).added, c.expected) << c.keyword.toStdString();
}

TEST_F(WalkQueryTest, LimitsEndTheWalkWithCompletion) {
  WalkMetadataQuery::Limits shallow;
  // Depth 0 looks only at the entries of the home folder itself, so Cats is found but Pictures is
  // not entered.
  shallow.depth = 0;
  EXPECT_EQ(Run("cat", shallow).added, PathSet{home_ / "Cats"});
  shallow.depth = 3;  // deep/a/b is three levels down, its child c four
  EXPECT_EQ(Run("cat", shallow).added, (PathSet{home_ / "Pictures/cat.png", home_ / "Cats"}));

  WalkMetadataQuery::Limits few;
  few.entries = 1;
  // Which entry comes first is up to the file system, so the result may be Cats or nothing, and
  // only the upper bound is certain.
  EXPECT_LE(Run("cat", few).added.size(), 1u);

  WalkMetadataQuery::Limits noTime;
  noTime.time = std::chrono::milliseconds(0);
  // No time at all still has to end in a completion, or whoever waits for it would wait forever;
  // what was found is left open.
  EXPECT_TRUE(Run("cat", noTime).completed);
}

TEST_F(WalkQueryTest, TheWalkStaysOnTheDeviceItStartedOn) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  TestSupport::ScopedTempDir sibling;  // in the run's folder with the volume's mount folder
  const fs::path root = sibling.Path().parent_path().parent_path();
  // Both folders must lie below the same root, or the picture on the volume would be missed for
  // its place and not for its device.
  ASSERT_EQ(volume.Path().parent_path().parent_path(), root);
  std::ofstream(volume.Path() / "devcheck.png") << "x";
  std::ofstream(sibling.Path() / "devcheck.png") << "x";
  PathSet found;
  WalkMetadataQuery::Walk(
      root, "devcheck", {},
      [&](MetadataItems added) {
        for (const auto& item : added) found.insert(item->FolderItem());
      },
      [] { return false; });
  EXPECT_EQ(found, PathSet{sibling.Path() / "devcheck.png"});
}

TEST_F(WalkQueryTest, MatchesGoOutInBatches) {
  for (int i = 0; i < 600; ++i) std::ofstream(home_ / "Pictures" / ("many" + std::to_string(i) + ".png")) << "x";
  const Gathered gathered = Run("many");
  EXPECT_EQ(gathered.added.size(), 600u);
  // Full batches followed by a rest make three reports of 600 matches for any batch size from 200
  // to 299.
  EXPECT_EQ(gathered.reports, 3);
}

TEST_F(WalkQueryTest, CancellingEndsTheWalkAndStopReportsNothingMore) {
  for (int i = 0; i < 50; ++i) fs::create_directories(home_ / "many" / ("cat" + std::to_string(i)));
  // Cancel asked between entries: the walk ends after the first question answered yes.
  int asked = 0;
  size_t reported = 0;
  WalkMetadataQuery::Walk(
      home_, "cat", {}, [&](MetadataItems added) { reported += added.size(); }, [&] { return ++asked > 5; });
  EXPECT_LT(reported, 5u);
  EXPECT_LE(asked, 7);

  WalkMetadataQuery query;
  Gathered gathered;
  Gather(query, gathered);
  query.SetKeyword("cat");
  query.Start();
  query.Stop();  // joins the walker
  EXPECT_FALSE(query.IsRunning());
  // A report already queued by the walker would be delivered in this time; after Stop it must not
  // reach the handlers.
  TestSupport::PumpFor(100);
  EXPECT_EQ(gathered.reports, 0);
  EXPECT_FALSE(gathered.completed);
}

// Reports delivered while updates are off wait, in order, until they are on again; reports of a
// stopped query never arrive.
TEST(MetadataQueryTest, HeldReportsFollowInOrderAndStoppedOnesAreDropped) {
  auto record = std::make_shared<FakeMetadataQuery::Record>();
  FakeMetadataQuery query(record);
  std::vector<fs::path> seen;
  int completed = 0;
  query.SetHandlers(
      [&](const MetadataItems& added, const MetadataItems&, const MetadataItems&) {
        for (const auto& item : added) seen.push_back(item->FolderItem());
      },
      [&] { ++completed; });
  query.Start();
  query.DisableUpdates();
  // The fake's Notify and Complete stand in for a back end, so the test decides exactly when each
  // report comes.
  query.Notify(Items({"/a"}));
  query.Notify(Items({"/b"}));
  query.Complete();
  EXPECT_TRUE(seen.empty());
  query.EnableUpdates();
  // No event loop runs here, so EnableUpdates itself has to deliver the held reports, and the
  // completion after them.
  EXPECT_EQ(seen, (std::vector<fs::path>{"/a", "/b"}));
  EXPECT_EQ(completed, 1);

  query.DisableUpdates();
  query.Notify(Items({"/c"}));
  // /c is still held when Stop comes and is dropped, so switching updates on again brings nothing;
  // /d comes after Stop and is dropped as well. The count stays at 2.
  query.Stop();
  query.EnableUpdates();
  query.Notify(Items({"/d"}));
  EXPECT_EQ(seen.size(), 2u);
}

TEST(MetadataQueryTest, WithoutASessionBusTheWalkIsChosenAndLogged) {
  // Without an address, D-Bus clients may look for a socket named bus in XDG_RUNTIME_DIR, so an
  // empty folder takes the place of the real one.
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  TestSupport::OnExit restore([&] {
    if (had) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  });
  TestSupport::LoggedRows log;
  const std::unique_ptr<MetadataQuery> query = MetadataQuery::New();
  EXPECT_EQ(query->BackEndName(), "Walk");
  const QStringList rows = log.Take();
  ASSERT_EQ(rows.size(), 1);
  // Only the start is compared, because the reason in the brackets can depend on how the bus
  // lookup failed.
  EXPECT_TRUE(rows[0].startsWith("MetadataQuery|BackEnd:Walk (")) << rows[0].toStdString();
}

}  // namespace
