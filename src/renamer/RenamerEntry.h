#pragma once
// One file of a rename job: the file, the new name the job's script gave it (repaired) and the
// diagnostics of that computation. The job owns its entries and hands them out shared; an
// entry is also an Object so that a hook task can take it as its argument. Main thread only.
//
// Names are texts that keep the bytes: the present name is the file's last path component as
// FileNameText::Text decodes it, and the new name goes back to bytes through
// FileNameText::Bytes when the job renames the file (FileNameText::Shown for the user).
#include "core/Object.h"
#include "renamer/RenamerError.h"
#include "renamer/RenamerErrorReportable.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

class RenamerStatement;

class RenamerEntry final : public Object, public RenamerErrorReportable {
 public:
  explicit RenamerEntry(std::filesystem::path file) : File(std::move(file)) {}

  QString FullTypeName() const override { return QStringLiteral("RenamerEntry"); }

  // The file's present name; empty when there is no file.
  QString GetOrgName() const;
  const std::filesystem::path& Target() const { return File; }
  // After a rename the entry follows its file.
  void SetTarget(std::filesystem::path file) { File = std::move(file); }

  // Recomputes the new name: with no statement the entry is left empty with the type 3
  // "スクリプトがありません"; an empty result is the type 3 "適用した結果が空文字です".
  void Update(RenamerStatement* statement);

  void ReportError(const RenamerError& err) override { Errs.push_back(err); }
  int64_t CountError() const { return static_cast<int64_t>(Errs.size()); }
  // Null out of range.
  const RenamerError* GetError(int64_t index) const;
  // Whether a type 3 diagnostic keeps the file from being renamed.
  bool IsBlocked() const;

  const QString& GetNewName() const { return NameNew; }
  // Replaces the new name by a repaired one and records the repair (type 1) with message, or
  // with "スクリプトの生成した名前に修正が加えられています" when message is empty. Nothing when
  // the name is the same.
  void SetNameNew(const QString& name, const QString& message);

 private:
  std::filesystem::path File;
  QString NameNew;
  std::vector<RenamerError> Errs;
};
