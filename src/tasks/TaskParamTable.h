#pragma once
// A task's parameters as a table of rows, from which its archive is written and read, so that a
// task (and its copy, Task::Copy) needs no dictionary code of its own: ArchiveTask answers
// Write(*this) and InitTaskWithArchive calls Read(*this, dict).
//
// Each row: the archive key, the kind of the archived value, a getter and a setter on the task,
// an optional default and an optional codec. The codec turns the getter's value into the
// archived one and back, for parameters whose archived form is fixed bytes (a path's bytes, a
// rectangle's 32 bytes, a filter's own archive). Rows are written in the order they are added,
// after the table's mark.
//
// Writing: a row whose value is nil (or a null object) is left out; any other value must have
// the row's kind (TypeMismatchException otherwise: a table that writes what it cannot read back
// is a fault).
// Reading: a dictionary without the table's mark is not the task's and changes nothing; a
// missing key takes the row's default, and a row without one throws KeyNotFoundException; a
// value of another kind throws TypeMismatchException. Rows before the failing one stay set.
// Integers are one kind whatever their width: archives give every integer back as 64 bits. A
// row without a setter is written for readers of the archive and never read back.
//
// A table is made once (a function-local static) and then only read: any thread. Write and
// Read run on the thread that archives the task.
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class TaskParamTable {
 public:
  // How an archive says whose it is.
  enum class Mark {
    None,                // no mark: every dictionary is read
    ClassEntry,          // "Class:<name>" = True first; a dictionary without it is not read
    ClassEntryRequired,  // the same, but the entry must be there (KeyNotFoundException) and True
    Signed,              // the signature of DictionaryServices::CreateSignedDict for the task
  };
  using Getter = std::function<Variant(const T&)>;
  using Setter = std::function<void(T&, const Variant&)>;
  // The getter's value to the archived one, and back.
  struct Codec {
    std::function<Variant(const Variant&)> encode;
    std::function<Variant(const Variant&)> decode;
  };
  struct Row {
    QByteArray key;
    VarKind kind;
    Getter get;
    Setter set;
    std::optional<Variant> defaultValue;
    Codec codec;
  };

  explicit TaskParamTable(Mark mark = Mark::None, const QString& className = {})
      : mark_(mark), classKey_(QStringLiteral("Class:") + className) {}

  TaskParamTable& Add(QByteArray key, VarKind kind, Getter get, Setter set,
                      std::optional<Variant> defaultValue = std::nullopt, Codec codec = {}) {
    rows_.push_back(Row{std::move(key), kind, std::move(get), std::move(set), std::move(defaultValue), std::move(codec)});
    return *this;
  }
  // A row over a plain data member (bool, int64_t, double, QColor or QByteArray).
  template <class V>
  TaskParamTable& Add(QByteArray key, V T::*member, std::optional<Variant> defaultValue = std::nullopt) {
    return Add(std::move(key), KindOf<V>(), [member](const T& task) { return Variant(task.*member); },
               [member](T& task, const Variant& value) { task.*member = ValueAs<V>(value); }, std::move(defaultValue));
  }

  const std::vector<Row>& Rows() const { return rows_; }

  std::shared_ptr<Dictionary> Write(const T& task) const {
    std::shared_ptr<Dictionary> dict;
    if (mark_ == Mark::Signed) {
      dict = DictionaryServices::CreateSignedDict(task);
    } else {
      dict = Dictionary::Create();
      if (mark_ != Mark::None) dict->SetValue(Variant(classKey_), Variant(true));
    }
    for (const Row& row : rows_) {
      Variant value = row.get(task);
      if (row.codec.encode) value = row.codec.encode(value);
      if (value.IsNil() || (value.IsObject() && !value.ToObject())) continue;
      CheckKind(row, value);
      dict->SetValue(Variant(row.key), value);
    }
    return dict;
  }

  // Whether dict was the task's and was read; false for null or another's dictionary.
  bool Read(T& task, const std::shared_ptr<Dictionary>& dict) const {
    if (!dict) return false;
    switch (mark_) {
      case Mark::None:
        break;
      case Mark::ClassEntry:
        if (!dict->HasKey(Variant(classKey_))) return false;
        break;
      case Mark::ClassEntryRequired:
        if (!dict->Value(Variant(classKey_)).ToBoolean()) return false;
        break;
      case Mark::Signed:
        if (!DictionaryServices::CheckSignedDict(dict, task)) return false;
        break;
    }
    for (const Row& row : rows_) {
      if (!row.set) continue;
      const Variant key(row.key);
      Variant value;
      if (dict->HasKey(key)) {
        value = dict->Value(key);
        CheckKind(row, value);
        if (row.codec.decode) value = row.codec.decode(value);
      } else if (row.defaultValue) {
        value = *row.defaultValue;
      } else {
        throw KeyNotFoundException(QString::fromUtf8(row.key));
      }
      row.set(task, value);
    }
    return true;
  }

 private:
  static bool IsInteger(VarKind kind) { return kind == VarKind::Int32 || kind == VarKind::Int64; }

  static void CheckKind(const Row& row, const Variant& value) {
    const VarKind kind = value.Kind();
    if (kind == row.kind || (IsInteger(kind) && IsInteger(row.kind))) return;
    throw TypeMismatchException(QString::fromUtf8(row.key) + QStringLiteral(": kind ") +
                                QString::number(value.KindNumber()) + QStringLiteral(" for ") +
                                QString::number(static_cast<int>(row.kind)));
  }

  template <class V>
  static constexpr VarKind KindOf() {
    if constexpr (std::is_same_v<V, bool>) return VarKind::Boolean;
    else if constexpr (std::is_same_v<V, int64_t>) return VarKind::Int64;
    else if constexpr (std::is_same_v<V, double>) return VarKind::Double;
    else if constexpr (std::is_same_v<V, QColor>) return VarKind::Colour;
    else if constexpr (std::is_same_v<V, QByteArray>) return VarKind::Text;
    else static_assert(!sizeof(V), "a member row takes bool, int64_t, double, QColor or QByteArray");
  }

  template <class V>
  static V ValueAs(const Variant& value) {
    if constexpr (std::is_same_v<V, bool>) return value.ToBoolean();
    else if constexpr (std::is_same_v<V, int64_t>) return value.ToInt64();
    else if constexpr (std::is_same_v<V, double>) return value.ToDouble();
    else if constexpr (std::is_same_v<V, QColor>) return value.ToQColor();
    else return value.ToText();
  }

  Mark mark_;
  QString classKey_;
  std::vector<Row> rows_;
};
