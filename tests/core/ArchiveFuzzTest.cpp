// Damaged archives: seeded random mutations and truncations of valid archives must parse or
// throw one of the program's exceptions, never crash (run it under ORVEL_SANITIZE too).
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"

#include "ArchiveTestClasses.h"
#include "support/Mutations.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <random>

using namespace DictionaryServices;

namespace {

// An object whose own archive is a dictionary, so that damage reaches nested readers too.
class TestNestingTask : public Object, public Archivable {
 public:
  QString FullTypeName() const override { return QStringLiteral("Fuzz.TestNestingTask"); }
  QByteArray Archive() override { return Dictionary_Description(state); }
  void InitWithArchive(const QByteArray& archive) override {
    state = Dictionary_InitDictWithArchive(archive);
  }
  std::shared_ptr<Dictionary> state = Dictionary::Create();
};

std::vector<QByteArray> SampleArchives() {
  auto inner = Dictionary::Create();
  inner->SetValue("w", 1.5);
  inner->SetValue(3, QByteArray("\0\xff", 2));
  auto folder = std::make_shared<TestPickUpFolder>();
  folder->payload = "folder payload";
  auto viewer = std::make_shared<TestViewerTask>();
  viewer->payload = "viewer:payload";
  auto nesting = std::make_shared<TestNestingTask>();
  nesting->state->SetValue("inner", inner);
  nesting->state->SetValue("folder", folder);

  auto rich = Dictionary::Create();
  rich->SetValue("int", 123456789);
  rich->SetValue("neg", int64_t(-1));
  rich->SetValue("double", 2.75);
  rich->SetValue("text", "h\xC3\xA9llo");
  rich->SetValue("bool", true);
  rich->SetValue("colour", Variant::FromColour(qRgba(9, 8, 7, 6)));
  rich->SetValue("inner", inner);
  rich->SetValue("folder", folder);
  rich->SetValue("viewer", viewer);
  rich->SetValue("nesting", nesting);
  rich->SetValue(7.25, "double key");

  auto deep = Dictionary::Create();
  auto level = deep;
  for (int i = 0; i < 20; ++i) {
    auto next = Dictionary::Create();
    level->SetValue(i, next);
    level->SetValue("t", QByteArray(i, 'x'));
    level = next;
  }
  return {Dictionary_Description(rich), Dictionary_Description(deep), Dictionary_Description(inner),
          Dictionary_Description(Dictionary::Create())};
}

TEST(ArchiveFuzz, MutatedArchivesParseOrThrow) {
  RegisteredTestClasses classes;
  ClassRegistry::RegisterNamedClass<TestNestingTask>(QStringLiteral("Fuzz.TestNestingTask"));
  TestSupport::SyslogCapture log;
  const std::vector<QByteArray> samples = SampleArchives();
  std::mt19937 rng(20261213);
  int parsed = 0, thrown = 0;
  for (int i = 0; i < 10000; ++i) {
    const QByteArray damaged = Mutations::Mutated(samples[size_t(i) % samples.size()], rng);
    std::shared_ptr<Dictionary> d;
    try {
      d = Dictionary_InitDictWithArchive(damaged);
    } catch (const RuntimeException&) {
      ++thrown;
      continue;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "case " << i << ": unexpected " << e.what();
      continue;
    }
    ++parsed;
    // Whatever was read must write out as an archive that reads again.
    if (d) {
      try {
        Dictionary_InitDictWithArchive(Dictionary_Description(d));
      } catch (const std::exception& e) {
        ADD_FAILURE() << "case " << i << ": rewritten archive failed: " << e.what();
      }
    }
    log.Clear();
  }
  ClassRegistry::Unregister(QStringLiteral("Fuzz.TestNestingTask"));
  // Both outcomes must actually occur, or the mutations test nothing.
  EXPECT_GT(parsed, 1000);
  EXPECT_GT(thrown, 1000);
}

}  // namespace
