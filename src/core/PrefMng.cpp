#include "core/PrefMng.h"

#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/PrefMng_OutLink.h"
#include "core/TextFileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using PrefMng_OutLink::PrefMng_Error;
using PrefMng_OutLink::PrefMng_Log;

namespace {

// Runs fn; a failure is reported under label and gives fallback.
template <typename T, typename Fn>
T Reported(const char* label, T fallback, Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    PrefMng_Error(QLatin1String(label) + QStringLiteral(": ") + ErrMng::ExceptionText(std::current_exception()), false);
    return fallback;
  }
}

template <typename Fn>
void Reported(const char* label, Fn&& fn) {
  Reported(label, 0, [&fn] {
    fn();
    return 0;
  });
}

// Whether the folder refuses to be written (a read-only volume, no permission); a full disk
// or any other failure is not such a refusal.
bool FolderRefusesWrites(const std::filesystem::path& folder) {
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  return errno == EROFS || errno == EACCES || errno == EPERM;
}

bool Matches(const QString& key, const QString& prefix) { return key.startsWith(prefix, Qt::CaseInsensitive); }

QString KeyAt(const Dictionary& dict, int64_t index) {
  return index >= 0 && index < dict.Count() ? dict.Key(index).ToString() : QString();
}

}  // namespace

const std::shared_ptr<Dictionary>& PrefMng::Dict() const {
  if (!ColPref) throw NilObjectException(QStringLiteral("PrefMng has no dictionary"));
  return ColPref;
}

QString PrefMng::FileName() const { return TextFileIO::DisplayName(PrefF); }

Variant PrefMng::GetPref(const QString& key) {
  return Reported("PrefMng:GetPref", Variant(), [&] { return Dict()->Lookup(Variant(key), Variant()); });
}

bool PrefMng::InitWithFolderItem(const std::filesystem::path& file) {
  try {
    if (file.empty()) {
      PrefMng_Log(QStringLiteral("ディレクトリが存在しません。初期化を中止します。"));
      return true;
    }
    PrefF = file;
    ColPref = Dictionary::Create();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      PrefMng_Log(FileName() + QStringLiteral("は存在しません。最初の保存で作成します。"));
      // The settings of this run could not be kept: the user hears of it now, not at the quit.
      if (const std::filesystem::path folder = file.parent_path(); FolderRefusesWrites(folder))
        PrefMng_OutLink::PrefMng_FolderNotWritable(folder);
      return false;
    }
    PrLoadPref();
    PrefMng_Log(FileName() + QStringLiteral("を展開します。"));
  } catch (...) {
    PrefMng_Error(QStringLiteral("PrefMng:InitWithFolderItem: ") + ErrMng::ExceptionText(std::current_exception()),
                  true);
  }
  return false;
}

int64_t PrefMng::GetItemCount(const QString& prefix) {
  return Reported("PrefMng:GetItemCount", int64_t{0}, [&] {
    const int64_t all = PrGetAllItemCount();
    if (prefix.isEmpty()) return all;
    int64_t count = 0;
    for (int64_t i = 0; i < all; ++i)
      if (Matches(PrGetKeyWordAtIndex(i), prefix)) ++count;
    return count;
  });
}

int64_t PrefMng::GetPrefCount(const QString& prefix) {
  const Dictionary& dict = *Dict();
  const qsizetype wanted = PrCutLastCoron(prefix).count(QLatin1Char(':')) + 2;
  int64_t count = 0;
  for (int64_t i = 0; i < dict.Count(); ++i) {
    const QString key = dict.Key(i).ToString();
    if (Matches(key, prefix) && key.count(QLatin1Char(':')) + 1 == wanted) ++count;
  }
  return count;
}

QString PrefMng::GetItemAtIndex(const QString& prefix, int64_t index) {
  return Reported("PrefMng:GetItemAtIndex", QString(), [&] {
    const Dictionary& dict = *Dict();
    if (prefix.isEmpty())
      return index >= 0 && index < dict.Count() ? dict.ValueAt(index).ToString() : QString();
    int64_t seen = 0;
    for (int64_t i = 0; i < dict.Count(); ++i) {
      if (!Matches(dict.Key(i).ToString(), prefix)) continue;
      if (seen++ == index) return dict.ValueAt(i).ToString();
    }
    return QString();
  });
}

