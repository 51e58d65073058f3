/*
 * Checks calling a method by name on an object that publishes a table of entries. A callback looks
 * up the name, ignoring letter case, and the argument count when it is made; Execute then tries
 * the matching entries from the last listed to the first until the arguments convert. The
 * constructor throws when the lookup fails, while Create and CreateWithParams return null. The
 * callback also keeps the last return value and refers to its target weakly or strongly; QObject
 * targets are never owned.
 */
#include "core/CallbackTarget.h"
#include "core/Exceptions.h"
#include "core/MivoCallback.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

class Token : public Object {
 public:
  QString FullTypeName() const override { return QStringLiteral("Token"); }
};
class OtherToken : public Object {
 public:
  QString FullTypeName() const override { return QStringLiteral("OtherToken"); }
};

// Records which entry ran. "Take" has two entries of one parameter that both accept a number:
// the later one (integer) must win; the earlier one takes anything else.
class Recorder : public CallbackTarget {
 public:
  QStringList calls;
  int counter = 0;
  bool failNext = false;
  // Points at the test's own owning pointer, which ReleaseMe resets in the middle of a call.
  std::shared_ptr<Recorder>* releaseDuringCall = nullptr;
  // Lives in the test, outside the object, so that it can be read after the destructor has run. It
  // has to outlive the recorder.
  bool* destroyed = nullptr;
  std::optional<bool>* destroyedWhileRunning = nullptr;

  ~Recorder() override {
    if (destroyed) *destroyed = true;
  }

  const MethodTable& CallbackMethods() const override { return Table(); }

  // Static and public so that a derived class can extend the table without an instance.
  static const MethodTable& Table() {
    // Built on the first call and shared by all recorders. A row holds the name, the parameter
    // count and the function, and the order of rows decides which of two equal candidates is tried
    // first.
    static const MethodTable table = {
        {"Ping", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
           // Self gives the target as a Recorder; running this entry on an object of another class
           // is an error, which the explicit target test relies on.
           Self<Recorder>(t).calls << "Ping()";
           return {};
         }},
        {"Ping", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           Self<Recorder>(t).calls << QStringLiteral("Ping(%1)").arg(Int64Arg(a[0]));
           return {};
         }},
        {"Take", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           // Converts nothing and so accepts any kind of value, which makes it the fallback for
           // the integer entry below.
           Self<Recorder>(t).calls << QStringLiteral("Take(any %1)").arg(a[0].KindNumber());
           return "any";
         }},
        {"Take", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
           // Int64Arg throws when the value is not a number, before anything is recorded, and the
           // callback goes on to the next candidate.
           Self<Recorder>(t).calls << QStringLiteral("Take(int %1)").arg(Int64Arg(a[0]));
           return "int";
         }},
        {"Sum", 2, [](CallbackTarget&, const VariantArray& a) -> Variant {
           return Int64Arg(a[0]) + Int64Arg(a[1]);
         }},
        {"Count", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
           Recorder& self = Self<Recorder>(t);
           // Thrown before the counter changes, so a failed call leaves no trace in the count.
           if (self.failNext) throw IOException(QStringLiteral("boom"));
           return ++self.counter;
         }},
        {"ReleaseMe", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
           Recorder& self = Self<Recorder>(t);
           // Both pointers are copied out first, because reading them through self after the reset
           // would touch a dead object if the call did not keep it alive.
           bool* destroyed = self.destroyed;
           std::optional<bool>* seen = self.destroyedWhileRunning;
           self.releaseDuringCall->reset();
           *seen = *destroyed;
           return {};
         }},
    };
    return table;
  }
};

// Base entries first, then its own: its "Take" of a Boolean is listed last, so it is tried
// before both of the base's.
class DerivedRecorder : public Recorder {
 public:
  const MethodTable& CallbackMethods() const override {
    static const MethodTable table =
        Extend(Recorder::Table(), {{"Take", 1, [](CallbackTarget& t, const VariantArray& a) -> Variant {
                                      // BooleanArg refuses numbers and text, which then fall
                                      // through to the base's entries.
                                      Self<DerivedRecorder>(t).calls
                                          << QStringLiteral("Take(bool %1)").arg(BooleanArg(a[0]));
                                      return "bool";
                                    }}});
    return table;
  }
};

// A QObject that publishes methods as well; callbacks take it as a plain pointer and do not own
// it.
class RecorderWindow : public QObject, public CallbackTarget {
 public:
  int pings = 0;
  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"Ping", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         ++Self<RecorderWindow>(t).pings;
                                         return {};
                                       }}};
    return table;
  }
};

// Wraps the values in the shared array that a callback holds on to.
CallbackParams Args(VariantArray values) { return std::make_shared<VariantArray>(std::move(values)); }

