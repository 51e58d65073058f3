#include "picedit/PicEditPrefCenter.h"

#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/SpFolders.h"

#include <exception>
#include <optional>

namespace fs = std::filesystem;

namespace PicEditOutLink {

QByteArray ArchiveDict(const std::shared_ptr<Dictionary>& dict) { return DictionaryServices::Dictionary_Description(dict); }

std::shared_ptr<Dictionary> InitDict(const QByteArray& archive) {
  return DictionaryServices::Dictionary_InitDictWithArchive(archive);
}

fs::path PrefFolder() { return SpFolders::AppPrefFolder(); }

fs::path LibFolder() { return SpFolders::AppDataFolder(); }

}  // namespace PicEditOutLink

namespace PicEditPrefCenter {
namespace {

const QString kSender = QStringLiteral("PicEditPrefCenter");

struct Store {
  std::shared_ptr<Dictionary> dicPref;  // null until loaded or first stored into
  fs::path prefF;                       // found on first use
};

Store& TheStore() {
  static Store store;
  return store;
}

// The store file; empty when there is no settings folder.
fs::path PrefFile() {
  Store& store = TheStore();
  if (store.prefF.empty()) {
    const fs::path folder = PicEditOutLink::PrefFolder();
    if (!folder.empty()) store.prefF = folder / "PictureEditPrefs.pref";
  }
  return store.prefF;
}

// Reads the file once it can be read. A file that is not a dictionary archive would be replaced
// at quit: it is kept aside first, and the store starts empty.
void Load() {
  Store& store = TheStore();
  if (store.dicPref) return;
  const fs::path file = PrefFile();
  if (file.empty()) return;
  const std::optional<QByteArray> content = TextFileIO::ReadAll(file);
  if (!content) return;
  std::shared_ptr<Dictionary> dict;
  try {
    dict = PicEditOutLink::InitDict(*content);
  } catch (const std::exception& e) {
    ErrMng::LogError(kSender, e);
  }
  if (!dict) {
    ErrMng::LogError(kSender, DamagedFile::SetAside(file));
    dict = Dictionary::Create();
  }
  store.dicPref = dict;
}

}  // namespace

std::shared_ptr<Dictionary> GetDict(const QString& name) {
  Load();
  const std::shared_ptr<Dictionary>& store = TheStore().dicPref;
  if (!store || !store->HasKey(Variant(name))) return nullptr;
  std::shared_ptr<Dictionary> dict = store->Value(Variant(name)).ToDictionary();
  // A stray entry must not break its dialog for good: the dialog starts from its defaults and
  // its next confirmation replaces the entry.
  if (!dict) ErrMng::LogError(kSender, QStringLiteral("entry is not a dictionary: ") + name);
  return dict;
}

void SetDict(const QString& name, const std::shared_ptr<Dictionary>& dict) {
  // Read first, so that storing before any reading cannot drop the other dialogs' entries.
  Load();
  std::shared_ptr<Dictionary>& store = TheStore().dicPref;
  if (!store) store = Dictionary::Create();
  if (dict) store->SetValue(Variant(name), Variant(dict));
}

std::shared_ptr<Dictionary> CreateDict(const QString& name) {
  auto dict = Dictionary::Create();
  dict->SetValue(Variant("EditFunctionName"), Variant(name));
  return dict;
}

void Save() {
  const std::shared_ptr<Dictionary> store = TheStore().dicPref;
  if (!store) return;
  const fs::path file = PrefFile();
  if (file.empty()) return;
  QString whyNot;
  if (!TextFileIO::WriteAtomic(file, PicEditOutLink::ArchiveDict(store), &whyNot)) {
    ErrMng::LogError(kSender, QStringLiteral("cannot write ") + TextFileIO::PathText(file) + QStringLiteral(": ") + whyNot);
  }
}

void SavePicEditPrefCenter() { Save(); }

void DiscardPicEditPrefCenter() { TheStore() = Store(); }

}  // namespace PicEditPrefCenter
