#include "search/HistorySearch.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/PrefMng.h"
#include "core/StringUtil.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MacSysInfoMng.h"

#include <QFile>

#include <memory>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace HistorySearch {
namespace {

const QString kDocumentKey = QStringLiteral("ViewerHistory");
const QString kClassKey = QStringLiteral("Class:HistorySearch");
constexpr int64_t kVersion = 102;
// The dialog lists at most this many entries; older ones are dropped when it opens.
constexpr size_t kSelectorLimit = 1001;

struct Entry {
  QString name;
  fs::path path;
  // Kept beside the texts so that a search makes no key.
  QString nameKey;
  QString pathKey;
  // The lexically normal absolute path: what makes two recordings one entry.
  fs::path identity;
};

struct State {
  std::vector<Entry> entries;
  bool initted = false;
  std::unique_ptr<PrefMng> pm;
  SelectorRunner runner;
};

State& S() {
  static State state;
  return state;
}

fs::path Identity(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path normal = absolute.lexically_normal();
  // "/a/b/" and "/a/b" name one folder.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

Entry MakeEntry(QString name, fs::path path) {
  Entry entry;
  entry.nameKey = StringUtil::MatchKey(name);
  entry.pathKey = StringUtil::MatchKey(QFile::decodeName(QByteArray::fromStdString(path.native())));
  entry.identity = Identity(path);
  entry.name = std::move(name);
  entry.path = std::move(path);
  return entry;
}

// Form D, or the text itself when that yields nothing.
QString Normalize(const QString& text) {
  const QString normal = StringUtil::GetNormalizedString(text);
  return normal.isEmpty() ? text : normal;
}

QByteArray TextAt(const std::shared_ptr<Dictionary>& list, int64_t i) {
  const Variant value = list->Value(Variant(i));
  if (!value.IsText()) throw TypeMismatchException(QStringLiteral("HistorySearch: entry %1 is not a text").arg(i));
  return value.ToText();
}

std::shared_ptr<Dictionary> ListOf(const std::shared_ptr<Dictionary>& root, const QString& key) {
  std::shared_ptr<Dictionary> list = root->Value(Variant(key)).ToDictionary();
  if (!list) throw TypeMismatchException(QStringLiteral("HistorySearch: %1 is not a dictionary").arg(key));
  return list;
}

void Load(State& s) {
  // The history once lived in the application preferences; that copy is dropped, not read.
  const std::shared_ptr<Dictionary> old = AppPref::AppPref_GetDict(kClassKey);
  if (old && old->HasKey(Variant(kClassKey))) AppPref::AppPref_SetDict(kClassKey, nullptr);
  // Set before anything is read, so that a load that fails is not tried again in this run.
  s.initted = true;

  const fs::path folder = SpFolders::AppPrefFolder();
  if (folder.empty()) throw NilObjectException(QStringLiteral("HistorySearch: no preference folder"));
  s.pm = std::make_unique<PrefMng>();
  s.pm->InitWithFolderItem(folder / "ViewerHistory.pref");

  const std::shared_ptr<Dictionary> root = s.pm->GetPref(kDocumentKey).ToDictionary();
  if (!root || root->Count() == 0 || !root->HasKey(Variant(kClassKey))) return;
  // Data of a newer format is left for that program; the next save replaces it.
  if (DictionaryServices::GetValue(root, Variant(QStringLiteral("CompVer")), Variant(int64_t(100))).ToInt64() > kVersion)
    return;
  const int64_t version =
      DictionaryServices::GetValue(root, Variant(QStringLiteral("Version")), Variant(int64_t(100))).ToInt64();
  // Older versions stored paths in a form this system cannot look up: their entries are dropped.
  const bool converting = version < kVersion;
  if (converting)
    LogMng::AddToLog(QStringLiteral("HistorySearch.InitHistorySearch"),
                     QStringLiteral("Need to convert the contents : PrefVer=") + QString::number(version));

  const std::shared_ptr<Dictionary> names = ListOf(root, QStringLiteral("NameList"));
  const std::shared_ptr<Dictionary> paths = ListOf(root, QStringLiteral("PathList"));
  const int64_t count = names->Count();
  for (int64_t i = 0; i < count; ++i) {
    const QString name = QString::fromUtf8(TextAt(names, i));
    QByteArray path = TextAt(paths, i);
    if (converting) path.clear();
    if (name.isEmpty() || path.isEmpty()) continue;
    s.entries.push_back(MakeEntry(Normalize(name), fs::path(path.toStdString())));
  }
}

State& Loaded() {
  State& s = S();
  if (s.initted) return s;
  try {
    Load(s);
  } catch (...) {
    // What was read so far stays; the rest of the stored history is lost for this run.
    s.initted = true;
    ErrMng::LogError(QStringLiteral("HistorySearch"), QStringLiteral("保存されていた履歴情報の読み込みに失敗しました"));
  }
  return s;
}

bool IsTrashEntry(const fs::path& folder) {
  const QString name = QFile::decodeName(QByteArray::fromStdString(folder.filename().native())).toCaseFolded();
  return name == QLatin1String("trash") || OrvelFolderMng::IsTrash(folder);
}

// The existence test of a search result: the folder is not known to be gone (one on a share
// that has not answered yet stays listed).
bool ExistsNow(const fs::path& path) { return !FileFacts::IsMissing(path); }

}  // namespace

void InitHistorySearch() { Loaded(); }

void SaveHistorySearch() {
  State& s = S();
  if (!s.pm) return;
  auto names = Dictionary::Create();
  auto paths = Dictionary::Create();
  for (size_t i = 0; i < s.entries.size(); ++i) {
    names->SetValue(Variant(int64_t(i)), Variant(s.entries[i].name));
    paths->SetValue(Variant(int64_t(i)), Variant(QByteArray::fromStdString(s.entries[i].path.native())));
  }
  auto root = Dictionary::Create();
  root->SetValue(Variant(kClassKey), Variant(true));
  root->SetValue(Variant(QStringLiteral("Version")), Variant(kVersion));
  root->SetValue(Variant(QStringLiteral("CompVer")), Variant(kVersion));
  root->SetValue(Variant(QStringLiteral("NameList")), Variant(names));
  root->SetValue(Variant(QStringLiteral("PathList")), Variant(paths));
  s.pm->SetPref(kDocumentKey, Variant(root));
  s.pm->SavePref();
}

void Add(const fs::path& folder) {
  State& s = Loaded();
  if (folder.empty()) throw NilObjectException(QStringLiteral("HistorySearch.Add: no folder"));
  Entry entry = IsTrashEntry(folder)
                    ? MakeEntry(MC::Trash(), folder)
                    : MakeEntry(StringUtil::GetNormalizedString(FileFacts::DisplayName(folder)), folder);
  for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
    if (it->identity == entry.identity) {
      s.entries.erase(it);
      break;
    }
  }
  s.entries.insert(s.entries.begin(), std::move(entry));
}

