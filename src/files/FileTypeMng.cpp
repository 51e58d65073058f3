#include "files/FileTypeMng.h"

#include "core/ErrMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QStringList>

#include <array>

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

// Built once; an exception during the build leaves the static unset, so the next call builds
// again.
const Tables& Built() {
  static const Tables tables = ParseImgTypeTable(QString::fromLatin1(kImgTypeTable));
  return tables;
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

const TypeMap& GetTypeList() { return Built().TypeList; }
const TypeMap& GetExList() { return Built().ExList; }
const TypeMap& GetRvTypeList() { return Built().RvTypeList; }
const TypeMap& GetRvExList() { return Built().RvExList; }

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
  const QString macType = GetImgFileMacType(item);
  if (macType.isEmpty()) return false;
  if (!commonOnly) return true;
  const QString name = GetRvTypeList().Value(macType);
  if (name.isEmpty()) return false;
  for (const QString& common : CommonTypeNames())
    if (name.compare(common, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void InstallImageFileTest() {
  BasicFileInfo::SetImageFileTest([](const std::filesystem::path& item, bool commonOnly) {
    return IsImageFile(item, commonOnly);
  });
}

}  // namespace FileTypeMng
