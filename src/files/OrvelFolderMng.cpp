/*
 * Chooses which kind of folder object stands for a path, and holds the process-wide settings that
 * go with it. A main-view request turns the loader type setting into a loader with matching
 * switches, then takes the same path-based choice as other requests. The settings live in
 * file-level variables reached through getters and setters. InitOrvelFolderMng fills them from a
 * preference dictionary and SaveOrvelFolderMng writes the same keys back, so a save made before
 * the init would store the starting values.
 */
#include "files/OrvelFolderMng.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolderLoader.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "files/PathIdentity.h"
#include "osbridge/TrashPlaces.h"

#include <atomic>
#include <mutex>

namespace OrvelFolderMng {
namespace {

const QString kDictKey = QStringLiteral("Class:OrvelFolder");

// Each atomic is consistent only by itself: a reader taking several settings can see some from
// before a change and some from after it.
std::atomic<int64_t> pictResourcePreviewSize{128};
std::atomic<bool> shouldCreatePICTResouce{false};
std::atomic<bool> shouldCreateResourceForkAutomaticaly{false};
std::mutex loaderTypeMutex;
// A QString cannot be read while another thread assigns it, hence the mutex where the other
// settings use atomics.
QString loaderType;  // guarded by loaderTypeMutex
std::atomic<bool> loadPreviewWithGCD{true};
std::atomic<int64_t> loadPreviewWithGCDMinSize{32768};
std::atomic<int64_t> loadPreviewWithGCDMaxThread{8};

}  // namespace

// A last name of ".trash" in any letter case is enough, wherever the folder lies. Otherwise the
// item must be the home trash or its "files" folder; a folder deeper inside is not the trash
// itself.
bool IsTrash(const std::filesystem::path& item) {
  if (QByteArray::fromStdString(item.filename().native()).toLower() == ".trash") return true;
  const std::filesystem::path home = TrashPlaces::HomeTrash();
  return PathIdentity::Same(item, home) || PathIdentity::Same(item, home / "files");
}

// The order of the tests decides when a path fits several kinds: a trash folder wins over the
// rest. The trash, computer and pick-up kinds do not receive the caller's loader, so its switches
// are dropped for them.
std::shared_ptr<OrvelFolder> NewOrvelFolder(const std::filesystem::path& item, std::shared_ptr<OrvelFolderLoader> loader) {
  if (item.empty()) return MakeFile<OrvelFolder>(OrvelFolder::Path(), std::move(loader), false);
  if (IsTrash(item)) return MakeFile<OrvelTrashFolder>();
  if (item.native() == "/Volumes") return MakeFile<OrvelComputerFolder>();
  if (PathIdentity::Same(item, OrvelDesktopFolder::DesktopPath())) return MakeFile<OrvelDesktopFolder>(loader);
  if (IsPickupName(item)) return MakeFile<OrvelPickUpFolder>(item);
  return MakeFile<OrvelFolder>(item, std::move(loader), false);
}

bool IsPickupName(const std::filesystem::path& item) {
  const std::string name = item.filename().native();
  // The length test comes first because size() - 7 is unsigned and would wrap for a shorter name,
  // making substr throw. For "trip.PickUp", 11 bytes, the last 7 from position 4 are ".PickUp",
  // which matches once lowered.
  return name.size() >= 7 && QByteArray::fromStdString(name.substr(name.size() - 7)).toLower() == ".pickup";
}

// A type that matches none of the names leaves the loader's own defaults: a flat listing without
// invisible items and dot files.
std::shared_ptr<OrvelFolder> NewOrvelFolderForMainView(const std::filesystem::path& item) {
  auto loader = std::make_shared<OrvelFolderLoader>();
  const QString type = LoaderType();
  const auto is = [&type](const char* value) { return type.compare(QLatin1String(value), Qt::CaseInsensitive) == 0; };
  if (is("recursive")) {
    loader->IsRecursive = true;
    loader->IsRidFolder = true;
    loader->IsRidNoImgFile = true;
  } else if (is("img")) {
    loader->IsRidFolder = true;
    loader->IsRidNoImgFile = true;
  } else if (is("file")) {
    loader->IsRidFolder = true;
  } else if (is("imgAndFolder")) {
    loader->IsRidNoImgFile = true;
  } else if (is("invisible")) {
    // Both switches must go off, since the loader's IsRidInvisible test drops dot names too.
    loader->IsRidDotFile = false;
    loader->IsRidInvisible = false;
  }
  return NewOrvelFolder(item, std::move(loader));
}

void InitOrvelFolderMng() {
  // Set before the checks below, so these three hold even when no usable record is found, and
  // serve as the fallbacks passed to GetValue.
  SetPICTResourcePreviewSize(128);
  SetShouldCreatePICTResouce(true);
  SetShouldCreateResourceForkAutomaticaly(true);
  const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kDictKey);
  if (!d || !d->HasKey(kDictKey) || !d->HasKey(QStringLiteral("Info:LeastVer"))) return;
  // A record asking for a reader newer than 100 is left unread: 100 passes, 101 returns here.
  if (d->Value(QStringLiteral("Info:LeastVer")).ToInt64() > 100) return;
  using DictionaryServices::GetValue;
  SetPICTResourcePreviewSize(GetValue(d, QStringLiteral("PICTResourcePreviewSize"), PICTResourcePreviewSize()).ToInt64());
  SetShouldCreatePICTResouce(GetValue(d, QStringLiteral("ShouldCreatePICTResouce"), ShouldCreatePICTResouce()).ToBoolean());
  SetShouldCreateResourceForkAutomaticaly(
      GetValue(d, QStringLiteral("ShouldCreateResourceForkAutomaticaly"), ShouldCreateResourceForkAutomaticaly()).ToBoolean());
  SetLoaderType(GetValue(d, QStringLiteral("LoaderType"), QString()).ToString());
  SetLoadPreviewWithGCD(GetValue(d, QStringLiteral("LoadPreviewWithGCD"), true).ToBoolean());
  SetLoadPreviewWithGCDMinSize(GetValue(d, QStringLiteral("LoadPreviewWithGCDMinSize"), int64_t(32)).ToInt64());
  SetLoadPreviewWithGCDMaxThread(GetValue(d, QStringLiteral("LoadPreviewWithGCDMaxThread"), int64_t(8)).ToInt64());
}

