// A task's parameter table: the archive it writes (mark, rows in order, codecs, nil left out),
// a copy with no archive code of the task's own, and what reading refuses.
#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "tasks/Task.h"
#include "tasks/TaskParamTable.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// A label object: in memory the task holds it; the archive holds its text.
class Label : public Object {
 public:
  explicit Label(QByteArray text) : text_(std::move(text)) {}
  QString FullTypeName() const override { return QStringLiteral("TasksTest.Label"); }
  const QByteArray& Text() const { return text_; }

 private:
  QByteArray text_;
};

// A task with a field for each kind of value under test. Its archive code is just the two
// overrides below, which hand the work to the shared table.
class TableTask : public Task {
 public:
  static constexpr const char* kName = "TasksTest.TableTask";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }

  bool flag = false;
  int64_t count = 0;
  double amount = 0;
  QColor colour = Qt::white;
  QByteArray bytes;
  std::shared_ptr<Label> label;

  using Table = TaskParamTable<TableTask>;
  // Takes the mark as a parameter so that one set of rows can be tried under every kind of mark.
  // The order of the Add calls is the order of the keys in the archive.
  static Table MakeTable(Table::Mark mark) {
    // The first function turns the label into text for writing, the second builds a new label from
    // that text on reading. A missing label becomes nil, which keeps its row out of the archive.
    const Table::Codec labelText{
        [](const Variant& object) {
          const auto held = object.ToObjectAs<Label>();
          return held ? Variant(held->Text()) : Variant();
        },
        [](const Variant& text) { return Variant(std::make_shared<Label>(text.ToText())); },
    };
    Table table(mark, QString::fromLatin1(kName));
    // The default 2.5 differs from the field's initial 0, so a test can tell a default that was
    // applied from a field left alone. ParamLabel has an explicit nil default and may be absent as
    // well. ArchiveInfoText has no setter: it is computed from count when written and changes
    // nothing when read.
    table.Add("ParamFlag", &TableTask::flag)
        .Add("ParamCount", &TableTask::count)
        .Add("ParamAmount", &TableTask::amount, Variant(2.5))
        .Add("ParamColour", &TableTask::colour)
        .Add("ParamBytes", &TableTask::bytes)
        .Add("ParamLabel", VarKind::Text, [](const TableTask& task) { return Variant(task.label); },
             [](TableTask& task, const Variant& value) { task.label = value.ToObjectAs<Label>(); }, Variant(), labelText)
        .Add("ArchiveInfoText", VarKind::Text, [](const TableTask& task) { return Variant("count " + QByteArray::number(task.count)); }, nullptr);
    return table;
  }
  // Built on the first call and then shared by all tasks of this class.
  static const Table& Params() {
    static const Table table = MakeTable(Table::Mark::ClassEntry);
    return table;
  }

 protected:
  std::shared_ptr<Dictionary> ArchiveTask() override { return Params().Write(*this); }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override { Params().Read(*this, dict); }
};

using Mark = TableTask::Table::Mark;

// Reads the keys by index, so the result shows the order in which they were written.
QStringList Keys(const std::shared_ptr<Dictionary>& dict) {
  QStringList keys;
  for (int64_t i = 0; i < dict->Count(); ++i) keys << dict->Key(i).ToString();
  return keys;
}

TEST(TaskParamTable, ATaskWithATableArchivesAndCopiesItsParameters) {
  ClassRegistry::RegisterNamedClass(TableTask::kName, TaskFactory<TableTask>());
  // Takes the class out of the registry on every way out of the test, also when a failed ASSERT
  // returns early.
  struct Unregister {
    ~Unregister() { ClassRegistry::Unregister(TableTask::kName); }
  } unregister;

  auto task = MakeTask<TableTask>();
  task->flag = true;
  task->count = -3;
  task->amount = 0.25;
  task->colour = QColor(10, 20, 30, 40);
  // The length is given because the third byte is zero; without it the array would end after two
  // bytes.
  task->bytes = QByteArray("a\xff\0b", 4);
  task->label = std::make_shared<Label>("caption");

  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  ASSERT_TRUE(dict);
  EXPECT_EQ(Keys(dict), (QStringList{"Class:TasksTest.TableTask", "ParamFlag", "ParamCount", "ParamAmount",
                                     "ParamColour", "ParamBytes", "ParamLabel", "ArchiveInfoText"}));
  EXPECT_EQ(dict->Value("ParamLabel"), Variant("caption"));
  EXPECT_EQ(dict->Value("ArchiveInfoText"), Variant("count -3"));

  const auto copy = std::dynamic_pointer_cast<TableTask>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, task);
  EXPECT_TRUE(copy->flag);
  EXPECT_EQ(copy->count, -3);
  EXPECT_EQ(copy->amount, 0.25);
  EXPECT_EQ(copy->colour, QColor(10, 20, 30, 40));
  EXPECT_EQ(copy->bytes, task->bytes);
  ASSERT_TRUE(copy->label);
  EXPECT_EQ(copy->label->Text(), QByteArray("caption"));

  // A nil value is left out, and reads back as the row's default.
  task->label.reset();
  const auto without = TableTask::Params().Write(*task);
  EXPECT_FALSE(without->HasKey("ParamLabel"));
  // A label is set beforehand so that the read has to clear it; a read that merely passed over the
  // absent row would leave "old" in place.
  copy->label = std::make_shared<Label>("old");
  TableTask::Params().Read(*copy, without);
  EXPECT_FALSE(copy->label);
}