std::vector<fs::path> Search(const QString& query, const QString& mode) {
  const State& s = Loaded();
  std::vector<fs::path> result;
  if (query.isEmpty()) return result;
  const QString m = mode.toCaseFolded();
  const bool byName = m == QLatin1String("auto") || m == QLatin1String("name");
  const bool byPath = m == QLatin1String("path");
  if (!byName && !byPath) return result;
  const QString q = StringUtil::MatchKey(query);
  const auto pass = [&](QString Entry::*key) {
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it)
      if (((*it).*key).contains(q) && ExistsNow(it->path)) result.push_back(it->path);
  };
  if (byName) pass(&Entry::nameKey);
  if (byPath || (m == QLatin1String("auto") && result.empty())) pass(&Entry::pathKey);
  return result;
}

int64_t Count() { return static_cast<int64_t>(Loaded().entries.size()); }

fs::path GetPathAtIndex(int64_t i) {
  const State& s = Loaded();
  if (i < 0 || i >= static_cast<int64_t>(s.entries.size())) return {};
  return s.entries[static_cast<size_t>(i)].path;
}

ServiceScope SetSelectorRunner(SelectorRunner runner) {
  SelectorRunner previous = std::exchange(S().runner, std::move(runner));
  return ServiceScope([previous = std::move(previous)] { S().runner = previous; });
}

fs::path OpenSelector(QWidget* parent, const fs::path& base) {
  State& s = Loaded();
  if (s.entries.size() > kSelectorLimit) s.entries.erase(s.entries.begin() + kSelectorLimit, s.entries.end());
  if (!s.runner) return {};
  if (parent && MacSysInfoMng::MacSys_IsRunningOnMacOSX()) return s.runner(SelectorForm::Sheet, parent, base);
  return s.runner(SelectorForm::Window, nullptr, fs::path());
}

void ResetForTest() {
  State& s = S();
  s.entries.clear();
  s.initted = false;
  s.pm.reset();
}

}  // namespace HistorySearch
