/*
 * Keeps one dictionary in memory for the whole run and moves it between the library file and its
 * callers. InitRenamerMng must come first: it reads the file, or starts a new dictionary, and
 * stamps the header keys. ScriptLibrary and the last-script functions then work on that dictionary
 * directly, so edits need no separate commit. SaveRenamerMng turns it back into bytes and compares
 * them with those last read or written to decide whether to write.
 */
#include "renamer/RenamerMng.h"

#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/SpFolders.h"

#include <exception>
#include <utility>

namespace fs = std::filesystem;

namespace RenamerMng {
namespace {

// Labels the log entries. kOwner has the same text but is stored in the file under "ClassName" and
// checked on reading, so changing it affects existing files.
const QString kSender = QStringLiteral("RenamerMng");
const QString kClassName = QStringLiteral("ClassName");
const QString kVersion = QStringLiteral("Version");
const QString kCompVer = QStringLiteral("CompVer");
const QString kScriptLibrary = QStringLiteral("ScriptLibrary");
const QString kLastScript = QStringLiteral("LastScript");
const QString kOwner = QStringLiteral("RenamerMng");
constexpr int kFormatVersion = 100;

struct State {
  std::shared_ptr<Dictionary> PrefDict;  // null until InitRenamerMng
  QByteArray DictString;                 // the file's bytes as last read or written
};

State& S() {
  static State state;
  return state;
}

// The samples a new library starts with, in the order the pop-up offers them.
const std::vector<std::pair<QString, QString>>& Samples() {
  static const std::vector<std::pair<QString, QString>> samples{
      {QStringLiteral("拡張子を小文字にする"), QStringLiteral("[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]")},
      {QStringLiteral("すべてを小文字にする"), QStringLiteral("[ファイル名][を小文字にする]")},
      {QStringLiteral("大文字で始める"), QStringLiteral("[ファイル名][の左:1文字][を大文字にする]")},
      {QStringLiteral("作成日を頭に加える"), QStringLiteral("[作成日:yymmdd_][ファイル名]")},
      {QStringLiteral("修正日を頭に加える"), QStringLiteral("[修正日:yymmdd_][ファイル名]")},
      {QStringLiteral("作成日にする"), QStringLiteral("[作成日:yy年mm月dd日]「作成」")},
      {QStringLiteral("修正日にする"), QStringLiteral("[修正日:yy年mm月dd日]「修正」")},
      {QStringLiteral("最初の数字を4桁に統一する"), QStringLiteral("[ファイル名][の数字部分][の最初の要素][を桁揃えする:4桁]")},
      {QStringLiteral("ファイルサイズを加える"), QStringLiteral("[ファイル名][ファイルサイズ:KB単位]")},
      {QStringLiteral("連番を加える"), QStringLiteral("[連番:0001から]「_」[ファイル名]")},
      {QStringLiteral("連番にする"), QStringLiteral("[連番:0001から]「.」[拡張子]")},
  };
  return samples;
}

// Tells whether the header fits this format. Version must be at least 100 and CompVer at most 100:
// a file with 120 and 100 passes, one with 120 and 110 does not. A failed check does not discard
// the scripts; InitRenamerMng only rewrites the three header keys.
bool IsOurs(const Dictionary& d) {
  if (d.Count() == 0) return false;
  const Variant owner = d.Lookup(kClassName, Variant());
  const Variant version = d.Lookup(kVersion, Variant());
  const Variant compVer = d.Lookup(kCompVer, Variant());
  return owner.IsText() && owner.ToString().compare(kOwner, Qt::CaseInsensitive) == 0 && version.IsNumber() &&
         version.ToInt64() >= kFormatVersion && compVer.IsNumber() && compVer.ToInt64() <= kFormatVersion;
}

// The dictionary in bytes, or null when they hold no library (cut short, not a dictionary
// archive, a library that is no dictionary, or nothing at all).
std::shared_ptr<Dictionary> Decoded(const QByteArray& bytes) {
  if (bytes.isEmpty()) return nullptr;
  std::shared_ptr<Dictionary> d;
  try {
    d = DictionaryServices::Dictionary_InitDictWithArchive(bytes);
  } catch (const std::exception&) {
    // Bytes that hold no library: null is the answer; the caller sets the file aside and logs it.
    return nullptr;
  }
  // A missing library key is fine, and ScriptLibrary fills it later. A key holding something else
  // makes the whole file count as damaged, because ScriptLibrary would otherwise replace that
  // value with the samples.
  if (d && d->HasKey(kScriptLibrary) && !d->Value(kScriptLibrary).ToDictionary()) return nullptr;
  return d;
}

}  // namespace

fs::path GetPrefFile() {
  const fs::path folder = SpFolders::AppPrefFolder();
  return folder.empty() ? fs::path() : folder / "RenamerLib.pref";
}

void InitRenamerMng() {
  State& s = S();
  s.DictString.clear();
  s.PrefDict = nullptr;
  const fs::path file = GetPrefFile();
  std::shared_ptr<Dictionary> d;
  if (std::optional<QByteArray> bytes = file.empty() ? std::nullopt : TextFileIO::ReadAll(file)) {
    // Kept even when decoding fails: the new dictionary's text is then compared with the damaged
    // bytes, differs from them and is written at the next save.
    s.DictString = *bytes;
    d = Decoded(*bytes);
    // Reached only when bytes were read, so a missing file starts a new library without a log
    // entry, while a file of zero bytes is set aside like any damaged one.
    if (!d) ErrMng::LogError(kSender, DamagedFile::SetAside(file));
  }
  if (!d) d = Dictionary::Create();
  if (!IsOurs(*d)) {
    d->SetValue(kClassName, Variant(kOwner));
    d->SetValue(kVersion, Variant(kFormatVersion));
    d->SetValue(kCompVer, Variant(kFormatVersion));
  }
  s.PrefDict = std::move(d);
}

std::shared_ptr<Dictionary> ScriptLibrary() {
  State& s = S();
  if (!s.PrefDict) return Dictionary::Create();
  if (s.PrefDict->HasKey(kScriptLibrary)) {
    if (std::shared_ptr<Dictionary> library = s.PrefDict->Value(kScriptLibrary).ToDictionary()) return library;
  }
  // Only a library that was never made gets the samples; the file's own was checked at start-up.
  auto library = Dictionary::Create();
  for (const auto& [name, script] : Samples()) library->SetValue(name, Variant(script));
  // Storing the samples also changes the text of the dictionary, so the next save writes them even
  // if the user edits nothing.
  s.PrefDict->SetValue(kScriptLibrary, Variant(library));
  return library;
}

QString LastScriptName() {
  const State& s = S();
  if (!s.PrefDict) return {};
  const Variant name = s.PrefDict->Lookup(kLastScript, Variant());
  // A missing name or a value that is no text reads as "".
  return name.IsText() ? name.ToString() : QString();
}

void SetLastScriptName(const QString& name) {
  State& s = S();
  // Before InitRenamerMng there is nothing to store the name in, and it is dropped.
  if (s.PrefDict) s.PrefDict->SetValue(kLastScript, Variant(name));
}

void SaveRenamerMng() {
  State& s = S();
  if (!s.PrefDict) return;
  const QByteArray text = DictionaryServices::Dictionary_Description(s.PrefDict);
  if (text == s.DictString) return;
  const fs::path file = GetPrefFile();
  // Without a preference folder the changes last only for this run, and nothing is logged.
  if (file.empty()) return;
  try {
    QString whyNot;
    if (!TextFileIO::WriteAtomic(file, text, &whyNot)) {
      ErrMng::LogError(kSender, QStringLiteral("cannot write ") + TextFileIO::PathText(file) + QStringLiteral(": ") + whyNot);
      return;
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(kSender, e);
    return;
  }
  // Updated only after a successful write. After a failure the old bytes stay, so the next save
  // sees a difference and tries again.
  s.DictString = text;
}

}  // namespace RenamerMng
