/*
 * Loads the folder browser's settings at start-up and writes them back at quit, as three separate
 * entries in the preference store: the settings record, the archives of the open windows and the
 * default window state. InitFolderViewerMng puts the start-up values in place, reads a compatible
 * record over them and only then reopens windows, so that these open with the loaded settings.
 * SaveFolderViewerMng gathers the same data under the viewer list's lock. TerminateFolderViewerMng
 * saves nothing and empties the list, so a save has to come before it.
 */
#include "browser/FolderViewerMngSettings.h"
#include "browser/FolderViewerMngToolBar.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "fileops/SafeFileOps.h"
#include "files/OrvelFolder.h"
#include "files/SpFolders.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Serves twice: as the key of the record in the store and, inside the record, as the mark that
// IsTaken looks for.
const QString kRecordKey = QStringLiteral("Class:FolderViewerMng");
// Compared with the stored Version at start-up: a stored 101 is below 102 and gets the toolbar
// folder emptied, a stored 102 does not. Raising the number therefore empties the folder at each
// start until a save has written the new one.
constexpr int64_t kVersion = 102;
// Has to stay below the 101 that IsTaken tests against, or this code would refuse the record it
// wrote itself and start from the ResetSettings values.
constexpr int64_t kCompVer = 100;

std::vector<std::function<void()>> g_releaseHooks;
FolderViewerMng::SaveStepHook g_saveStepHook;

QString SavedViewersKey() { return FolderViewerMng::ViewerMng_PrefDirKey() + QStringLiteral("SavedViewers"); }
QString DefaultStatesKey() {
  return FolderViewerMng::ViewerMng_PrefDirKey() + QStringLiteral("DefaultViewerStates");
}

// Has to run before ReadSettings, which takes the values set here as its fallbacks.
void ResetSettings() {
  using namespace FolderViewerMng;
  ShouldSaveViewerStates = true;
  ShouldUseSpringFolder = true;
  ShouldSkipViewNonImgThumb = false;
  ShouldUseSingleViewOnOpen = false;
  ShouldLoadPreviewFolder = true;
  ShouldLoadPDF = true;
  ShouldCreatePreviewResource = false;
  ShouldLoadPreviewFromDataFork = true;
  OpeningAnimationType = 0;
  PreviewLimitFileSizeByte = 0;
  SetDefaultViewerStates(nullptr);
}

// Whether the record is one this version can read: marked as the module's and made for a
// compatible reader.
bool IsTaken(const std::shared_ptr<Dictionary>& record) {
  // Only the presence of the mark counts, not its value; a record without CompVer is refused as
  // well.
  if (!record || !record->HasKey(kRecordKey) || !record->HasKey(QStringLiteral("CompVer")))
    return false;
  try {
    return record->Value(QStringLiteral("CompVer")).ToInt64() < 101;
  } catch (const std::exception&) {
    return false;  // a value that is no number
  }
}

// The current value goes in as the fallback, so a key the record lacks leaves the setting as it
// was.
bool ReadBool(const std::shared_ptr<Dictionary>& record, const char* key, bool current) {
  return DictionaryServices::GetValue(record, QString::fromLatin1(key), current).ToBoolean();
}

void ReadSettings(const std::shared_ptr<Dictionary>& record) {
  using namespace FolderViewerMng;
  ShouldCreatePreviewResource = ReadBool(record, "ShouldCreatePreviewResource", ShouldCreatePreviewResource);
  ShouldLoadPDF = ReadBool(record, "ShouldLoadPDF", ShouldLoadPDF);
  ShouldLoadPreviewFromDataFork = ReadBool(record, "ShouldLoadPreviewFromDataFork", ShouldLoadPreviewFromDataFork);
  ShouldSaveViewerStates = ReadBool(record, "ShouldSaveViewerStates", ShouldSaveViewerStates);
  ShouldUseSingleViewOnOpen = ReadBool(record, "ShouldUseSingleViewOnOpen", ShouldUseSingleViewOnOpen);
  ShouldUseSpringFolder = ReadBool(record, "ShouldUseSpringFolder", ShouldUseSpringFolder);
  ShouldSkipViewNonImgThumb = ReadBool(record, "ShouldSkipViewNonImgThumb", ShouldSkipViewNonImgThumb);
  PreviewLimitFileSizeByte =
      DictionaryServices::GetValue(record, QStringLiteral("PreviewLimitFileSizeByte"), PreviewLimitFileSizeByte)
          .ToInt64();
  ShouldLoadPreviewFolder = ReadBool(record, "ShouldLoadPreviewFolder", ShouldLoadPreviewFolder);

  // Only an absolute path means anything here; SetHomeFolder keeps only an existing folder.
  const QByteArray home = DictionaryServices::GetValue(record, QStringLiteral("HomeFolder"), QByteArray()).ToText();
  if (home.startsWith('/'))
    SetHomeFolder(fs::path(home.toStdString()));
}

