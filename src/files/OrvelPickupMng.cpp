/*
 * Keeps three settings in file-level variables and, at start-up, clears out pickups that have
 * grown too old. InitOrvelPickupMng sets defaults, overlays stored values when their version
 * allows it, and only then starts the clean-up, which depends on both the age limit and the
 * removing method. The clean-up collects the expired items first, asks about the whole list if
 * required, then removes them. SaveOrvelPickupMng writes the same keys that the start-up reads.
 */
#include "files/OrvelPickupMng.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QDateTime>

#include <vector>

namespace fs = std::filesystem;

namespace OrvelPickupMng {
namespace {

const QString kDictKey = QStringLiteral("Class:OrvelPickupMng");

int64_t autoSavingTerms = 0;
int64_t oldPickupRemovingMethod = 0;
bool isEnablePickupItemDragging = false;

// Returned by reference so that SetNowSource can replace the function in place; while it is empty,
// Now falls back to the system clock.
std::function<double()>& NowSource() {
  static std::function<double()> now;
  return now;
}

std::function<std::optional<double>(const fs::path&)>& DateReader() {
  static std::function<std::optional<double>(const fs::path&)> reader;
  return reader;
}

double Now() {
  if (NowSource()) return NowSource()();
  return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The item's own creation date (a link's, not its target's), in seconds.
std::optional<double> CreationSeconds(const fs::path& item) {
  if (DateReader()) return DateReader()(item);
  // The file time counts nanoseconds, so it is divided by 1e9 to be comparable with Now.
  const std::optional<FileFacts::FileTime> date = FileFacts::CreationDate(item);
  if (!date) return std::nullopt;
  return double(date->time_since_epoch().count()) / 1e9;
}

// The first level of the working pickups folder, in name order: every item named like a
// pickup and created before the limit.
std::vector<fs::path> ExpiredPickups() {
  const fs::path folder = SpFolders::Pickups();
  if (!FileFacts::IsDirectory(folder)) return {};
  // With 7 days the limit lies 7 * 86400 = 604800 seconds before now. With 0 days it is now
  // itself, so every pickup with an earlier creation date expires.
  const double limit = Now() - double(AutoSavingTerms()) * 86400.0;
  std::vector<fs::path> expired;
  for (const fs::path& item : BasicFileInfo::FInfo_GetChildren(folder)) {
    if (!OrvelFolderMng::IsPickupName(item)) continue;
    const std::optional<double> created = CreationSeconds(item);
    // An item whose creation date cannot be read is kept, and so is one created exactly at the
    // limit.
    if (created && *created < limit) expired.push_back(item);
  }
  return expired;
}

// Opens the pickups folder before the question, so the user can look at the items while deciding.
// Returns false when the user does not confirm, and the caller then removes nothing.
bool AskToRemove(const std::vector<fs::path>& expired, bool toTrash) {
  OrvelViewersMng::OpenFolderItem(SpFolders::Pickups());
  QString explanation = MC::TargetItem_c();
  for (size_t i = 0; i < expired.size(); ++i) {
    // Names after the first are indented by five full-width spaces, since only the first follows
    // the label on its line.
    if (i > 0) explanation += QString(5, QChar(0x3000));
    explanation += FileFacts::DisplayName(expired[i]) + QLatin1Char('\r');
  }
  explanation += MC::Msg_PickupMng_ReserveWarn();
  return ModMessage::Msg_ConfirmDestructive(toTrash ? MC::Msg_PickupMng_TrashOld() : MC::Msg_PickupMng_DelOld(),
                                            explanation, MC::Delete(), MC::Reserve(), 2);
}

void RemoveOldPickups() {
  const std::vector<fs::path> expired = ExpiredPickups();
  if (expired.empty()) return;
  const int64_t method = OldPickupRemovingMethod();
  // Comparing with 0 rather than 1 also covers negative odd values: -1 % 2 is -1, which still
  // means the Trash, and as -1 is not above 1 the user is asked.
  const bool toTrash = method % 2 != 0;
  if (method <= 1 && !AskToRemove(expired, toTrash)) return;
  // Their own failures are logged by the file operations.
  if (toTrash) {
    OrvelFolder::CallMoveFilesToTrash(expired);
  } else {
    for (const fs::path& item : expired) OrvelFolder::CallDeleteFolder(item, false);
  }
}

}  // namespace

int64_t AutoSavingTerms() { return autoSavingTerms; }
void SetAutoSavingTerms(int64_t days) { autoSavingTerms = days; }
int64_t OldPickupRemovingMethod() { return oldPickupRemovingMethod; }
void SetOldPickupRemovingMethod(int64_t method) { oldPickupRemovingMethod = method; }
bool IsEnablePickupItemDragging() { return isEnablePickupItemDragging; }
void SetIsEnablePickupItemDragging(bool on) { isEnablePickupItemDragging = on; }

void InitOrvelPickupMng() {
  try {
    // Defaults come first, so they remain when nothing is stored or the stored version is refused.
    // Dragging has no default here and keeps its current value.
    SetAutoSavingTerms(7);
    SetOldPickupRemovingMethod(0);
    const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kDictKey);
    const QString leastVer = QStringLiteral("Info:LeastVer");
    // The stored Info:LeastVer is the lowest reader version the data accepts: the 100 written by
    // SaveOrvelPickupMng passes, while 101 or more leaves the defaults in place.
    if (d && d->HasKey(kDictKey) && d->HasKey(leastVer) && d->Value(leastVer).ToInt64() < 101) {
      SetAutoSavingTerms(d->Value(QStringLiteral("AutoSavingTerms")).ToInt64());
      SetOldPickupRemovingMethod(d->Value(QStringLiteral("OldPickupRemovingMethod")).ToInt64());
      SetIsEnablePickupItemDragging(d->Value(QStringLiteral("IsEnablePickupItemDragging")).ToBoolean());
    }
    // Must follow the reading of the settings. An exception while reading skips the removal
    // altogether, so nothing is deleted on half-read settings.
    RemoveOldPickups();
  } catch (...) {
    ErrMng::LogError(QStringLiteral("OrvelPickupMng"), ErrMng::ExceptionText(std::current_exception()));
  }
}

void SaveOrvelPickupMng() {
  auto d = Dictionary::Create();
  // InitOrvelPickupMng ignores a dictionary without this marker key.
  d->SetValue(kDictKey, true);
  d->SetValue(QStringLiteral("Info:LeastVer"), int64_t(100));
  d->SetValue(QStringLiteral("Info:Version"), int64_t(100));
  d->SetValue(QStringLiteral("AutoSavingTerms"), AutoSavingTerms());
  d->SetValue(QStringLiteral("OldPickupRemovingMethod"), OldPickupRemovingMethod());
  d->SetValue(QStringLiteral("IsEnablePickupItemDragging"), IsEnablePickupItemDragging());
  AppPref::AppPref_SetDict(kDictKey, d);
}

void SetNowSource(std::function<double()> now) { NowSource() = std::move(now); }

void SetCreationDateReader(std::function<std::optional<double>(const fs::path&)> reader) {
  DateReader() = std::move(reader);
}

}  // namespace OrvelPickupMng
