/*
 * Checks that ObjectSort sorts stably, refuses keys of the wrong kind, reports its time and gets
 * by with a small stack. Many tests add keys with their positions as the objects, so reading the
 * objects back after Sort() shows both order and stability. The fixture collects timing rows
 * through a logger installed before a test and removed after it, and reads refusals from the
 * captured syslog. The randomised test takes std::stable_sort as its reference.
 */
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/ObjectSort.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <random>

namespace {

// Captures the timing rows of Sort() and the error entries of refused keys.
class ObjectSortTest : public testing::Test {
 protected:
  // Static because the logger lambda captures nothing and can reach only static data. It therefore
  // outlives a test, and SetUp() has to empty it.
  static inline QStringList timeRows;
  TestSupport::SyslogCapture syslog;

  void SetUp() override {
    timeRows.clear();
    ObjectSort::SetTimeLogger([](const QString& sender, const QString& message) {
      timeRows << sender + "|" + message;
    });
  }
  void TearDown() override {
    // The logger is set on the class, not on one sorter, so it would go on collecting from later
    // tests.
    ObjectSort::SetTimeLogger(nullptr);
  }
};

// Objects are the positions of adding, so stability shows in the objects' order.
QList<int> Objects(const ObjectSort& sort) {
  QList<int> out;
  for (int64_t i = 0; i < sort.Count(); ++i) out << int(sort.GetObjAtIndex(i).ToInt64());
  return out;
}

QStringList TextObjects(const ObjectSort& sort) {
  QStringList out;
  for (int64_t i = 0; i < sort.Count(); ++i) out << sort.GetObjAtIndex(i).ToString();
  return out;
}

void AddAll(ObjectSort& sort, const std::vector<Variant>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) sort.AddObjWithKey(int(i), keys[i]);
}

// Advances by a fixed step at every reading, so a sort seems to take exactly one step.
class SteppingClock : public Clock::Source {
 public:
  explicit SteppingClock(int64_t step) : step_(step) {}
  int64_t Microseconds() override { return now_ += step_; }
  void SleepMicros(int64_t micros) override { now_ += micros; }

 private:
  int64_t step_;
  int64_t now_ = 0;
};

TEST_F(ObjectSortTest, EqualKeysKeepTheOrderOfAdding) {
  ObjectSort sort(5);
  AddAll(sort, {2.0, 1.0, 2.0, 1.0, 2.0, 0.5});
  sort.Sort();
  // Key 0.5 was added at position 5, 1.0 at 1 and 3, and 2.0 at 0, 2 and 4; each group keeps its
  // rising positions.
  EXPECT_EQ(Objects(sort), QList<int>({5, 1, 3, 0, 2, 4}));
  QList<int> backwards;
  for (int64_t i = sort.Count() - 1; i >= 0; --i) backwards << int(sort.GetObjAtIndex(i).ToInt64());
  EXPECT_EQ(backwards, QList<int>({4, 2, 0, 3, 1, 5}));
  EXPECT_EQ(sort.GetKeyAtIndex(0), Variant(0.5));
}

TEST_F(ObjectSortTest, TextsIgnoreLetterCaseAndCompareByCodePoint) {
  // Case variants count as equal and keep the order of adding, as A and a do. Digits get no
  // numeric treatment, so img10 precedes img9, and É follows z because its code point is higher
  // even after folding.
  const struct {
    std::vector<const char*> names;
    QStringList sorted;
  } cases[] = {
      {{"b", "A", "c"}, {"A", "b", "c"}},
      {{"img9", "img10", "IMG1"}, {"IMG1", "img10", "img9"}},
      {{"Émile", "zeta", "émile", "Eve"}, {"Eve", "zeta", "Émile", "émile"}},
      {{"ab", "A", "a", "AB"}, {"A", "a", "ab", "AB"}},
  };
  for (const auto& c : cases) {
    ObjectSort sort(8);
    for (const char* name : c.names) sort.AddObjWithKey(name, name);
    sort.Sort();
    EXPECT_EQ(TextObjects(sort), c.sorted);
  }
}

TEST_F(ObjectSortTest, RefusedKeyKindsAreLoggedAndDropped) {
  const struct {
    // The message names the declared kind first and the kind of the key second. Kind 3 takes no
    // int32 key either, while the next test shows kind 5 accepting one.
    int64_t declared;
    Variant key;
    const char* message;
  } cases[] = {
      {5, Variant(int64_t(2)), "不正なキータイプ：5に対する3です"},
      {8, Variant(int32_t(2)), "不正なキータイプ：8に対する2です"},
      {3, Variant(int32_t(2)), "不正なキータイプ：3に対する2です"},
      {2, Variant(2.0), "不正なキータイプ：2に対する5です"},
      {8, Variant(), "不正なキータイプ：8に対する0です"},
  };
  for (const auto& c : cases) {
    syslog.Clear();
    ObjectSort sort(c.declared);
    sort.AddObjWithKey("x", c.key);
    EXPECT_EQ(sort.Count(), 0);
    EXPECT_EQ(syslog.LevelLines(), QStringList({QStringLiteral("1006 [err] sender=ObjectSort,msg=") +
                                   QString::fromUtf8(c.message)}));
  }
}