void SaveOrvelFolderMng() {
  auto d = Dictionary::Create();
  // The key doubles as a marker inside the record; InitOrvelFolderMng ignores a dictionary without
  // it.
  d->SetValue(kDictKey, true);
  d->SetValue(QStringLiteral("Info:LeastVer"), int64_t(100));
  d->SetValue(QStringLiteral("Info:Version"), int64_t(100));
  d->SetValue(QStringLiteral("PICTResourcePreviewSize"), PICTResourcePreviewSize());
  d->SetValue(QStringLiteral("ShouldCreatePICTResouce"), ShouldCreatePICTResouce());
  d->SetValue(QStringLiteral("ShouldCreateResourceForkAutomaticaly"), ShouldCreateResourceForkAutomaticaly());
  d->SetValue(QStringLiteral("LoaderType"), LoaderType());
  d->SetValue(QStringLiteral("LoadPreviewWithGCD"), LoadPreviewWithGCD());
  d->SetValue(QStringLiteral("LoadPreviewWithGCDMinSize"), LoadPreviewWithGCDMinSize());
  d->SetValue(QStringLiteral("LoadPreviewWithGCDMaxThread"), LoadPreviewWithGCDMaxThread());
  AppPref::AppPref_SetDict(kDictKey, d);
}

int64_t PICTResourcePreviewSize() { return pictResourcePreviewSize.load(); }
void SetPICTResourcePreviewSize(int64_t size) { pictResourcePreviewSize.store(size); }
bool ShouldCreatePICTResouce() { return shouldCreatePICTResouce.load(); }
void SetShouldCreatePICTResouce(bool on) { shouldCreatePICTResouce.store(on); }
bool ShouldCreateResourceForkAutomaticaly() { return shouldCreateResourceForkAutomaticaly.load(); }
void SetShouldCreateResourceForkAutomaticaly(bool on) { shouldCreateResourceForkAutomaticaly.store(on); }
QString LoaderType() {
  std::lock_guard lock(loaderTypeMutex);
  return loaderType;
}
void SetLoaderType(const QString& type) {
  std::lock_guard lock(loaderTypeMutex);
  loaderType = type;
}
bool LoadPreviewWithGCD() { return loadPreviewWithGCD.load(); }
void SetLoadPreviewWithGCD(bool on) { loadPreviewWithGCD.store(on); }
int64_t LoadPreviewWithGCDMinSize() { return loadPreviewWithGCDMinSize.load(); }
void SetLoadPreviewWithGCDMinSize(int64_t bytes) { loadPreviewWithGCDMinSize.store(bytes); }
int64_t LoadPreviewWithGCDMaxThread() { return loadPreviewWithGCDMaxThread.load(); }
void SetLoadPreviewWithGCDMaxThread(int64_t threads) { loadPreviewWithGCDMaxThread.store(threads); }

}  // namespace OrvelFolderMng
