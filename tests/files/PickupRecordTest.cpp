#include "files/PickupRecord.h"

#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Entries are named by letter; an entry's stored path is "/p/<letter>".
struct RecordStep {
  RecordStep(char e) : entry(e) {}  // in place
  RecordStep(char e, const char* foundAt) : entry(e), inPlace(false), found(foundAt) {}  // "": not found
  char entry;
  bool inPlace = true;
  std::string found;
};
// An expected record: its entry, its path, and the previous position it was taken from (-1: new).
struct ExpectedRecord {
  char entry;
  std::string path;
  int reusedFrom;
};
struct RecordCase {
  const char* what;
  std::string previous;  // the entries the last save recorded, in order; '-' for a position without a record
  std::vector<RecordStep> saving;
  std::vector<ExpectedRecord> expected;
};

class PickupRecordTest : public FilesTest::FilesFixture {
 protected:
  std::shared_ptr<OrvelFile> Entry(char letter) {
    auto& entry = entries_[letter];
    if (!entry) entry = MakeFile<OrvelFile>(Stored(letter));
    return entry;
  }
  static std::string Stored(char letter) { return std::string("/p/") + letter; }

  std::map<char, std::shared_ptr<OrvelFile>> entries_;
};

TEST_F(PickupRecordTest, RecordsFollowTheEntriesAndAreUsedAgainWhereNothingChanged) {
  const std::vector<RecordCase> cases = {
      {"unchanged", "abc", {{'a'}, {'b'}, {'c'}}, {{'a', "/p/a", 0}, {'b', "/p/b", 1}, {'c', "/p/c", 2}}},
      {"the first save", "", {{'a'}, {'b'}}, {{'a', "/p/a", -1}, {'b', "/p/b", -1}}},
      {"one removed", "abcd", {{'a'}, {'c'}, {'d'}}, {{'a', "/p/a", 0}, {'c', "/p/c", 2}, {'d', "/p/d", 3}}},
      {"added at the end", "ab", {{'a'}, {'b'}, {'c'}}, {{'a', "/p/a", 0}, {'b', "/p/b", 1}, {'c', "/p/c", -1}}},
      {"added in front", "ab", {{'c'}, {'a'}, {'b'}}, {{'c', "/p/c", -1}, {'a', "/p/a", 0}, {'b', "/p/b", 1}}},
      // Only what lies after the last record used is searched: a record passed over is not
      // taken back, the entry gets a new one with the same path.
      {"reordered", "abc", {{'c'}, {'a'}, {'b'}}, {{'c', "/p/c", 2}, {'a', "/p/a", -1}, {'b', "/p/b", -1}}},
      {"a file moved", "ab", {{'a', "/q/a"}, {'b'}}, {{'a', "/q/a", -1}, {'b', "/p/b", 1}}},
      {"a file missing", "ab", {{'a', ""}, {'b'}}, {{'a', "/p/a", 0}, {'b', "/p/b", 1}}},
      {"positions without a record", "-a-b", {{'a'}, {'b'}}, {{'a', "/p/a", 1}, {'b', "/p/b", 3}}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::shared_ptr<PickupRecord>> previous;
    for (char letter : c.previous)
      previous.push_back(letter == '-' ? nullptr : std::make_shared<PickupRecord>(Entry(letter), Stored(letter)));
    std::vector<PickupRecord::Saving> saving;
    for (const RecordStep& step : c.saving) saving.push_back({Entry(step.entry), Stored(step.entry), step.inPlace, step.found});

    const std::vector<std::shared_ptr<PickupRecord>> records = PickupRecord::ForEntries(saving, previous);
    ASSERT_EQ(records.size(), c.expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const ExpectedRecord& e = c.expected[i];
      EXPECT_EQ(records[i]->Entry(), Entry(e.entry)) << i;
      EXPECT_EQ(records[i]->Archive().toStdString(), e.path) << i;
      if (e.reusedFrom >= 0)
        EXPECT_EQ(records[i], previous[size_t(e.reusedFrom)]) << i;
      else
        for (const auto& old : previous) EXPECT_NE(records[i], old) << i << ": a new record was expected";
    }
  }
}

}  // namespace