TEST_F(ObjectSortTest, DoubleKeysAcceptInt32AndSortByValue) {
  ObjectSort sort(5);
  sort.AddObjWithKey("2.5", 2.5);
  sort.AddObjWithKey("int 2", int32_t(2));
  // Refused, as int64 isn't accepted for kind 5; it accounts for the single syslog line expected
  // below.
  sort.AddObjWithKey("int64", int64_t(1));
  sort.AddObjWithKey("-1", -1.0);
  sort.AddObjWithKey("2.0", 2.0);
  sort.Sort();
  // The keys of "int 2" and "2.0" compare equal as doubles, so the one added first stays first.
  // The key itself still reads back as an int32.
  EXPECT_EQ(TextObjects(sort), QStringList({"-1", "int 2", "2.0", "2.5"}));
  EXPECT_EQ(sort.GetKeyAtIndex(1).Kind(), VarKind::Int32);
  EXPECT_EQ(syslog.Lines().size(), 1);
}

TEST_F(ObjectSortTest, TextSortSkipsRefusedPairs) {
  ObjectSort sort(8);
  sort.AddObjWithKey("c", "c");
  sort.AddObjWithKey("a", "a");
  sort.AddObjWithKey("number", int32_t(1));
  sort.AddObjWithKey("b", "b");
  sort.Sort();
  EXPECT_EQ(TextObjects(sort), QStringList({"a", "b", "c"}));
  EXPECT_EQ(syslog.LevelLines(), QStringList({QStringLiteral("1006 [err] sender=ObjectSort,msg=") +
                                 QStringLiteral("不正なキータイプ：8に対する2です")}));
}

TEST_F(ObjectSortTest, WholeSortLogsItsTime) {
  Clock::ScopedClock clock(std::make_shared<SteppingClock>(12340));
  ObjectSort empty(8);
  empty.Sort();
  ObjectSort one(8);
  one.AddObjWithKey("only", "k");
  one.Sort();
  EXPECT_EQ(TextObjects(one), QStringList({"only"}));
  // 12340 microseconds are 12.34 ms, written with one decimal. The clock moves at each reading, so
  // a third reading inside the measured span would give 24.7ms. Even an empty sorter logs its row.
  EXPECT_EQ(timeRows, QStringList({"ObjectSort|12.3ms", "ObjectSort|12.3ms"}));
  // A range sort is no whole sort and logs nothing.
  one.Sort(0, 0);
  EXPECT_EQ(timeRows.size(), 2);
}

TEST_F(ObjectSortTest, RangesAndPositions) {
  ObjectSort sort(2);
  AddAll(sort, {5, 4, 3, 2, 1});
  // A first index above the last, or equal to it, leaves the order as it is and throws nothing.
  sort.Sort(3, 1);
  sort.Sort(2, 2);
  EXPECT_EQ(Objects(sort), QList<int>({0, 1, 2, 3, 4}));
  // Both bounds are included: keys 4, 3 and 2 at indexes 1 to 3 are turned round, and the ends
  // stay.
  sort.Sort(1, 3);
  EXPECT_EQ(Objects(sort), QList<int>({0, 3, 2, 1, 4}));
  EXPECT_THROW(sort.Sort(-1, 2), OutOfBoundsException);
  EXPECT_THROW(sort.Sort(3, 5), OutOfBoundsException);

  // Unlike Sort(), the getters answer nil for an index outside 0 to Count() - 1.
  EXPECT_TRUE(sort.GetObjAtIndex(-1).IsNil());
  EXPECT_TRUE(sort.GetObjAtIndex(sort.Count()).IsNil());
  EXPECT_TRUE(sort.GetKeyAtIndex(-1).IsNil());
  EXPECT_TRUE(sort.GetKeyAtIndex(sort.Count()).IsNil());
  EXPECT_EQ(sort.GetKeyAtIndex(4), Variant(1));
}

TEST_F(ObjectSortTest, EqualKeysLeaveTheRangeUntouched) {
  ObjectSort sort(8);
  for (const char* key : {"x", "X", "x", "X"}) sort.AddObjWithKey(key, key);
  sort.Sort();
  EXPECT_EQ(TextObjects(sort), QStringList({"x", "X", "x", "X"}));
}