TEST(MivoCallback, FindsMethodsWhateverTheLetterCase) {
  auto target = std::make_shared<Recorder>();
  for (const char* name : {"Ping", "ping", "PING", "pInG"}) {
    auto callback = MivoCallback::Create(target, name);
    ASSERT_TRUE(callback) << name;
    callback->Execute(true);
  }
  EXPECT_EQ(target->calls, QStringList({"Ping()", "Ping()", "Ping()", "Ping()"}));
}

TEST(MivoCallback, CandidatesNeedExactlyAsManyParametersAsArguments) {
  auto target = std::make_shared<Recorder>();
  const struct {
    const char* name;
    VariantArray args;
  } misses[] = {
      {"Sum", {1}},
      {"Sum", {1, 2, 3}},
      {"Count", {1}},
      {"Nowhere", {}},
  };
  for (const auto& c : misses) {
    SCOPED_TRACE(c.name);
    // The three ways of asking must agree: the constructor throws, HasMethod says no and
    // CreateWithParams gives null.
    EXPECT_THROW(MivoCallback(target, c.name, Args(c.args), true), KeyNotFoundException);
    EXPECT_FALSE(MivoCallback::HasMethod(target, c.name, Args(c.args)));
    EXPECT_EQ(MivoCallback::CreateWithParams(target, c.name, Args(c.args)), nullptr);
  }
  EXPECT_EQ(MivoCallback::Create(target, "Sum", 1), nullptr);
  EXPECT_EQ(MivoCallback::Create(target, "Sum", 1, 2, 3), nullptr);

  // The arguments have different integer widths; Int64Arg accepts both.
  auto sum = MivoCallback::Create(target, "sum", 2, int64_t(40));
  ASSERT_TRUE(sum);
  sum->Execute(true);
  EXPECT_EQ(sum->ReturnValue(), Variant(int64_t(42)));
}

TEST(MivoCallback, AbsentAndEmptyArgumentsSelectParameterlessMethods) {
  auto target = std::make_shared<Recorder>();
  // A null argument array and an empty one both mean no arguments. A single argument selects the
  // other "Ping", as the last call shows.
  MivoCallback absent(target, "Ping", nullptr, true);
  MivoCallback empty(target, "Ping", Args({}), true);
  absent.Execute(true);
  empty.Execute(true);
  MivoCallback::Create(target, "Ping")->Execute(true);
  MivoCallback::Create(target, "Ping", 7)->Execute(true);
  EXPECT_EQ(target->calls, QStringList({"Ping()", "Ping()", "Ping()", "Ping(7)"}));
}

TEST(MivoCallback, NoTarget) {
  EXPECT_EQ(MivoCallback::Create(nullptr, "Ping"), nullptr);
  EXPECT_EQ(MivoCallback::Create(std::shared_ptr<Recorder>(), "Ping"), nullptr);
  EXPECT_FALSE(MivoCallback::HasMethod(nullptr, "Ping", nullptr));
  EXPECT_THROW(MivoCallback(nullptr, "Ping", nullptr, true), NilObjectException);
  // The target is checked whether it is to be held weakly or strongly.
  EXPECT_THROW(MivoCallback(std::shared_ptr<Recorder>(), "Ping", nullptr, false), NilObjectException);
  EXPECT_THROW(MivoCallback(static_cast<QObject*>(nullptr), "Ping", nullptr, false),
               NilObjectException);
}

TEST(MivoCallback, LaterListedCandidateIsTriedFirstAndOthersOnConversionFailure) {
  auto target = std::make_shared<Recorder>();
  auto byInt = MivoCallback::Create(target, "Take", 5);
  auto byText = MivoCallback::Create(target, "Take", "five");
  byInt->Execute(true);
  byText->Execute(true);
  // The 5 goes to the integer entry, listed last. The text is refused there and reaches the
  // catch-all, which records kind number 8.
  EXPECT_EQ(target->calls, QStringList({"Take(int 5)", "Take(any 8)"}));
  EXPECT_EQ(byInt->ReturnValue(), Variant("int"));
  EXPECT_EQ(byText->ReturnValue(), Variant("any"));

  // The derived class's own entry comes last in its table and wins for a Boolean, which the
  // base's catch-all would also take; the base's entries still take the other kinds.
  auto derived = std::make_shared<DerivedRecorder>();
  // The derived entry takes the Boolean. The 3 is refused by it and goes to the integer entry, and
  // the text is refused by both and ends in the catch-all.
  MivoCallback::Create(derived, "Take", true)->Execute(true);
  MivoCallback::Create(derived, "Take", 3)->Execute(true);
  MivoCallback::Create(derived, "Take", "t")->Execute(true);
  EXPECT_EQ(derived->calls, QStringList({"Take(bool 1)", "Take(int 3)", "Take(any 8)"}));
}

