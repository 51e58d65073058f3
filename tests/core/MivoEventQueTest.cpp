/*
 * Exercises a queue whose registrations are used up by firing, and the identity-based list type
 * tested alongside it. Test callbacks write the id they carry into a shared log or a per-id
 * counter, so the assertions read order and number of calls from that record. A Fire takes the
 * registrations made so far under a name, matched without regard to case, and leaves that name's
 * list empty; whatever is added during the calls waits for the next Fire. The last tests repeat
 * this with four registering threads and then check the list's operations directly.
 */
#include "core/BlockingList.h"
#include "core/Exceptions.h"
#include "core/MivoEventQue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kChanged = QStringLiteral("ContentsChanged");

// Each listener callback carries its own id; every call appends it to the shared log. Some
// methods also act on the queue from inside the call.
class Listener : public CallbackTarget {
 public:
  MivoEventQue* que = nullptr;
  std::vector<int> log;
  std::shared_ptr<MivoCallback> rearm;   // registered again by "Rearm"
  std::shared_ptr<MivoCallback> victim;  // removed by "RemoveVictim"
  // One entry for each RemoveVictim call, with nullptr kept too, so a test can tell "ran and found
  // nothing" from "did not run".
  std::vector<std::shared_ptr<MivoCallback>> removed;

  const MethodTable& CallbackMethods() const override {
    // One table serves all instances: the lambdas capture nothing and reach their object through
    // the target argument, so a new method must do the same.
    static const MethodTable table = {
        {"Hit", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           Self<Listener>(t).log.push_back(Int32Arg(a[0]));
           return {};
         }},
        {"Rearm", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           Listener& self = Self<Listener>(t);
           self.log.push_back(Int32Arg(a[0]));
           // Runs while Fire is still calling listeners, so Fire has to allow a registration from
           // inside a callback and must not pick it up in the same round.
           self.que->AddEventListener(self.rearm, kChanged);
           return {};
         }},
        {"RemoveVictim", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           Listener& self = Self<Listener>(t);
           self.log.push_back(Int32Arg(a[0]));
           self.removed.push_back(self.que->RemoveEventListener(self.victim, kChanged));
           return {};
         }},
        {"Throw", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           // The id is logged before the throw, so the log proves that the failing listener was
           // reached.
           Self<Listener>(t).log.push_back(Int32Arg(a[0]));
           throw RuntimeException(QStringLiteral("listener failed"));
         }},
    };
    return table;
  }
};

class EventQueTest : public testing::Test {
 protected:
  void SetUp() override { listener->que = &que; }
  std::shared_ptr<MivoCallback> Make(const char* method, int id) {
    // Each call makes a separate callback object on the one listener, so ids from different
    // registrations end up in the same log in call order.
    return MivoCallback::Create(listener, method, id);
  }
  MivoEventQue que;
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(EventQueTest, FireRunsEachRegistrationOnceInOrder) {
  auto one = Make("Hit", 1), two = Make("Hit", 2), other = Make("Hit", 3);
  que.AddEventListener(one, kChanged);
  que.AddEventListener(two, kChanged);
  que.AddEventListener(one, QStringLiteral("contentschanged"));
  que.AddEventListener(other, QStringLiteral("Other"));

  que.Fire(QStringLiteral("CONTENTSCHANGED"));
  // The same callback registered twice runs twice, at both of its places: 1, 2, then 1 again from
  // the lower-case registration. Id 3 sits under another name and stays pending until that name
  // fires.
  EXPECT_EQ(listener->log, std::vector<int>({1, 2, 1}));
  EXPECT_EQ(que.Listeners(kChanged, false)->Length(), 0);
  EXPECT_EQ(que.Listeners(QStringLiteral("other"), false)->Length(), 1);

  que.Fire(kChanged);
  EXPECT_EQ(listener->log, std::vector<int>({1, 2, 1}));
  que.Fire(QStringLiteral("Other"));
  EXPECT_EQ(listener->log, std::vector<int>({1, 2, 1, 3}));
}

TEST_F(EventQueTest, ListenerRegisteringItselfRunsOncePerFire) {
  listener->rearm = Make("Rearm", 7);
  que.AddEventListener(listener->rearm, kChanged);
  que.Fire(kChanged);
  EXPECT_EQ(listener->log, std::vector<int>({7}));
  que.Fire(kChanged);
  que.Fire(kChanged);
  // Each Fire runs the one pending registration, which adds its successor: three fires give three
  // entries and leave one registration waiting.
  EXPECT_EQ(listener->log, std::vector<int>({7, 7, 7}));
  EXPECT_EQ(que.Listeners(kChanged, false)->Length(), 1);
}

TEST_F(EventQueTest, RemoveTakesOneRegistrationAtATime) {
  auto twice = Make("Hit", 1), kept = Make("Hit", 2);
  que.AddEventListener(twice, kChanged);
  que.AddEventListener(kept, kChanged);
  que.AddEventListener(twice, kChanged);
  EXPECT_EQ(que.RemoveEventListener(twice, kChanged), twice);
  EXPECT_EQ(que.RemoveEventListener(twice, kChanged), twice);
  // Two registrations allow two removals; the third finds nothing and answers nullptr instead of
  // throwing.
  EXPECT_EQ(que.RemoveEventListener(twice, kChanged), nullptr);
  // Identity, not equality: a callback of the same target, method and argument is another one.
  EXPECT_EQ(que.RemoveEventListener(Make("Hit", 2), kChanged), nullptr);
  que.Fire(kChanged);
  EXPECT_EQ(listener->log, std::vector<int>({2}));
}

TEST_F(EventQueTest, UnknownNames) {
  // With false as second argument an unknown name throws, whereas removing from it or firing it is
  // accepted.
  EXPECT_THROW(que.Listeners(QStringLiteral("Never"), false), KeyNotFoundException);
  EXPECT_EQ(que.RemoveEventListener(Make("Hit", 1), QStringLiteral("Removed")), nullptr);
  que.Fire(QStringLiteral("Fired"));
  // Both left an empty list behind.
  EXPECT_EQ(que.Listeners(QStringLiteral("removed"), false)->Length(), 0);
  EXPECT_EQ(que.Listeners(QStringLiteral("FIRED"), false)->Length(), 0);
  EXPECT_THROW(que.AddEventListener(nullptr, kChanged), NilObjectException);
}

TEST_F(EventQueTest, RemovingAPendingListenerOfTheSameFireDoesNotStopIt) {
  listener->victim = Make("Hit", 2);
  que.AddEventListener(Make("RemoveVictim", 1), kChanged);
  que.AddEventListener(listener->victim, kChanged);
  que.Fire(kChanged);
  // By the time listener 1 asks for the removal, the victim has already left the queue's list with
  // this round, so the answer is nullptr and id 2 still runs.
  EXPECT_EQ(listener->log, std::vector<int>({1, 2}));
  ASSERT_EQ(listener->removed.size(), 1u);
  EXPECT_EQ(listener->removed[0], nullptr);
}

TEST_F(EventQueTest, FailingListenerDoesNotStopTheOthers) {
  que.AddEventListener(Make("Hit", 1), kChanged);
  que.AddEventListener(Make("Throw", 2), kChanged);
  que.AddEventListener(Make("Hit", 3), kChanged);
  EXPECT_NO_THROW(que.Fire(kChanged));
  EXPECT_EQ(listener->log, std::vector<int>({1, 2, 3}));
}

// Counts calls per listener id from any thread.
class Tally : public CallbackTarget {
 public:
  explicit Tally(size_t n) : hits(n) {}
  // Atomics can be neither copied nor moved, so the vector gets its full size in the constructor
  // and must not grow later. The counters start at zero.
  std::vector<std::atomic<int>> hits;
  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"Hit", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
                                         Self<Tally>(t).hits[size_t(Int32Arg(a[0]))]++;
                                         return {};
                                       }}};
    return table;
  }
};

