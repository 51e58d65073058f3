// Live-object counts: the total of Objects, the counted classes by name, the QObjects of the
// application, and the memory in use.
#include "core/LiveObjects.h"
#include "core/Object.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Named: the class names show in the rows.
namespace live_objects_test {

// Object feeds the total and Counted feeds the row for the named class. A subclass that does not
// derive from Counted itself, like ZedChild, adds to this row.
class Zed : public Object, public LiveObjects::Counted<Zed> {
 public:
  QString FullTypeName() const override { return QStringLiteral("Zed"); }
};
// Counts under its base's name.
class ZedChild : public Zed {};
class apple : public Object, public LiveObjects::Counted<apple> {
 public:
  QString FullTypeName() const override { return QStringLiteral("apple"); }
};
// Counted by name but not an Object.
class Plain : public LiveObjects::Counted<Plain> {};

const QString kZed = QStringLiteral("live_objects_test::Zed");
const QString kApple = QStringLiteral("live_objects_test::apple");
const QString kPlain = QStringLiteral("live_objects_test::Plain");

// Keeps "no such row" apart from a count of zero, which the check for ZedChild needs.
std::optional<int64_t> Row(const QString& name) {
  for (const auto& [rowName, count] : LiveObjects::Snapshot())
    if (rowName == name) return count;
  return std::nullopt;
}

int64_t Count(const QString& name) { return Row(name).value_or(0); }

std::vector<QString> Names() {
  std::vector<QString> names;
  for (const auto& row : LiveObjects::Snapshot()) names.push_back(row.first);
  return names;
}

TEST(LiveObjects, ObjectsCopiesAndSubclassesCountAndUncount) {
  // Counts are shared by the whole process, so the tests compare with a starting value instead of
  // assuming zero.
  const int64_t total = LiveObjects::Total();
  const int64_t zeds = Count(kZed);
  {
    auto a = std::make_shared<Zed>();
    auto b = std::make_shared<ZedChild>();
    Zed copy(*a);
    // The three are the Zed, the ZedChild and the copy; copy construction has to count too, or the
    // copy's destruction would take the count too low.
    EXPECT_EQ(LiveObjects::Total(), total + 3);
    EXPECT_EQ(Count(kZed), zeds + 3);
    // Chopping "Zed" off leaves the namespace prefix, to which the subclass name is added.
    EXPECT_EQ(Row(kZed.chopped(3) + QStringLiteral("ZedChild")), std::nullopt);
    copy = *b;  // assignment makes no object
    EXPECT_EQ(Count(kZed), zeds + 3);
    Plain plain;
    EXPECT_EQ(Count(kPlain), 1);
    EXPECT_EQ(LiveObjects::Total(), total + 3) << "only Objects make the total";
  }
  EXPECT_EQ(LiveObjects::Total(), total);
  EXPECT_EQ(Count(kZed), zeds);
  EXPECT_EQ(Row(QStringLiteral("Object")), total);
}

TEST(LiveObjects, RowsAreCountedClassesByNameThenObjectThenQObjects) {
  apple a;
  Zed z;
  Plain p;
  const std::vector<QString> names = Names();
  // A missing name gives the size of the list, so it would sort after everything that is present.
  const auto at = [&names](const QString& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  // Letter case is ignored: "apple" before "Zed", though "Z" comes before "a" in code points.
  EXPECT_LT(at(kApple), at(kPlain));
  EXPECT_LT(at(kPlain), at(kZed));
  // Parented to the application so that the count can find it there.
  QTimer timer(QCoreApplication::instance());
  const std::vector<QString> withTimer = Names();
  const auto in = [&withTimer](const QString& name) {
    return std::find(withTimer.begin(), withTimer.end(), name) - withTimer.begin();
  };
  EXPECT_LT(in(kZed), in(QStringLiteral("Object")));
  EXPECT_LT(in(QStringLiteral("Object")), in(QStringLiteral("QApplication")));
  EXPECT_LT(in(QStringLiteral("QApplication")), in(QStringLiteral("QTimer")));
  // Being below the size proves the timer has a row; the comparisons above would also hold if it
  // were missing.
  EXPECT_LT(in(QStringLiteral("QTimer")), static_cast<std::ptrdiff_t>(withTimer.size()));
}

TEST(LiveObjects, QObjectsOfTheApplicationAndTopLevelWidgetsAreCountedByClass) {
  const int64_t timers = Count(QStringLiteral("QTimer"));
  const int64_t widgets = Count(QStringLiteral("QWidget"));
  EXPECT_EQ(Count(QStringLiteral("QApplication")), 1);
  {
    QTimer timer(QCoreApplication::instance());
    QWidget window;  // top level, no parent
    // Owned by window, which deletes it, and childTimer with it, at the end of the block.
    auto* child = new QWidget(&window);
    auto* childTimer = new QTimer(child);
    (void)childTimer;
    // One timer hangs from the application and one sits two levels below the top-level window, so
    // the count has to go down through children. The widgets are the window and its child.
    EXPECT_EQ(Count(QStringLiteral("QTimer")), timers + 2);
    EXPECT_EQ(Count(QStringLiteral("QWidget")), widgets + 2);
  }
  EXPECT_EQ(Count(QStringLiteral("QTimer")), timers);
  EXPECT_EQ(Count(QStringLiteral("QWidget")), widgets);
}

TEST(LiveObjects, SwitchedOffNewObjectsAreNotCountedAndCountedOnesStillGo) {
  const int64_t total = LiveObjects::Total();
  // Made while counting is on, so its destruction must still lower the total after the switch.
  auto before = std::make_unique<Zed>();
  LiveObjects::SetEnabled(false);
  EXPECT_FALSE(LiveObjects::IsEnabled());
  {
    Zed uncounted;
    Zed copy(uncounted);
    // The extra one is `before`; neither of the objects in this block adds to it.
    EXPECT_EQ(LiveObjects::Total(), total + 1);
    before.reset();
    EXPECT_EQ(LiveObjects::Total(), total);
  }
  // Counting is a process-wide switch that later tests rely on. The equal total afterwards shows
  // that the uncounted objects did not subtract themselves when they went.
  LiveObjects::SetEnabled(true);
  EXPECT_EQ(LiveObjects::Total(), total);
  EXPECT_EQ(Count(kZed), 0);
}

TEST(LiveObjects, ThreadsMakingAndDroppingObjectsEndAtTheStartingCount) {
  constexpr int kThreads = 8;
  constexpr int kObjects = 100000;
  const int64_t total = LiveObjects::Total();
  const int64_t zeds = Count(kZed);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      std::vector<std::unique_ptr<Zed>> held;
      held.reserve(100);
      // Each thread makes 100000 objects, alternating the two classes, and drops them in batches
      // of 100, so increments and decrements from the threads overlap. Because 100000 is a
      // multiple of 100, the last batch is cleared inside the loop.
      for (int i = 0; i < kObjects; ++i) {
        held.push_back(i % 2 ? std::make_unique<ZedChild>() : std::make_unique<Zed>());
        if (held.size() == 100) held.clear();
      }
    });
  // The totals are final once all threads have ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(LiveObjects::Total(), total);
  EXPECT_EQ(Count(kZed), zeds);
}

TEST(LiveObjects, MemoryInUseTakesInLargeBlocks) {
  const uint64_t before = LiveObjects::MemoryInUse();
  constexpr size_t kBlock = 16u << 20;
  // The 16 MiB are left uninitialised and a single byte is written, so the figure has to take in
  // memory that was allocated but hardly touched.
  auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  block[0] = 1;
  EXPECT_GE(LiveObjects::MemoryInUse(), before + kBlock);
  block.reset();
  EXPECT_LT(LiveObjects::MemoryInUse(), before + kBlock);
}

}  // namespace live_objects_test