// Removes the toolbar folder's entries one by one, the last first: a link or alias goes and its
// target stays; a real sub-folder only when empty. Nothing is followed or recursed into.
void EmptyToolBarFolder() {
  const std::shared_ptr<OrvelFolder> toolBar = SpFolders::ToolBar();
  const fs::path folder = toolBar ? toolBar->TrueFolderItem() : fs::path();
  if (folder.empty())
    return;
  // The paths are collected before anything is removed, because a directory iterator does not
  // promise what it shows once the folder changes under it.
  std::vector<fs::path> entries;
  std::error_code error;
  // A folder that cannot be opened sets the error and gives no entries; an error midway ends the
  // listing, and the entries found until then are still removed.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  // Directory order is unspecified, so the names are sorted by their bytes: "1", "2" and "10" sort
  // as "1", "10", "2" and are removed as "2", "10", "1".
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  // A failed removal is logged with its error number and the loop goes on to the next entry.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (const int failure = SafeFileOps::RemoveItem(*it))
      ErrMng::LogError(QStringLiteral("ViewerMng"), QStringLiteral("fail to remove toolbar item: %1 (errno %2)")
                                                          .arg(QFile::decodeName(it->native().c_str()))
                                                          .arg(failure));
}

// Takes one archive text as SaveFolderViewerMng stored it. One that is no text makes no window and
// is only logged, so one bad entry does not keep the others from opening.
void RestoreSavedViewer(const Variant& saved) {
  bool restored = false;
  if (saved.IsText()) {
    // The viewer is made first, so that a damaged archive closes a window it made.
    const std::shared_ptr<ViewerInterface> viewer = ViewerInterface::Create();
    try {
      restored = viewer->SetArchiveViewer(DictionaryServices::Dictionary_InitDictWithArchive(saved.ToText()));
    } catch (const std::exception&) {
      // a damaged archive: logged below like any other failure
    }
    // Reached both after a throw and after SetArchiveViewer returned false.
    if (!restored)
      viewer->Close();
  }
  if (!restored)
    ErrMng::LogError(QStringLiteral("ViewerMng(Folder)"), QStringLiteral("保存された一覧ビューアの復元に失敗しました"));
}

// Called inside the save's try block, so that a throwing hook takes the same path as a failing
// store write.
void SaveStep(int step) {
  if (g_saveStepHook)
    g_saveStepHook(step);
}

// The key texts have to match those in ReadSettings: a key renamed on one side only would silently
// bring back the start-up value.
std::shared_ptr<Dictionary> SettingsRecord() {
  using namespace FolderViewerMng;
  const std::shared_ptr<Dictionary> record = Dictionary::Create();
  record->SetValue(kRecordKey, true);
  record->SetValue(QStringLiteral("Version"), kVersion);
  record->SetValue(QStringLiteral("CompVer"), kCompVer);
  record->SetValue(QStringLiteral("ShouldCreatePreviewResource"), ShouldCreatePreviewResource);
  record->SetValue(QStringLiteral("ShouldLoadPDF"), ShouldLoadPDF);
  record->SetValue(QStringLiteral("ShouldLoadPreviewFromDataFork"), ShouldLoadPreviewFromDataFork);
  record->SetValue(QStringLiteral("ShouldSaveViewerStates"), ShouldSaveViewerStates);
  record->SetValue(QStringLiteral("OpeningAnimationType"), OpeningAnimationType);
  record->SetValue(QStringLiteral("ShouldUseSpringFolder"), ShouldUseSpringFolder);
  record->SetValue(QStringLiteral("ShouldSkipViewNonImgThumb"), ShouldSkipViewNonImgThumb.load());
  record->SetValue(QStringLiteral("ShouldUseSingleViewOnOpen"), ShouldUseSingleViewOnOpen);
  record->SetValue(QStringLiteral("PreviewLimitFileSizeByte"), PreviewLimitFileSizeByte);
  record->SetValue(QStringLiteral("ShouldLoadPreviewFolder"), ShouldLoadPreviewFolder.load());
  // Without a home folder the key is left out; ReadSettings then gets an empty text, which does
  // not start with '/', and sets no home. The path is stored as its native bytes and rebuilt from
  // them, with no change of encoding between.
  const fs::path home = ViewerMng_HomeFolder();
  if (!home.empty())
    record->SetValue(QStringLiteral("HomeFolder"), QByteArray::fromStdString(home.native()));
  return record;
}

}  // namespace