TEST(MivoEventQueConcurrency, RegistrationsDuringFiresRunExactlyOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 10000;
  auto tally = std::make_shared<Tally>(size_t(kThreads * kPerThread));
  MivoEventQue que;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop variable changes while the thread
    // runs. Ids are unique across threads: thread 2 at i = 5 uses 2 * 10000 + 5 = 20005.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        que.AddEventListener(MivoCallback::Create(tally, "Hit", t * kPerThread + i), kChanged);
      ++finished;
    });
  }
  int fires = 0;
  while (finished.load() < kThreads) {
    que.Fire(kChanged);
    ++fires;
  }
  for (std::thread& thread : threads) thread.join();
  // Picks up registrations that arrived after the last Fire of the loop; with the threads joined,
  // none can follow.
  que.Fire(kChanged);

  int wrong = 0;
  // A count of 0 means a lost registration and 2 a repeated one. Mismatches are summed so a
  // failure gives one message, not up to 40000.
  for (size_t i = 0; i < tally->hits.size(); ++i)
    if (tally->hits[i].load() != 1) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(fires, 0);
  EXPECT_EQ(que.Listeners(kChanged, false)->Length(), 0);
}

struct QueuedItem {
  int value;
};

TEST(BlockingList, OperationsWorkByIdentityAndNeverWait) {
  BlockingList<QueuedItem> list;
  EXPECT_EQ(list.Shift(), nullptr);
  auto a = std::make_shared<QueuedItem>(QueuedItem{1});
  auto twin = std::make_shared<QueuedItem>(QueuedItem{1});
  auto b = std::make_shared<QueuedItem>(QueuedItem{2});
  list.Append(a);
  list.Append(b);
  list.Append(a);
  EXPECT_EQ(list.Length(), 3);
  // The twin holds the same value as a but is another object, so it is not found.
  EXPECT_EQ(list.Remove(twin), nullptr);
  EXPECT_EQ(list.Remove(a), a);
  EXPECT_EQ(list.Length(), 2);

  auto taken = list.CloneAndClear();
  EXPECT_EQ(list.Length(), 0);
  EXPECT_EQ(list.Shift(), nullptr);
  // Appending to the emptied list must not show up in the taken one, which still holds b, a: the
  // earlier Remove took the first a of a, b, a.
  list.Append(twin);
  EXPECT_EQ(taken->Length(), 2);
  EXPECT_EQ(taken->Shift(), b);
  EXPECT_EQ(taken->Shift(), a);
  EXPECT_EQ(taken->Shift(), nullptr);
  EXPECT_EQ(taken->Length(), 0);
  EXPECT_EQ(list.Shift(), twin);
}

}  // namespace
