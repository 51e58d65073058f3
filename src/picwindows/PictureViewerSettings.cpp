/*
 * Loads the picture viewer's settings from a preference dictionary into the shared atomics and
 * writes them back. Loading puts the defaults in place, then overwrites them group by group as far
 * as the stored version reaches, so an older dictionary leaves the later groups at their defaults.
 * The dictionary it finds stays in PrefDict, which links the two steps: saving updates that same
 * object, so loading has to come first.
 */
#include "picwindows/PictureViewerSettings.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"

#include <algorithm>
#include <exception>

namespace PictureViewerSettings {
namespace {

// Serves twice: as the name in the preference store and as a marker key inside the dictionary
// itself.
const QString kSettingsKey = QStringLiteral("Class:PVTPref");
const QString kSettingsSender = QStringLiteral("PictureViewerSettings");
constexpr int64_t kSettingsVersion = 102;
constexpr int64_t kSettingsCompVersion = 100;
// A stored "CompVersion" from this number on belongs to a later format.
constexpr int64_t kFirstUnreadableCompVersion = 103;

void SetDefaults() {
  ShouldEnableEdit = true;
  ShouldEnableOverWriteExifPhoto = false;
  ShouldHidePanelWhenTabCountIs1 = false;
  ShouldModifyExif = false;
  ShouldUseMultiThread = false;
  ShouldUseTab = true;
  TabSize = 0;
  MaxTabCountPerWindow = 20;
  MaxUndoCount = 3;
  DefaultWindowWidth = 720;
  DefaultWindowHeight = 580;
  ShouldUseToolbar = false;
  ShouldUseDefaultOpenAsPicture = false;
  ShouldShowGuide = false;
}

// A key of a group that the stored version admits must be there.
bool ReadBool(const Dictionary& d, const char* key) { return d.Value(QString::fromLatin1(key)).ToBoolean(); }
int64_t ReadInt(const Dictionary& d, const char* key) { return d.Value(QString::fromLatin1(key)).ToInt64(); }

// The stored values, group by group as the version admits, in the order the quit writes them.
void ReadStored(const Dictionary& d, int64_t version) {
  ShouldEnableEdit = ReadBool(d, "ShouldEnableEdit");
  ShouldEnableOverWriteExifPhoto = ReadBool(d, "ShouldEnableOverWriteExifPhoto");
  ShouldHidePanelWhenTabCountIs1 = ReadBool(d, "ShouldHidePanelWhenTabCountIs1");
  ShouldModifyExif = ReadBool(d, "ShouldModifyExif");
  ShouldUseMultiThread = ReadBool(d, "ShouldUseMultiThread");
  ShouldUseTab = ReadBool(d, "ShouldUseTab");
  TabSize = ReadInt(d, "TabSize");
  MaxTabCountPerWindow = ReadInt(d, "MaxTabCountPerWindow");
  MaxUndoCount = ReadInt(d, "MaxUndoCount");
  // Version 100 ends here, so the window size stays at the default 720 x 580; version 101 goes on
  // to read it and stops at the next check.
  if (version < 101)
    return;
  DefaultWindowWidth = ReadInt(d, "DefaultWindowWidth");
  DefaultWindowHeight = ReadInt(d, "DefaultWindowHeight");
  if (version < 102)
    return;
  ShouldUseToolbar = ReadBool(d, "ShouldUseToolbar");
  ShouldUseDefaultOpenAsPicture = ReadBool(d, "ShouldUseDefaultOpenAsPicture");
  ShouldShowGuide = ReadBool(d, "ShouldShowGuide");
}

// The keys must match those in ReadStored. A new setting needs a default, a read behind its own
// version check and a line here.
void WriteValues(Dictionary& d) {
  d.SetValue(QStringLiteral("ShouldEnableEdit"), ShouldEnableEdit.load());
  d.SetValue(QStringLiteral("ShouldEnableOverWriteExifPhoto"), ShouldEnableOverWriteExifPhoto.load());
  d.SetValue(QStringLiteral("ShouldHidePanelWhenTabCountIs1"), ShouldHidePanelWhenTabCountIs1.load());
  d.SetValue(QStringLiteral("ShouldModifyExif"), ShouldModifyExif.load());
  d.SetValue(QStringLiteral("ShouldUseMultiThread"), ShouldUseMultiThread.load());
  d.SetValue(QStringLiteral("ShouldUseTab"), ShouldUseTab.load());
  d.SetValue(QStringLiteral("TabSize"), TabSize.load());
  d.SetValue(QStringLiteral("MaxTabCountPerWindow"), MaxTabCountPerWindow.load());
  d.SetValue(QStringLiteral("MaxUndoCount"), MaxUndoCount.load());
  d.SetValue(QStringLiteral("DefaultWindowWidth"), DefaultWindowWidth.load());
  d.SetValue(QStringLiteral("DefaultWindowHeight"), DefaultWindowHeight.load());
  d.SetValue(QStringLiteral("ShouldUseToolbar"), ShouldUseToolbar.load());
  d.SetValue(QStringLiteral("ShouldUseDefaultOpenAsPicture"), ShouldUseDefaultOpenAsPicture.load());
  d.SetValue(QStringLiteral("ShouldShowGuide"), ShouldShowGuide.load());
}

}  // namespace

void InitPictureViewerSettings() {
  try {
    // The defaults first, so that a dictionary that fails before any value is read leaves them.
    SetDefaults();
    // Cleared before the lookup, so a lookup that throws leaves no earlier dictionary for the save
    // to write into.
    PrefDict = nullptr;
    const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kSettingsKey);
    int64_t version = 0;
    bool compatible = false;
    if (d && d->HasKey(kSettingsKey)) {
      // Kept before the compatibility check, so the save writes into this dictionary even when its
      // values were not read.
      PrefDict = d;
      if (d->HasKey(QStringLiteral("Version")))
        version = d->Value(QStringLiteral("Version")).ToInt64();
      // A dictionary without "CompVersion" counts as incompatible; 102 passes and 103 does not.
      compatible = d->HasKey(QStringLiteral("CompVersion")) &&
                   d->Value(QStringLiteral("CompVersion")).ToInt64() < kFirstUnreadableCompVersion;
    }
    // A missing "Version" leaves 0 here, so the defaults stand.
    if (compatible && version >= 100)
      ReadStored(*d, version);
    LogMng::AddToLog(kSettingsSender, QStringLiteral("PVTの初期設定読み込みが完了しました"));
  } catch (const std::exception& e) {
    ErrMng::LogError(kSettingsSender, QStringLiteral("PVTの初期設定読み込みに失敗しました: ") + ErrMng::ExceptionText(e));
  }
}

void SavePictureViewerSettings() {
  std::shared_ptr<Dictionary> d = PrefDict;
  if (d && d->HasKey(QStringLiteral("Version"))) {
    const double stored = d->Value(QStringLiteral("Version")).ToDouble();
    // The version never goes down: 100 becomes 102, matching the groups written below, while 105
    // stays 105. "CompVersion" is left as it was.
    d->SetValue(QStringLiteral("Version"), std::max(double(kSettingsVersion), stored));
  } else {
    d = Dictionary::Create();
    // The marker InitPictureViewerSettings looks for; without it the next load would ignore the
    // dictionary.
    d->SetValue(kSettingsKey, true);
    d->SetValue(QStringLiteral("Version"), kSettingsVersion);
    d->SetValue(QStringLiteral("CompVersion"), kSettingsCompVersion);
  }
  WriteValues(*d);
  AppPref::AppPref_SetDict(kSettingsKey, d);
}

}  // namespace PictureViewerSettings