void FolderViewerMng::InitFolderViewerMng() {
  const std::shared_ptr<Dictionary> record = AppPref::AppPref_GetDict(kRecordKey);
  // Runs whether or not the record is usable: a refused record leaves exactly these values.
  ResetSettings();
  QString version;
  if (IsTaken(record)) {
    if (record->HasKey(QStringLiteral("Version"))) {
      version = record->Value(QStringLiteral("Version")).ToString();
    } else {
      // Read as the oldest version: the settings still count, the toolbar is reset.
      ErrMng::LogError(QStringLiteral("ViewerMng"), QStringLiteral("no Version in the stored settings"));
    }
    ReadSettings(record);
  }
  // Has to come before the first window opens, because a window's toolbar makes the shared store
  // on this folder when it opens.
  if (Numbers::Val(version) < kVersion)
    EmptyToolBarFolder();

  const std::shared_ptr<Dictionary> defaults = AppPref::AppPref_GetDict(DefaultStatesKey());
  SetDefaultViewerStates(defaults);
  // A missing or empty state is kept as DefaultViewerStates but not applied to ViewerWindowStatus,
  // which then stays as it is.
  if (defaults && defaults->Count() > 0) {
    ViewerWindowStatus::SetDefaults(defaults);
    LogMng::AddToLog(QStringLiteral("ViewerMng"), QStringLiteral("標準のビューア状態を読み込みました"));
  }

  const std::shared_ptr<Dictionary> saved = AppPref::AppPref_GetDict(SavedViewersKey());
  if (!saved || saved->Count() == 0) {
    if (OpenHomeWhenNoneSaved) OpenNewFolderViewer(ViewerMng_HomeFolder());
    return;
  }
  std::vector<Variant> windows;  // the store's live dictionary is not walked while windows open
  for (int64_t i = 0; i < saved->Count(); ++i)
    windows.push_back(saved->ValueAt(i));
  for (const Variant& window : windows)
    RestoreSavedViewer(window);
}

void FolderViewerMng::SaveFolderViewerMng() {
  // Every quit comes here (the menu, a signal, the display's loss, the last window closed);
  // the store itself lives on in the windows' toolbars until the process ends.
  SaveToolBarOrder();
  // The outcome is carried out of the locked block in these two variables, so that the alert below
  // can be shown without the lock.
  bool failed = false;
  QString reason;
  {
    // Held over the whole walk, so that the count and the indexes below speak of the same list.
    ViewerListLock lock;
    try {
      SaveStep(0);
      AppPref::AppPref_SetDict(kRecordKey, SettingsRecord());
      // With the setting off, the windows entry in the store is neither rewritten nor cleared.
      if (ShouldSaveViewerStates) {
        SaveStep(1);
        const std::shared_ptr<Dictionary> windows = Dictionary::Create();
        for (int64_t i = 0; i < ViewerMng_CountViewer(); ++i) {
          const std::shared_ptr<ViewerInterface> viewer = ViewerMng_GetViewerAtIndex(i);
          const std::shared_ptr<Dictionary> state = viewer ? viewer->GetArchiveViewer(true) : nullptr;
          // A viewer without a state leaves a gap in the keys: of three viewers with the second
          // one lacking, keys 0 and 2 are written. The start-up walks the entry with ValueAt up to
          // Count() and does not look for these keys.
          if (state)
            windows->SetValue(i, DictionaryServices::Dictionary_Description(state));
        }
        AppPref::AppPref_SetDict(SavedViewersKey(), windows);
        LogMng::AddToLog(QStringLiteral("ViewerMng"), QStringLiteral("ビューア状態を保存しました"));
      }
      SaveStep(2);
      AppPref::AppPref_SetDict(DefaultStatesKey(), DefaultViewerStates());
    } catch (...) {
      failed = true;
      reason = ErrMng::ExceptionText(std::current_exception());
    }
  }
  // The alert waits for the user: not while other threads may wait for the list.
  if (failed)
    ErrMng::Error(QStringLiteral("ViewerMng_ERROR@Terminate: ") + reason);
}

// Locals are destroyed in reverse order, so the declaration order matters: taken stands before the
// lock and lets go of the viewers after it is released, also when a hook throws.
void FolderViewerMng::TerminateFolderViewerMng() {
  std::vector<std::shared_ptr<ViewerInterface>> taken;  // released after the lock
  ViewerListLock lock;
  taken = ViewerMng_TakeAllViewers();
  SetDefaultViewerStates(nullptr);
  std::vector<std::function<void()>> hooks;
  // The list is emptied before the hooks run, so each runs once; a hook that adds another puts it
  // in the fresh list for the next call and does not disturb the loop.
  hooks.swap(g_releaseHooks);
  for (const std::function<void()>& hook : hooks)
    hook();
}

// An empty function is dropped here, since calling it at the quit would throw.
void FolderViewerMng::AddReleaseHook(std::function<void()> hook) {
  if (hook)
    g_releaseHooks.push_back(std::move(hook));
}

void FolderViewerMng::SetSaveStepHook(SaveStepHook hook) { g_saveStepHook = std::move(hook); }
