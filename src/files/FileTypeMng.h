#pragma once
// Tells picture files by their names alone, from a built-in table of thirteen picture types
// (type name, four-character Mac type codes, file-name extensions) and the formats of the
// installed picture readers. The file's contents are never read.
//
// The table is built on first use and never changes afterwards; any thread may use it. Keys
// match without regard to letter case. A text look-up without an answer gives "".
#include <QHash>
#include <QString>
#include <filesystem>

namespace FileTypeMng {

// A map from text to text whose keys are stored case-folded.
class TypeMap {
 public:
  void Insert(const QString& key, const QString& value) { map_.insert(key.toCaseFolded(), value); }
  bool HasKey(const QString& key) const { return map_.contains(key.toCaseFolded()); }
  // "" when the key is absent.
  QString Value(const QString& key) const { return map_.value(key.toCaseFolded()); }
  qsizetype Count() const { return map_.size(); }
  // The entries with their case-folded keys.
  const QHash<QString, QString>& Entries() const { return map_; }

 private:
  QHash<QString, QString> map_;
};

// The four maps: type name -> primary Mac type (TypeList), type name -> primary extension
// (ExList), every Mac type -> type name (RvTypeList), every extension -> type name (RvExList).
struct Tables {
  TypeMap TypeList;
  TypeMap ExList;
  TypeMap RvTypeList;
  TypeMap RvExList;
};

// Parses a table text: records separated by CR, the fields name, Mac types and extensions by
// ",", alternatives inside a field by "/". A record without exactly three fields is logged
// ("invalid img-type definition :" + the record, sender "FileTypeMng") and skipped.
Tables ParseImgTypeTable(const QString& text);

// The maps of the built-in table, built on first use.
const TypeMap& GetTypeList();
const TypeMap& GetExList();
const TypeMap& GetRvTypeList();
const TypeMap& GetRvExList();

// The extension of the item's name; "" for nil.
QString GetFileExtension(const std::filesystem::path& item);
QString GetImgMacTypeForExtension(const QString& extension);
QString GetImgFileMacType(const std::filesystem::path& item);
QString GetImgExtensionForMacType(const QString& macType);
// The type's name as users know it ("PNG" for "PNGf"); the code itself, trimmed, when the table
// has no such type.
QString GetImgTypeNameForMacType(const QString& macType);
QString GetImgUTIForExtension(const QString& extension);
// Whether the name marks a picture file: a type of the table or, unless commonOnly, a format an
// installed picture reader reads; with commonOnly only BMP, JPEG, PICT, PNG, Photoshop,
// QuickTime image and TIFF count. False for nil.
bool IsImageFile(const std::filesystem::path& item, bool commonOnly);

// Makes IsImageFile the picture test of the whole program. Called once at start-up.
void InstallImageFileTest();

}  // namespace FileTypeMng
