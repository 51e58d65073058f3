#pragma once
// A file with fixed facts, a reporter that keeps what it is given, and one-call runs of a script.
#include "renamer/RenamerErrorReportable.h"
#include "renamer/RenamerFileFacts.h"
#include "renamer/RenamerStatement.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace RenamerTest {

// Created and modified on 5 January 2021 unless a test says otherwise.
class FakeFile : public RenamerFileFacts {
 public:
  explicit FakeFile(QString name = QStringLiteral("abc123.txt"), int64_t length = 0)
      : name_(std::move(name)), displayName_(name_), length_(length) {}

  std::optional<QString> Name() const override { return name_; }
  std::optional<QString> DisplayName() const override { return displayName_; }
  std::optional<QDate> CreationDate() const override { return created_; }
  std::optional<QDate> ModificationDate() const override { return modified_; }
  std::optional<int64_t> Length() const override { return length_; }

  std::optional<QString> name_;
  std::optional<QString> displayName_;
  std::optional<QDate> created_ = QDate(2021, 1, 5);
  std::optional<QDate> modified_ = QDate(2021, 1, 5);
  std::optional<int64_t> length_;
};

class Reporter : public RenamerErrorReportable {
 public:
  void ReportError(const RenamerError& err) override { errs.push_back(err); }
  std::vector<RenamerError> errs;
};

struct Outcome {
  QString name;
  std::vector<RenamerError> errs;
};

// Compiles the script and runs it once for the file.
inline Outcome RunOnce(const QString& script, const RenamerFileFacts* file) {
  RenamerStatement statement(script);
  Reporter reporter;
  Outcome outcome;
  outcome.name = statement.Execute(file, &reporter);
  outcome.errs = reporter.errs;
  return outcome;
}

inline Outcome RunOnce(const QString& script, const QString& fileName = QStringLiteral("abc123.txt")) {
  const FakeFile file(fileName);
  return RunOnce(script, &file);
}

// A script, the name it gives and the diagnostics it reports.
struct ScriptCase {
  const char* script;
  const char* name;
  std::vector<RenamerError> errs;
};

inline void ExpectScripts(const std::vector<ScriptCase>& cases, const RenamerFileFacts* file) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome outcome = RunOnce(QString::fromUtf8(c.script), file);
    EXPECT_EQ(outcome.name, QString::fromUtf8(c.name));
    EXPECT_EQ(outcome.errs, c.errs);
  }
}

}  // namespace RenamerTest
