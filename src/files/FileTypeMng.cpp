#include "files/FileTypeMng.h"

#include "core/ErrMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QStringList>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace FileTypeMng {
namespace {

// Type name, Mac types, extensions; the first alternative of a field is the primary one. Short
// Mac types are padded with blanks to four characters.
const char kImgTypeTable[] =
    "BMP,BMP /BMPf,bmp/bitmap\r"
    "TIFF,TIFF,tif/tiff\r"
    "GIF,GIFf,gif/giff\r"
    "JPEG,JPEG/JFIF,jpg/jpeg/jpe\r"
    "PICT,PICT,pict/pct\r"
    "PNG,PNGf,png\r"
    "QTImage,qtif,qtif\r"
    "TGA,TPIC,tga\r"
    "SGI,.SGI,sgi\r"
    "PhotoshopPSD,8BPS,psd\r"
    "MacPaint,PNTG,pntg\r"
    "PDF,PDF ,pdf/ai\r"
    "EPS,EPS ,eps";

const std::array<QString, 7>& CommonTypeNames() {
  static const std::array<QString, 7> kNames = {
      QStringLiteral("BMP"), QStringLiteral("JPEG"),    QStringLiteral("PICT"), QStringLiteral("PNG"),
      QStringLiteral("PhotoshopPSD"), QStringLiteral("QTImage"), QStringLiteral("TIFF")};
  return kNames;
}

bool IsCommonTypeName(const QString& name) {
  for (const QString& common : CommonTypeNames())
    if (name.compare(common, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The table, and derived from it the answer of the picture test for every extension that has a
// Mac type: whether its type is a common one. Keys are lower-case ASCII, which every extension
// of the table is, so the picture test of an ASCII name needs one look-up and no allocation.
struct BuiltTables {
  Tables tables;
  std::unordered_map<std::string, bool> pictureExtensions;
};

BuiltTables Build() {
  BuiltTables built{ParseImgTypeTable(QString::fromLatin1(kImgTypeTable)), {}};
  const Tables& t = built.tables;
  for (auto it = t.RvExList.Entries().cbegin(); it != t.RvExList.Entries().cend(); ++it) {
    const QString macType = t.TypeList.Value(it.value());
    if (macType.isEmpty()) continue;
    const QString name = t.RvTypeList.Value(macType);
    built.pictureExtensions[it.key().toLower().toStdString()] = !name.isEmpty() && IsCommonTypeName(name);
  }
  return built;
}

// Built once, published whole; an exception during the build leaves the static unset, so the
// next call builds again.
const BuiltTables& Built() {
  static const BuiltTables built = Build();
  return built;
}

// The bytes after the last "." of the path's last component; empty when there is none, when the
// name ends in "." or when its only "." is its first byte.
std::string_view ExtensionBytes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// The extension lower-cased when it is short ASCII, which is all the fast path handles.
bool LowerAscii(std::string_view bytes, std::string& out) {
  if (bytes.size() > 15) return false;  // longer than any key; also keeps out within its inline buffer
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) return false;
    out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return true;
}

}  // namespace

Tables ParseImgTypeTable(const QString& text) {
  Tables tables;
  for (const QString& record : text.split(QLatin1Char('\r'))) {
    const QStringList fields = record.split(QLatin1Char(','));
    if (fields.size() != 3) {
      ErrMng::LogError(QStringLiteral("FileTypeMng"), QStringLiteral("invalid img-type definition :") + record);
      continue;
    }
    const QString& name = fields[0];
    const QStringList macTypes = fields[1].split(QLatin1Char('/'));
    const QStringList extensions = fields[2].split(QLatin1Char('/'));
    tables.TypeList.Insert(name, macTypes.first());
    tables.ExList.Insert(name, extensions.first());
    for (const QString& macType : macTypes) tables.RvTypeList.Insert(macType, name);
    for (const QString& extension : extensions) tables.RvExList.Insert(extension, name);
  }
  return tables;
}

const TypeMap& GetTypeList() { return Built().tables.TypeList; }
const TypeMap& GetExList() { return Built().tables.ExList; }
const TypeMap& GetRvTypeList() { return Built().tables.RvTypeList; }
const TypeMap& GetRvExList() { return Built().tables.RvExList; }

QString GetFileExtension(const std::filesystem::path& item) {
  if (item.empty()) return {};
  return BasicFileInfo::FInfo_GetNameExtension(FileFacts::Name(item));
}

QString GetImgMacTypeForExtension(const QString& extension) {
  const QString name = GetRvExList().Value(extension);
  return name.isEmpty() ? QString() : GetTypeList().Value(name);
}

QString GetImgFileMacType(const std::filesystem::path& item) {
  return GetImgMacTypeForExtension(GetFileExtension(item));
}

QString GetImgExtensionForMacType(const QString& macType) {
  const QString name = GetRvTypeList().Value(macType);
  return name.isEmpty() ? QString() : GetExList().Value(name);
}

QString GetImgTypeNameForMacType(const QString& macType) {
  const QString name = GetRvTypeList().Value(macType);
  return name.isEmpty() ? macType.trimmed() : name;
}

QString GetImgUTIForExtension(const QString& extension) {
  const QString name = GetRvExList().Value(extension);
  if (name.isEmpty()) return {};
  static const std::array<std::pair<QString, QString>, 6> kUTIs = {{
      {QStringLiteral("BMP"), QStringLiteral("com.microsoft.bmp")},
      {QStringLiteral("JPEG"), QStringLiteral("public.jpeg")},
      {QStringLiteral("PDF"), QStringLiteral("com.adobe.pdf")},
      {QStringLiteral("PNG"), QStringLiteral("public.png")},
      {QStringLiteral("PhotoshopPSD"), QStringLiteral("com.adobe.photoshop-image")},
      {QStringLiteral("TIFF"), QStringLiteral("public.tiff")},
  }};
  for (const auto& [typeName, uti] : kUTIs)
    if (name.compare(typeName, Qt::CaseInsensitive) == 0) return uti;
  return {};
}

bool IsImageFile(const std::filesystem::path& item, bool commonOnly) {
  // Sits on the path of every listing and preview: ASCII extensions take one look-up.
  const std::string_view extension = ExtensionBytes(item.native());
  if (extension.empty()) return false;
  std::string key;
  if (LowerAscii(extension, key)) {
    const auto& pictures = Built().pictureExtensions;
    const auto found = pictures.find(key);
    if (found != pictures.end()) return !commonOnly || found->second;
    // Beyond the table, what the installed picture readers read is a picture too.
    return !commonOnly && BasicFileInfo::IsReaderFormatExtension(key);
  }
  const QString macType = GetImgFileMacType(item);
  if (macType.isEmpty()) return false;
  if (!commonOnly) return true;
  const QString name = GetRvTypeList().Value(macType);
  return !name.isEmpty() && IsCommonTypeName(name);
}

void InstallImageFileTest() {
  BasicFileInfo::SetImageFileTest([](const std::filesystem::path& item, bool commonOnly) {
    return IsImageFile(item, commonOnly);
  });
}

}  // namespace FileTypeMng