TEST(MivoCallback, ArgumentsFittingNoCandidateCallNothing) {
  auto target = std::make_shared<Recorder>();
  // The callback keeps the caller's array itself, so changing it changes the next call.
  auto args = std::make_shared<VariantArray>(VariantArray{1, 2});
  MivoCallback sum(target, "Sum", args, true);
  sum.Execute(true);
  EXPECT_EQ(sum.ReturnValue(), Variant(int64_t(3)));
  (*args)[1] = "two";
  // No candidate accepts "two", yet nothing is thrown even though errors are asked for: a mismatch
  // of arguments is not an error of the method. The earlier result 3 stays.
  EXPECT_NO_THROW(sum.Execute(true));
  EXPECT_EQ(sum.ReturnValue(), Variant(int64_t(3)));
  (*args)[1] = 4.9;
  // 4.9 is cut to 4, so the sum is 1 + 4 = 5.
  sum.Execute(true);
  EXPECT_EQ(sum.ReturnValue(), Variant(int64_t(5)));
  (*args)[0] = 10;
  sum.Execute(true);
  EXPECT_EQ(sum.ReturnValue(), Variant(int64_t(14)));
}

TEST(MivoCallback, ArgumentConversionsAreStrict) {
  constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
  constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
  // Fractions are cut towards zero, values beyond the range stop at its limit and NaN becomes 0,
  // so for a number the conversion does not fail.
  EXPECT_EQ(CallbackTarget::Int64Arg(Variant(3.9)), 3);
  EXPECT_EQ(CallbackTarget::Int64Arg(Variant(-3.9)), -3);
  EXPECT_EQ(CallbackTarget::Int64Arg(Variant(1e30)), kMax64);
  EXPECT_EQ(CallbackTarget::Int64Arg(Variant(std::nan(""))), 0);
  EXPECT_EQ(CallbackTarget::Int32Arg(Variant(int64_t(5000000000))), kMax32);
  EXPECT_EQ(CallbackTarget::Int32Arg(Variant(int64_t(-5000000000))), kMin32);
  EXPECT_EQ(CallbackTarget::Int32Arg(Variant(-1e12)), kMin32);
  EXPECT_EQ(CallbackTarget::DoubleArg(Variant(int32_t(7))), 7.0);
  EXPECT_EQ(CallbackTarget::BooleanArg(Variant(false)), false);
  // These bytes are not valid UTF-8 and must arrive unchanged.
  EXPECT_EQ(CallbackTarget::TextArg(Variant("\xff\x01")), QByteArray("\xff\x01"));
  EXPECT_EQ(CallbackTarget::StringArg(Variant("日本")), QStringLiteral("日本"));

  QObject window;
  // None of these counts as a number, not even the text "5" or a Boolean.
  const Variant refused[] = {Variant("5"), Variant(true), Variant(), Variant::FromColour(0),
                             Variant(std::make_shared<Token>())};
  for (const Variant& v : refused) {
    SCOPED_TRACE(v.KindNumber());
    EXPECT_THROW(CallbackTarget::Int64Arg(v), TypeMismatchException);
    EXPECT_THROW(CallbackTarget::DoubleArg(v), TypeMismatchException);
  }
  EXPECT_THROW(CallbackTarget::BooleanArg(Variant(1)), TypeMismatchException);
  EXPECT_THROW(CallbackTarget::BooleanArg(Variant("True")), TypeMismatchException);
  EXPECT_THROW(CallbackTarget::TextArg(Variant(1)), TypeMismatchException);
  EXPECT_THROW(CallbackTarget::TextArg(Variant()), TypeMismatchException);

  auto token = std::make_shared<Token>();
  EXPECT_EQ(CallbackTarget::ObjectArg<Token>(Variant(token)), token);
  // An object passes as its own class or as a base class, and an empty value passes as null. An
  // unrelated class, a number or a window is refused.
  EXPECT_EQ(CallbackTarget::ObjectArg<Object>(Variant(token)), token);
  EXPECT_EQ(CallbackTarget::ObjectArg<Token>(Variant()), nullptr);
  EXPECT_THROW(CallbackTarget::ObjectArg<OtherToken>(Variant(token)), TypeMismatchException);
  EXPECT_THROW(CallbackTarget::ObjectArg<Token>(Variant(1)), TypeMismatchException);
  EXPECT_THROW(CallbackTarget::ObjectArg<Token>(Variant::FromWindow(&window)), TypeMismatchException);
}