void PrefMng::DelItem(const QString& prefix) {
  Reported("PrefMng:DelItem", [&] {
    int64_t i = 0;
    while (i < PrGetAllItemCount()) {
      const int64_t before = PrGetAllItemCount();
      if (Matches(PrGetKeyWordAtIndex(i), prefix)) PrRemoveItemAtIndex(i);
      // Look at the same index again after a removal; move on when nothing went.
      if (PrGetAllItemCount() == before) ++i;
    }
  });
}

QString PrefMng::Ex_GetKeyWordAtIndex(int64_t index) {
  return Reported("PrefMng:GetKeyAtIndex", QString(), [&] { return KeyAt(*Dict(), index); });
}

void PrefMng::SetPref(const QString& key, const Variant& value) {
  Reported("PrefMng:SetPref", [&] {
    if (key.isEmpty()) return;
    Dict()->SetValue(Variant(key), value.IsNil() ? Variant(" ") : value);
  });
}

void PrefMng::SavePref() { SavePref(true); }

void PrefMng::SavePref(bool /*flag*/) {
  try {
    QString whyNot;
    if (PrefF.empty() ||
        !TextFileIO::WriteAtomic(PrefF, DictionaryServices::Dictionary_Description(Dict()), &whyNot)) {
      // The old file stays as it was.
      PrefMng_Error(QStringLiteral("PrefMng:SavePref: cannot write ") + FileName() + QStringLiteral(": ") +
                        (PrefF.empty() ? QStringLiteral("no file") : whyNot),
                    false);
      // A folder that refuses writes loses every setting of the run: the user is told.
      if (const std::filesystem::path folder = PrefF.parent_path(); !PrefF.empty() && FolderRefusesWrites(folder))
        PrefMng_OutLink::PrefMng_FolderNotWritable(folder);
      return;
    }
    PrefMng_Log(FileName() + QStringLiteral("を保存しました。"));
  } catch (const std::exception& e) {
    PrefMng_Error(QStringLiteral(" PrefMng:SavePref\r") + Exceptions::Message(e), true);
  } catch (...) {
    // Not a std::exception: no message to add.
    PrefMng_Error(QStringLiteral(" PrefMng:SavePref\r"), true);
  }
}

void PrefMng::PrLoadPref() {
  try {
    const std::optional<QByteArray> bytes = TextFileIO::ReadAll(PrefF);
    if (!bytes) return;
    std::shared_ptr<Dictionary> loaded;
    try {
      // Every save writes at least the dictionary's own record: an empty file was emptied.
      if (!bytes->isEmpty()) loaded = DictionaryServices::Dictionary_InitDictWithArchive(*bytes);
    } catch (...) {
      loaded = nullptr;  // a damaged body is one more file that is no preference file
    }
    if (!loaded) {
      // Damaged, or not a preference file: keep a copy before the next save replaces the file
      // and go on with the empty dictionary, which saves normally. The user hears of it once
      // the start-up is done.
      PrefMng_Error(QStringLiteral("PrefMng:LoadPref: ") + DamagedFile::SetAside(PrefF), false);
      return;
    }
    ColPref = loaded;
  } catch (...) {
    PrefMng_Error(QStringLiteral("PrefMng:LoadPref: ") + ErrMng::ExceptionText(std::current_exception()), true);
  }
}

int64_t PrefMng::PrGetAllItemCount() {
  return Reported("PrefMng:PrGetAllItemCount", int64_t{0}, [&] { return Dict()->Count(); });
}

QString PrefMng::PrGetKeyWordAtIndex(int64_t index) {
  return Reported("PrefMng:PrGetKeyWordAtIndex", QString(), [&] { return KeyAt(*Dict(), index); });
}

QString PrefMng::PrCutLastCoron(const QString& text) {
  return text.endsWith(QLatin1Char(':')) ? text.chopped(1) : text;
}

void PrefMng::PrRemoveItemAtIndex(int64_t index) {
  Reported("PrefMng:PrRemoveItemAtIndex", [&] { Dict()->Remove(Dict()->Key(index)); });
}
