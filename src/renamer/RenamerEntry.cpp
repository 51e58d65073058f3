/*
 * Keeps one file's computed name and diagnostics: Update starts both afresh, and SetNameNew and
 * ReportError then build on them until the next Update.
 */
#include "renamer/RenamerEntry.h"

#include "core/FileNameText.h"
#include "renamer/RenamerFileFacts.h"
#include "renamer/RenamerStatement.h"
#include "renamer/RenamerText.h"

#include <algorithm>

QString RenamerEntry::GetOrgName() const {
  if (File.empty()) return {};
  return FileNameText::Text(File.filename().native());
}

void RenamerEntry::Update(RenamerStatement* statement) {
  Errs.clear();
  NameNew.clear();
  if (!statement) {
    ReportError(RenamerError(3, 0, QStringLiteral("スクリプトがありません")));
    return;
  }
  // The name stays empty without a diagnostic here; the job's own validation then reports the
  // empty name.
  if (File.empty()) return;
  const std::shared_ptr<const RenamerFileFacts> facts = RenamerFileFacts::ForPath(File);
  NameNew = statement->Execute(facts.get(), this);
  if (NameNew.isEmpty()) ReportError(RenamerError(3, 0, QStringLiteral("適用した結果が空文字です")));
}

const RenamerError* RenamerEntry::GetError(int64_t index) const {
  if (index < 0 || index >= CountError()) return nullptr;
  return &Errs[static_cast<size_t>(index)];
}

bool RenamerEntry::IsBlocked() const {
  // Type 1 diagnostics, such as the repairs SetNameNew records, do not block.
  return std::any_of(Errs.begin(), Errs.end(), [](const RenamerError& err) { return err.Type() == 3; });
}

void RenamerEntry::SetNameNew(const QString& name, const QString& message) {
  // An unchanged name leaves no diagnostic, even when a message is given.
  if (name == NameNew) return;
  NameNew = name;
  ReportError(RenamerError(
      1, 0, message.isEmpty() ? QStringLiteral("スクリプトの生成した名前に修正が加えられています") : message));
}