TEST(MivoCallback, WeakTargetIsNotKeptAlive) {
  auto target = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> watch = target;
  auto callback = MivoCallback::Create(target, "Count");
  callback->Execute(true);
  EXPECT_EQ(callback->ReturnValue(), Variant(1));
  target.reset();
  EXPECT_TRUE(watch.expired());
  // Once the weakly held target has gone, running the callback does nothing, and the last result
  // can still be read.
  EXPECT_NO_THROW(callback->Execute(true));
  EXPECT_EQ(callback->ReturnValue(), Variant(1));
}

TEST(MivoCallback, StrongCallbackKeepsTargetUntilDropped) {
  auto target = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> watch = target;
  // The last argument false asks for a strong reference; Create makes weak callbacks.
  auto callback = std::make_unique<MivoCallback>(target, "Count", nullptr, false);
  target.reset();
  ASSERT_FALSE(watch.expired());
  callback->Execute(true);
  EXPECT_EQ(callback->ReturnValue(), Variant(1));
  // The callback was the last owner, so dropping it destroys the target.
  callback.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(MivoCallback, TargetLivesUntilTheCallEnds) {
  bool destroyed = false;
  std::optional<bool> destroyedWhileRunning;
  auto target = std::make_shared<Recorder>();
  target->destroyed = &destroyed;
  target->destroyedWhileRunning = &destroyedWhileRunning;
  // The address of the local owner itself, so the method empties this very variable.
  target->releaseDuringCall = &target;
  auto callback = MivoCallback::Create(target, "ReleaseMe");
  // The method drops the only outside owner; the call's own reference keeps the object.
  callback->Execute(true);
  // Separates a method that never ran from one that found the object alive.
  ASSERT_TRUE(destroyedWhileRunning.has_value());
  EXPECT_FALSE(*destroyedWhileRunning);
  // The call's own reference was the last one, so the object goes as soon as the call has ended.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(target, nullptr);
}

TEST(MivoCallback, WindowTargetIsNeverOwned) {
  auto window = std::make_unique<RecorderWindow>();
  auto weak = MivoCallback::Create(window.get(), "ping");
  // Asking for a strong reference does not make the callback own a window. It only notices when
  // the window has gone, as the calls after the reset show.
  MivoCallback strong(window.get(), "Ping", nullptr, false);
  ASSERT_TRUE(weak);
  weak->Execute(true);
  strong.Execute(true);
  EXPECT_EQ(window->pings, 2);
  window.reset();
  EXPECT_NO_THROW(weak->Execute(true));
  EXPECT_NO_THROW(strong.Execute(true));

  // A QObject that publishes no methods has none to call.
  QObject plain;
  EXPECT_EQ(MivoCallback::Create(&plain, "Ping"), nullptr);
  EXPECT_THROW(MivoCallback(&plain, "Ping", nullptr, true), KeyNotFoundException);
}

TEST(MivoCallback, ExplicitTargetRunsTheMethodOnThatObject) {
  auto stored = std::make_shared<Recorder>();
  auto other = std::make_shared<Recorder>();
  auto callback = MivoCallback::Create(stored, "Ping", 1);
  // The stored arguments are kept and only the object is replaced for this call.
  callback->Execute(true, other);
  EXPECT_TRUE(stored->calls.isEmpty());
  EXPECT_EQ(other->calls, QStringList({"Ping(1)"}));

  // An explicit target works even after the stored one has gone.
  stored.reset();
  callback->Execute(true, other);
  EXPECT_EQ(other->calls.size(), 2);

  // An object of another class cannot run the method: an error of the call.
  RecorderWindow window;
  // The method was looked up in Recorder's table, so it cannot run on a RecorderWindow, although
  // that class has a "Ping" of its own. Unlike mismatched arguments, this is raised when errors
  // are asked for.
  EXPECT_THROW(callback->Execute(true, &window), UnsupportedOperationException);
  EXPECT_NO_THROW(callback->Execute(false, &window));
  EXPECT_EQ(window.pings, 0);
}

TEST(MivoCallback, FailingMethodIsRaisedOnlyWhenAskedAndKeepsTheLastResult) {
  auto target = std::make_shared<Recorder>();
  auto callback = MivoCallback::Create(target, "Count");
  callback->Execute(true);
  EXPECT_EQ(callback->ReturnValue(), Variant(1));

  target->failNext = true;
  // With false the exception stays inside Execute, and the caller sees an unchanged result.
  EXPECT_NO_THROW(callback->Execute(false));
  try {
    callback->Execute(true);
    ADD_FAILURE() << "no exception";
  } catch (const IOException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("boom"));
  }
  EXPECT_EQ(callback->ReturnValue(), Variant(1));

  target->failNext = false;
  callback->Execute(false);
  // The count goes from 1 to 2 because the two failed calls threw before counting.
  EXPECT_EQ(callback->ReturnValue(), Variant(2));
}

}  // namespace
