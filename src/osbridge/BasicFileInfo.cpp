#include "osbridge/BasicFileInfo.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/StringUtil.h"
#include "core/TextFileIO.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QSet>

#include <dirent.h>

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace BasicFileInfo {
namespace {

constexpr char kLabelAttr[] = "user.orvel.label";
constexpr char kCommentAttr[] = "user.xdg.comment";
constexpr char kExtensionHiddenAttr[] = "user.orvel.extension-hidden";

std::optional<QByteArray> ReadAttrNow(const fs::path& item, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = getxattr(item.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    QByteArray value(static_cast<qsizetype>(size), Qt::Uninitialized);
    const ssize_t read = getxattr(item.c_str(), name, value.data(), value.size());
    if (read >= 0) {
      value.truncate(read);
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile; ask again
  }
  return std::nullopt;
}

// One read of an extended attribute: its value, else why not.
struct Read {
  std::optional<QByteArray> value;
  int error = 0;
  bool operator==(const Read& other) const {
    return error == other.error && value.has_value() == other.value.has_value() && (!value || *value == *other.value);
  }
};

// Reads an extended attribute of the item (links followed: Linux keeps no user attributes on
// links). Nothing when it is absent or cannot be read; errno tells why. The main thread reads an
// item on a volume that may not answer through VolumeFacts: until it answers, what it said last,
// else nothing (EAGAIN).
std::optional<QByteArray> ReadAttr(const fs::path& item, const char* name) {
  const std::optional<Read> read = VolumeFacts::Ask<Read>(item, std::string("xattr ") + name, [item, name] {
    std::optional<QByteArray> value = ReadAttrNow(item, name);
    return Read{value, value ? 0 : errno};
  });
  errno = read ? read->error : EAGAIN;
  return read ? read->value : std::nullopt;
}

bool WriteAttr(const fs::path& item, const char* name, const QByteArray& value) {
  return setxattr(item.c_str(), name, value.constData(), static_cast<size_t>(value.size()), 0) == 0;
}

// Removing an attribute that is not there (or cannot exist on this file system) is no failure.
bool RemoveAttr(const fs::path& item, const char* name) {
  return removexattr(item.c_str(), name) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The next code point of text at i (a lone surrogate stands for itself), advancing i.
char32_t NextCodePoint(const QString& text, qsizetype& i) {
  const char16_t c = text.at(i++).unicode();
  if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text.at(i).unicode()))
    return QChar::surrogateToUcs4(c, text.at(i++).unicode());
  return c;
}

// Code-point order, case-folded when foldCase is set.
int CompareCodePoints(const QString& a, const QString& b, bool foldCase) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = NextCodePoint(a, i);
    char32_t cb = NextCodePoint(b, j);
    if (foldCase) {
      ca = QChar::toCaseFolded(ca);
      cb = QChar::toCaseFolded(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

int CompareNames(const QString& nameA, const std::string& bytesA, const QString& nameB,
                 const std::string& bytesB) {
  if (int c = CompareCodePoints(nameA, nameB, true)) return c;
  if (int c = CompareCodePoints(nameA, nameB, false)) return c;
  // Different bytes can decode to the same text; keep the order total.
  const int c = bytesA.compare(bytesB);
  return (c > 0) - (c < 0);
}

// The raw bytes of the item's last component ("a/b/" names b).
std::string NameBytes(const fs::path& item) {
  const bool trailingSlash = !item.has_filename() && item.has_relative_path();
  return (trailingSlash ? item.parent_path() : item).filename().string();
}

std::mutex g_testMutex;
ImageFileTest g_imageFileTest;

int64_t CountBelow(const fs::path& folder, int64_t limit) {
  int64_t count = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (++count >= limit) break;
    // The entry's type comes from the listing itself; a link is never taken for its target.
    std::error_code typeError;
    if (!it->is_symlink(typeError) && it->is_directory(typeError))
      count += CountBelow(it->path(), limit - count);
    if (count >= limit) break;
  }
  return std::min(count, limit);
}

}  // namespace

bool IsFolderItemExist(const fs::path& item) { return !item.empty() && FileFacts::Exists(item); }

QString FInfo_GetFileComment(const fs::path& item) {
  if (!IsFolderItemExist(item)) return {};
  const auto value = ReadAttr(item, kCommentAttr);
  return value ? QString::fromUtf8(*value) : QString();
}

int FInfo_SetFileComment(const fs::path& item, const QString& comment) {
  if (!IsFolderItemExist(item)) return 0;
  const bool ok = comment.isEmpty() ? RemoveAttr(item, kCommentAttr)
                                    : WriteAttr(item, kCommentAttr, comment.toUtf8());
  if (ok) return 0;
  const int err = errno;
  ErrMng::LogError(QStringLiteral("FInfo"), QStringLiteral("SetCommentOfFile -- ") + TextFileIO::ErrnoText(err));
  return err;
}

bool FInfo_IsExtensionHidden(const fs::path& item) {
  if (!IsFolderItemExist(item)) return false;
  const auto value = ReadAttr(item, kExtensionHiddenAttr);
  return value && value->trimmed() == "1";
}

void FInfo_SetExtensionHidden(const fs::path& item, bool hidden) {
  if (!IsFolderItemExist(item)) return;
  const bool ok = hidden ? WriteAttr(item, kExtensionHiddenAttr, QByteArrayLiteral("1"))
                         : RemoveAttr(item, kExtensionHiddenAttr);
  if (!ok)
    ErrMng::LogError(QStringLiteral("FInfo"),
                     QStringLiteral("SetExtensionHidden -- ") + TextFileIO::ErrnoText(errno));
}

int64_t FInfo_GetFileLabel(const fs::path& item) {
  if (item.empty()) throw NilObjectException();
  const auto value = ReadAttr(item, kLabelAttr);
  if (!value) return 0;
  bool ok = false;
  const int label = value->trimmed().toInt(&ok);
  return ok && label >= 1 && label <= 7 ? label : 0;
}

int FInfo_SetFileLabel(const fs::path& item, int64_t label) {
  int err = EINVAL;
  if (!item.empty() && label >= 0 && label <= 7) {
    const bool ok = label == 0 ? RemoveAttr(item, kLabelAttr)
                               : WriteAttr(item, kLabelAttr, QByteArray::number(label));
    err = ok ? 0 : errno;
  }
  if (err != 0) ErrMng::LogError(QStringLiteral("FInfo"), QStringLiteral("SetLabelOfFile"));
  return err;
}

QString FInfo_GetNameExtension(const QString& name) {
  const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
  if (lastDot < 0) return {};
  // A dot file such as ".profile" (two fields, the dot first) has no extension.
  if (lastDot == 0 && name.count(QLatin1Char('.')) == 1) return {};
  return name.mid(lastDot + 1);
}

QString FInfo_GetNameBody(const QString& name) {
  const QString extension = FInfo_GetNameExtension(name);
  if (extension.isEmpty()) return name;
  return name.left(name.size() - extension.size() - 1);
}

QString FInfo_GetFileNameExtension(const fs::path& item) {
  return FInfo_GetNameExtension(FileFacts::Name(item));
}

QString FInfo_GetFileNameBody(const fs::path& item) {
  return FInfo_GetNameBody(FileFacts::Name(item));
}

void SetImageFileTest(ImageFileTest test) {
  std::lock_guard lock(g_testMutex);
  g_imageFileTest = std::move(test);
}

bool FInfo_IsImageFile(const fs::path& item, bool commonOnly) {
  ImageFileTest test;
  {
    std::lock_guard lock(g_testMutex);
    test = g_imageFileTest;
  }
  return test ? test(item, commonOnly) : DefaultIsImageFile(item, commonOnly);
}

bool FInfo_IsImageFile(const fs::path& item) { return FInfo_IsImageFile(item, false); }

bool DefaultIsImageFile(const fs::path& item, bool commonOnly) {
  // Extensions of BMP, TIFF, JPEG, PICT, PNG, QuickTime image and Photoshop...
  static const QSet<QString> kCommon = {
      QStringLiteral("bmp"),  QStringLiteral("bitmap"), QStringLiteral("tif"),
      QStringLiteral("tiff"), QStringLiteral("jpg"),    QStringLiteral("jpeg"),
      QStringLiteral("jpe"),  QStringLiteral("pict"),   QStringLiteral("pct"),
      QStringLiteral("png"),  QStringLiteral("qtif"),   QStringLiteral("psd")};
  // ... and of GIF, TGA, SGI, MacPaint, PDF and EPS.
  static const QSet<QString> kOther = {
      QStringLiteral("gif"),  QStringLiteral("giff"), QStringLiteral("tga"), QStringLiteral("sgi"),
      QStringLiteral("pntg"), QStringLiteral("pdf"),  QStringLiteral("ai"),  QStringLiteral("eps")};
  const QString extension = FInfo_GetFileNameExtension(item).toLower();
  if (extension.isEmpty()) return false;
  if (kCommon.contains(extension)) return true;
  return !commonOnly && (kOther.contains(extension) || IsReaderFormatExtension(extension.toStdString()));
}

bool IsReaderFormatExtension(const std::string& lowerExtension) {
  // The readers are plug-ins found once per run; the set never changes afterwards. Their formats
  // come from each plug-in's metadata, which is read from the file without loading it: asking
  // QImageReader for its formats would load every plug-in the first time a listing meets a name
  // outside the table, long before a picture of their kinds is opened.
  static const std::unordered_set<std::string> kFormats = [] {
    // What Qt's reader reads without a plug-in.
    std::unordered_set<std::string> formats = {"bmp", "pbm", "pgm", "png", "ppm", "xbm", "xpm"};
    for (const QString& root : QCoreApplication::libraryPaths()) {
      const QDir folder(root + QStringLiteral("/imageformats"));
      for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
        if (!QLibrary::isLibrary(file.fileName())) continue;
        const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
        if (metaData.value(QStringLiteral("IID")).toString() !=
            QLatin1String("org.qt-project.Qt.QImageIOHandlerFactoryInterface"))
          continue;
        const QJsonArray keys =
            metaData.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
        for (const QJsonValue& key : keys) formats.insert(key.toString().toLower().toStdString());
      }
    }
    // The reader of PBM, PGM and PPM files reads them under their common name too, which it
    // does not list.
    formats.insert("pnm");
    return formats;
  }();
  return kFormats.count(lowerExtension) != 0;
}

int64_t FInfo_CountFile(const fs::path& folder, int64_t limit) {
  if (limit <= 0 || folder.empty() || !FileFacts::IsDirectory(folder)) return 0;
  return CountBelow(folder, limit);
}

std::vector<fs::path> FInfo_GetChildren(const fs::path& folder) {
  if (folder.empty()) throw NilObjectException();
  // Each name's sort key is made once; a comparison is then mostly one byte compare, and the
  // full comparison decodes the two names only when their keys tie.
  struct Child {
    std::string key;
    std::string bytes;
  };
  std::vector<Child> children;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      children.push_back({StringUtil::CaseFoldedKey(name), std::string(name)});
    }
    ::closedir(dir);
  }
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
    if (const int c = a.key.compare(b.key)) return c < 0;
    return CompareNames(QFile::decodeName(a.bytes.c_str()), a.bytes, QFile::decodeName(b.bytes.c_str()), b.bytes) < 0;
  });
  std::vector<fs::path> result;
  result.reserve(children.size());
  for (const Child& child : children) result.push_back(folder / child.bytes);
  return result;
}

int64_t NameComp(const fs::path& a, const fs::path& b) {
  return CompareNames(FileFacts::Name(a), NameBytes(a), FileFacts::Name(b), NameBytes(b));
}

}  // namespace BasicFileInfo