// The order must be the one std::stable_sort gives with the general comparison of the
// comparison keys (doubles for kinds 2, 3 and 5).
TEST_F(ObjectSortTest, AgreesWithStableSortOfTheGeneralComparison) {
  // The fixed seed repeats the same keys in every run. Taking the remainder avoids the standard
  // distributions, whose results may differ between libraries.
  std::mt19937 random(12345);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const char* const words[] = {"a", "A", "ab", "Ab", "b", "é", "É", "ß", "Σ", "σ", "ς", "z",
                               "img1", "img01", "IMG10", "", "\xff", "日本"};
  const struct {
    const char* name;
    int64_t kind;
    std::function<Variant()> make;
  } cases[] = {
      {"doubles", 5, [&]() -> Variant {
         switch (pick(4)) {
           // NaN needs a fixed place in Variant::Compare, or std::stable_sort would have no valid
           // ordering to work with. The other two branches share the whole numbers from -5 to 4,
           // so int32 and double keys can tie.
           case 0: return std::nan("");
           case 1: return int32_t(pick(20) - 10);
           default: return pick(40) / 4.0 - 5;
         }
       }},
      {"int64 as doubles", 3, [&]() -> Variant {
         // Doubles are 2 apart here: adding 1 rounds back to 2^53 and adding 3 rounds up to 2^53 +
         // 4, so the four inputs give three values.
         return int64_t(9007199254740992) + pick(4);  // beyond 2^53 several become equal
       }},
      {"texts", 8, [&]() -> Variant { return words[pick(int(std::size(words)))]; }},
      {"booleans", 11, [&]() -> Variant { return pick(2) == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      std::vector<Variant> keys;
      const int n = 1 + pick(300);
      for (int i = 0; i < n; ++i) keys.push_back(c.make());
      ObjectSort sort(c.kind);
      AddAll(sort, keys);
      sort.Sort();

      std::vector<int> expected(keys.size());
      // Sorting the positions by their keys gives a list directly comparable with Objects().
      for (size_t i = 0; i < keys.size(); ++i) expected[i] = int(i);
      const bool numeric = c.kind == 3 || c.kind == 5;
      std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const Variant x = numeric ? Variant(keys[size_t(a)].ToDouble()) : keys[size_t(a)];
        const Variant y = numeric ? Variant(keys[size_t(b)].ToDouble()) : keys[size_t(b)];
        return Variant::Compare(x, y) < 0;
      });
      ASSERT_EQ(Objects(sort), QList<int>(expected.begin(), expected.end())) << "round " << round;
    }
  }
}

// Runs body on a thread with a small stack, as deep recursion would overflow it.
void RunOnSmallStack(size_t stackBytes, const std::function<void()>& body) {
  // Lives on the caller's stack and is passed by pointer; that holds because pthread_join() waits
  // before this function returns.
  struct Job {
    const std::function<void()>* body;
    std::exception_ptr failure;
  } job{&body, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        // An exception leaving a thread's start function would end the process, so it is stored
        // and thrown again in the caller after the join.
        try {
          (*j->body)();
        } catch (...) {
          j->failure = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(rc, 0);
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

// Sorted ascending, and equal keys in the order of adding.
bool SortedAndStable(const ObjectSort& sort) {
  for (int64_t i = 1; i < sort.Count(); ++i) {
    const double a = sort.GetKeyAtIndex(i - 1).ToDouble(), b = sort.GetKeyAtIndex(i).ToDouble();
    if (a > b) return false;
    if (a == b && sort.GetObjAtIndex(i - 1).ToInt64() > sort.GetObjAtIndex(i).ToInt64())
      return false;
  }
  return true;
}

TEST_F(ObjectSortTest, DeepInputsSortOnASmallStack) {
  const auto organPipe = [](int n) {
    std::vector<Variant> keys;
    for (int i = 1; i <= n / 2; ++i) keys.push_back(double(i));
    for (int i = n / 2; i >= 1; --i) keys.push_back(double(i));
    return keys;
  };
  const auto ramp = [](int n, bool up) {
    std::vector<Variant> keys;
    for (int i = 0; i < n; ++i) keys.push_back(double(up ? i : n - i));
    return keys;
  };
  const struct {
    const char* name;
    std::vector<Variant> keys;
  } cases[] = {
      {"equal", std::vector<Variant>(100000, Variant(1.0))},
      {"sorted", ramp(100000, true)},
      {"reversed", ramp(100000, false)},
      {"organ pipe", organPipe(10000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectSort sort(5);
    AddAll(sort, c.keys);
    // 256 KiB are under 3 bytes for each of 100000 keys, and about 26 for each of 10000, so
    // recursion going one level deeper per key would not fit. Filling and checking stay on the
    // test's own thread.
    RunOnSmallStack(256 * 1024, [&] { sort.Sort(); });
    EXPECT_EQ(sort.Count(), int64_t(c.keys.size()));
    EXPECT_TRUE(SortedAndStable(sort));
  }
}

}  // namespace