TEST(TaskParamTable, ReadingWantsEveryRowWithoutADefaultInItsKind) {
  auto source = MakeTask<TableTask>();
  source->count = 8;

  auto missing = TableTask::Params().Write(*source);
  missing->Remove("ParamAmount");  // has a default
  missing->Remove("ParamColour");
  missing->SetValue("ParamCount", Variant(int32_t{5}));  // any integer width
  auto task = MakeTask<TableTask>();
  // Neither the default nor the field's initial value, so the 2.5 below can only come from the
  // row's default.
  task->amount = 9;
  // Rows are read in table order: the count becomes 5, the amount falls back to 2.5, then the
  // absent colour throws. Nothing is rolled back, so a failed read leaves the task partly filled.
  EXPECT_THROW(TableTask::Params().Read(*task, missing), KeyNotFoundException);
  EXPECT_EQ(task->count, 5);  // rows before the missing one are read
  EXPECT_EQ(task->amount, 2.5);

  auto wrongKind = TableTask::Params().Write(*source);
  // Text that looks like a number is still the wrong kind; it is not converted.
  wrongKind->SetValue("ParamAmount", Variant("2.5"));
  EXPECT_THROW(TableTask::Params().Read(*task, wrongKind), TypeMismatchException);

  // A row whose value the table could not read back is refused when written.
  TableTask::Table odd(Mark::None);
  // The getter yields an integer while the row declares a double, so writing throws before such an
  // archive can exist.
  odd.Add("ParamCount", VarKind::Double, [](const TableTask& t) { return Variant(t.count); }, nullptr);
  EXPECT_THROW(odd.Write(*source), TypeMismatchException);
}

TEST(TaskParamTable, TheMarkSaysWhoseTheArchiveIs) {
  auto source = MakeTask<TableTask>();
  source->count = 4;
  // The signed mark's key differs from the class entry's only in its lower-case "class", so key
  // comparison has to respect case.
  const struct {
    Mark mark;
    QString markKey;
  } marks[] = {
      {Mark::None, QString()},
      {Mark::ClassEntry, "Class:TasksTest.TableTask"},
      {Mark::ClassEntryRequired, "Class:TasksTest.TableTask"},
      {Mark::Signed, "class:TasksTest.TableTask"},
  };
  for (const auto& m : marks) {
    SCOPED_TRACE(m.markKey.toStdString());
    const TableTask::Table table = TableTask::MakeTable(m.mark);
    const auto dict = table.Write(*source);
    EXPECT_EQ(Keys(dict).first(), m.mark == Mark::None ? QStringLiteral("ParamFlag") : m.markKey);

    auto task = MakeTask<TableTask>();
    // A null dictionary is answered with false for every mark, even the required one, and does not
    // throw.
    EXPECT_FALSE(table.Read(*task, nullptr));
    EXPECT_TRUE(table.Read(*task, dict));
    EXPECT_EQ(task->count, 4);

    // Another's dictionary: the same rows without the mark.
    auto foreign = table.Write(*source);
    if (m.mark != Mark::None) foreign->Remove(m.markKey);
    // Reset after the successful read, so that a 4 further down proves the rows were read again.
    task->count = 0;
    if (m.mark == Mark::ClassEntryRequired) {
      EXPECT_THROW(table.Read(*task, foreign), KeyNotFoundException);
    } else {
      // Without a mark in the table there is nothing to miss and the rows are read. ClassEntry and
      // Signed return false and leave the task untouched, whereas the required mark throws above.
      EXPECT_EQ(table.Read(*task, foreign), m.mark == Mark::None);
    }
    EXPECT_EQ(task->count, m.mark == Mark::None ? 4 : 0);
  }

  // A mark that must be there and says False: the archive is not read.
  const TableTask::Table required = TableTask::MakeTable(Mark::ClassEntryRequired);
  auto declined = required.Write(*source);
  // The key is present, so nothing throws; its value alone makes the read return false, and the
  // count stays 0 instead of becoming 4.
  declined->SetValue("Class:TasksTest.TableTask", false);
  auto task = MakeTask<TableTask>();
  EXPECT_FALSE(required.Read(*task, declined));
  EXPECT_EQ(task->count, 0);
}

}  // namespace
