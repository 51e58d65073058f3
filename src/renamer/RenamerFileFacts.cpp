/*
 * Answers questions about one file from its path. The name comes from the path text itself, while
 * the dates and the length are looked up when a caller asks, and no answer is kept here, so a
 * later call can differ. Callers hold the object through the interface and it owns its copy of the
 * path.
 */
#include "renamer/RenamerFileFacts.h"

#include "core/FileNameText.h"
#include "osbridge/FileFacts.h"
#include "renamer/RenamerText.h"

#include <QDateTime>
#include <chrono>

namespace {

std::optional<QDate> LocalDate(const std::optional<FileFacts::FileTime>& time) {
  if (!time) return std::nullopt;
  // Rounds down, not towards zero, so a time before 1970 keeps its day: half a second before the
  // epoch becomes -1, not 0.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(*time).time_since_epoch().count();
  return QDateTime::fromSecsSinceEpoch(seconds).date();
}

class PathFacts final : public RenamerFileFacts {
 public:
  explicit PathFacts(std::filesystem::path item) : item_(std::move(item)) {}

  std::optional<QString> Name() const override {
    const std::filesystem::path clean = item_.has_filename() ? item_ : item_.parent_path();  // "dir/" names dir
    return FileNameText::Text(clean.filename().native());
  }
  // The shown name is mostly the name itself: then it keeps the name's bytes too.
  std::optional<QString> DisplayName() const override {
    const QString shown = FileFacts::DisplayName(item_);
    return shown == FileFacts::Name(item_) ? Name() : shown;
  }
  std::optional<QDate> CreationDate() const override { return LocalDate(FileFacts::CreationDate(item_)); }
  std::optional<QDate> ModificationDate() const override {
    return LocalDate(FileFacts::ModificationDate(item_));
  }
  std::optional<int64_t> Length() const override {
    // Without this check a missing item would have no distinct answer: absent here, as opposed to
    // a length of 0.
    if (!FileFacts::Exists(item_)) return std::nullopt;
    return FileFacts::Length(item_);
  }

 private:
  std::filesystem::path item_;
};

}  // namespace

std::shared_ptr<const RenamerFileFacts> RenamerFileFacts::ForPath(const std::filesystem::path& item) {
  return std::make_shared<PathFacts>(item);
}
