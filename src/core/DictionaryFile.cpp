/*
 * Keeps one dictionary in memory and moves it to and from disk as a header line followed by one
 * archive record. Load checks the first line itself and hands the rest to DictionaryServices; Save
 * joins the same two parts. Get and Set work on the memory copy, so a change reaches the disk only
 * with the next Save.
 */
#include "core/DictionaryFile.h"

#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/TextFileIO.h"

namespace {

const QByteArray kHeader = QByteArrayLiteral("!Format=[Dic]");
const QString kSender = QStringLiteral("DictionaryFile");

}  // namespace

DictionaryFile::DictionaryFile(const std::filesystem::path& file) : SaveFile_(file), Dic(Dictionary::Create()) {
  Load();
}

bool DictionaryFile::Load() {
  // Replaced before any check, so every early return leaves Dic empty. A dictionary handed out
  // earlier is from here on no longer the one that Save writes.
  Dic = Dictionary::Create();
  std::error_code ec;
  if (SaveFile_.empty() || !std::filesystem::exists(SaveFile_, ec)) return true;
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(SaveFile_);
  if (!bytes) return true;

  const qsizetype lineEnd = bytes->indexOf('\n');
  const QByteArray header = lineEnd < 0 ? *bytes : bytes->left(lineEnd);
  if (header.compare(kHeader, Qt::CaseInsensitive) != 0) return true;
  // A file of the header alone gives an empty body, which is read as an empty dictionary and not
  // as damage.
  const QByteArray body = lineEnd < 0 ? QByteArray() : bytes->mid(lineEnd + 1);

  std::shared_ptr<Dictionary> loaded;
  try {
    loaded = DictionaryServices::Dictionary_InitDictWithArchive(body);
  } catch (...) {
    ErrMng::LogError(kSender, DamagedFile::SetAside(SaveFile_));
    throw;
  }
  if (!loaded) {
    ErrMng::LogError(kSender, DamagedFile::SetAside(SaveFile_));
    return false;
  }
  Dic = loaded;
  return false;
}

bool DictionaryFile::Save() {
  if (SaveFile_.empty()) return true;
  QString whyNot;
  if (!TextFileIO::WriteAtomic(SaveFile_, kHeader + '\n' + DictionaryServices::Dictionary_Description(Dic),
                               &whyNot)) {
    ErrMng::LogError(kSender, QStringLiteral("cannot save ") + TextFileIO::PathText(SaveFile_) +
                                  QStringLiteral(": ") + whyNot);
    return true;
  }
  LogMng::AddToLog(kSender, QStringLiteral("Save :") + TextFileIO::DisplayName(SaveFile_));
  return false;
}

bool DictionaryFile::HoldsCurrentForm() const {
  if (SaveFile_.empty()) return false;
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(SaveFile_);
  // Compared byte for byte, so a header in other letter case, which Load accepts, counts as an
  // older form.
  return bytes && *bytes == kHeader + '\n' + DictionaryServices::Dictionary_Description(Dic);
}

Variant DictionaryFile::Get(const Variant& key) const { return Dic->Value(key); }

void DictionaryFile::Set(const Variant& key, const Variant& value) { Dic->SetValue(key, value); }

void DictionaryFile::Delete() {
  if (SaveFile_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(SaveFile_, ec);
}
