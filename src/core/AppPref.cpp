/*
 * Keeps one process-wide preference store behind free functions. InitAppPref comes first: before
 * it, reads come back empty and writes are dropped, while SaveAppPref throws. Changes then stay in
 * memory until SaveAppPref stamps the running version and writes the store.
 */
#include "core/AppPref.h"

#include "core/AppVersion.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/PrefMng.h"
#include "core/SettingsPlaces.h"

namespace AppPref {
namespace {

const QString kLastOpenVer = QStringLiteral("AppPref:LastOpenVer");

// AppPref.PM: absent until InitAppPref has found the file's location.
std::unique_ptr<PrefMng> g_pm;

}  // namespace

void InitAppPref() {
  const std::filesystem::path file = SettingsPlaces::AppPrefFile();
  // Loaded through a local pointer, so an exception on the way leaves the previous store in place.
  auto pm = std::make_unique<PrefMng>();
  pm->InitWithFolderItem(file);
  g_pm = std::move(pm);
}

void SaveAppPref() {
  if (!g_pm) throw NilObjectException(QStringLiteral("AppPref.PM"));
  // Set before SavePref so that the version goes out in the same write.
  AppPref_SetPref(kLastOpenVer, QString::number(AppVersion::VersionNum()));
  g_pm->SavePref();
}

void DiscardAppPref() { g_pm.reset(); }

QString AppPref_GetPref(const QString& key) {
  if (!g_pm) return {};
  const Variant value = g_pm->GetPref(key);
  if (value.IsNil()) return {};
  if (!value.IsText()) return QStringLiteral("NOT String data");
  return value.ToString();
}

void AppPref_SetPref(const QString& key, const QString& value) {
  if (g_pm) g_pm->SetPref(key, Variant(value));
}

std::shared_ptr<Dictionary> AppPref_GetDict(const QString& key) {
  if (!g_pm) return nullptr;
  return g_pm->GetPref(key).ToDictionary();
}

void AppPref_SetDict(const QString& key, const std::shared_ptr<Dictionary>& d) {
  // No dictionary is stored as nil, which the store keeps as its empty placeholder.
  if (g_pm) g_pm->SetPref(key, d ? Variant(d) : Variant());
}

// The version is kept as text: "512" is parsed back to 512.
int64_t LastOpenVer() { return Numbers::ToInt64(Numbers::Val(AppPref_GetPref(kLastOpenVer))); }

}  // namespace AppPref
