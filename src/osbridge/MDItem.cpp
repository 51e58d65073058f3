/*
 * Looks up facts about one file on demand: each request runs a new stat and derives its value from
 * that, the MIME type, the image header or the file comment. The constructor keeps the path only
 * when a first stat succeeds, so an empty path marks an unusable item. The public lookups all end
 * in Attribute, where Nil means the item lacks the attribute, and Nil values are left out of the
 * dictionaries. Display titles are put on last, by copying the finished dictionary under new keys.
 */
#include "osbridge/MDItem.h"

#include "core/ErrMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileMime.h"
#include "osbridge/PictureFile.h"
#include "osbridge/PictureRead.h"
#include "osbridge/VolumeFacts.h"

#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>
#include <array>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace OSLib {
namespace {

const QString kDisplayName = QStringLiteral("kMDItemDisplayName");
const QString kFSName = QStringLiteral("kMDItemFSName");
const QString kKind = QStringLiteral("kMDItemKind");
const QString kContentType = QStringLiteral("kMDItemContentType");
const QString kContentTypeTree = QStringLiteral("kMDItemContentTypeTree");
const QString kFSSize = QStringLiteral("kMDItemFSSize");
const QString kCreationDate = QStringLiteral("kMDItemFSCreationDate");
const QString kChangeDate = QStringLiteral("kMDItemFSContentChangeDate");
const QString kLastUsedDate = QStringLiteral("kMDItemLastUsedDate");
const QString kPixelWidth = QStringLiteral("kMDItemPixelWidth");
const QString kPixelHeight = QStringLiteral("kMDItemPixelHeight");
const QString kFinderComment = QStringLiteral("kMDItemFinderComment");

// The order here is the order in which CopyAttributeNames lists its names. A new attribute needs
// an entry here as well as a branch in Attribute; without the entry it can be asked for by name
// but is not listed.
const std::array<const QString*, 12> kAllNames = {
    &kDisplayName, &kFSName, &kKind, &kContentType, &kContentTypeTree, &kFSSize,
    &kCreationDate, &kChangeDate, &kLastUsedDate, &kPixelWidth, &kPixelHeight, &kFinderComment};

// Asked by the information window: on a volume that may not answer, what it said last.
std::optional<struct statx> Stat(const fs::path& item) {
  // Links are not followed, so the size, dates and mode are those of the link itself. The birth
  // time is requested on top of the basic set, and the file system may still not supply it.
  return VolumeFacts::Statx(item, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME);
}

// A file time in local time, with the offset in force on that date.
QDateTime LocalDate(const struct statx_timestamp& time) {
  // Seconds and nanoseconds are joined into milliseconds: 5 s and 250000000 ns give 5250. Anything
  // finer than a millisecond is dropped.
  return QDateTime::fromMSecsSinceEpoch(time.tv_sec * 1000 + time.tv_nsec / 1000000).toLocalTime();
}

QMimeType MimeType(const fs::path& item) { return FileMime::Of(item); }

std::shared_ptr<Dictionary> WithDisplayNames(const Dictionary& source) {
  auto result = Dictionary::Create();
  for (int64_t i = 0; i < source.Count(); ++i) {
    const QString name = source.Key(i).ToString();
    QString title = MDSchema::CopyDisplayNameForAttribute(name);
    // An attribute without a title keeps its raw name as the key, so its value is not lost.
    if (title.isEmpty()) title = name;
    result->SetValue(title, source.ValueAt(i));
  }
  return result;
}

}  // namespace

MDItem::MDItem(const fs::path& item) {
  if (item.empty()) return;
  // The result serves only as a test and is not kept. A file that disappears later leaves the item
  // non-empty, but its attributes then come back Nil.
  if (!Stat(item)) {
    ErrMng::LogError(QStringLiteral("MDItem"), QStringLiteral("MDItemCreate fail -- path = ") + FileFacts::URLPath(item));
    return;
  }
  item_ = item;
}

Variant MDItem::Attribute(const QString& name) const {
  const auto facts = Stat(item_);
  if (!facts) return {};
  // As the mode is a link's own, a link to a folder does not count as a folder here.
  const bool folder = S_ISDIR(facts->stx_mode);
  if (name == kDisplayName) return FileFacts::DisplayName(item_);
  if (name == kFSName) return FileFacts::Name(item_);
  // The shared type list names a folder in English whatever the program's language.
  if (name == kKind) return folder ? MC::Folder() : MimeType(item_).comment();
  if (name == kContentType) return MimeType(item_).name();
  if (name == kContentTypeTree) {
    const QMimeType type = MimeType(item_);
    // The type's own name comes first and its ancestors follow, in one comma-separated text.
    return (QStringList{type.name()} + type.allAncestors()).join(QStringLiteral(", "));
  }
  // A folder reports 0 rather than the size of its directory entry.
  if (name == kFSSize) return folder ? int64_t{0} : static_cast<int64_t>(facts->stx_size);
  // The birth time is valid only when the returned mask has its bit set; otherwise the
  // modification time stands in for it.
  if (name == kCreationDate)
    return LocalDate((facts->stx_mask & STATX_BTIME) ? facts->stx_btime : facts->stx_mtime);
  if (name == kChangeDate) return LocalDate(facts->stx_mtime);
  if (name == kLastUsedDate) return LocalDate(facts->stx_atime);
  // Width and height share one branch, and each request opens the file again. A file that cannot
  // be opened or declares no valid size yields Nil, which is how non-pictures come to lack both
  // attributes.
  if (name == kPixelWidth || name == kPixelHeight) {
    if (folder) return {};
    PictureFile file(item_);
    if (!file.IsOpen()) return {};
    const QSize size = PictureRead::DeclaredSize(file.Reader());
    if (!size.isValid()) return {};
    return int64_t{name == kPixelWidth ? size.width() : size.height()};
  }
  if (name == kFinderComment) {
    const QString comment = BasicFileInfo::FInfo_GetFileComment(item_);
    // An empty comment becomes Nil so that the attribute is not listed at all.
    return comment.isEmpty() ? Variant() : Variant(comment);
  }
  return {};
}

// Each value is worked out in full just to see whether it is Nil, so listing costs as much as
// reading everything. Nothing is caught here: an exception reaches the caller.
QStringList MDItem::CopyAttributeNames() const {
  QStringList names;
  if (IsEmpty()) return names;
  for (const QString* name : kAllNames)
    if (!Attribute(*name).IsNil()) names.append(*name);
  return names;
}

std::shared_ptr<Dictionary> MDItem::CopyAttributes(const QStringList& names) const {
  if (IsEmpty()) return nullptr;
  try {
    auto result = Dictionary::Create();
    for (const QString& name : names) {
      const Variant value = Attribute(name);
      // Tested again even for names from CopyAttributeNames, since the file can change between the
      // two passes.
      if (!value.IsNil()) result->SetValue(name, value);
    }
    return result;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("MDItem"), QStringLiteral("CopyAttributes err: ") + ErrMng::ExceptionText(e));
    // One exception discards the whole dictionary, including the values already gathered.
    return nullptr;
  }
}

Variant MDItem::CopyAttribute(const QString& name) const {
  if (IsEmpty()) return {};
  try {
    return Attribute(name);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("MDItem"), QStringLiteral("CopyAttribute err: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

std::shared_ptr<Dictionary> MDItem::RbGetAllAttributes(bool displayNames) const {
  if (IsEmpty()) return Dictionary::Create();
  try {
    const auto all = CopyAttributes(CopyAttributeNames());
    // CopyAttributes returns null after a failure; the empty dictionary keeps the promise never to
    // return null.
    if (!all) return Dictionary::Create();
    return displayNames ? WithDisplayNames(*all) : all;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("MDItem"), QStringLiteral("RbGetAllAttributes err: ") + ErrMng::ExceptionText(e));
    return Dictionary::Create();
  }
}

std::shared_ptr<Dictionary> MDItem::RbGetAllAttributes(const QStringList& names, bool displayNames) const {
  try {
    auto result = Dictionary::Create();
    for (const QString& name : names) {
      // Going through CopyAttribute confines a failure to one name: it is logged, gives Nil and
      // the loop goes on. An empty item gives Nil for each name and so ends as an empty
      // dictionary.
      const Variant value = CopyAttribute(name);
      if (!value.IsNil()) result->SetValue(name, value);
    }
    return displayNames ? WithDisplayNames(*result) : result;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("MDItem"), QStringLiteral("RbGetAllAttributes err: ") + ErrMng::ExceptionText(e));
    return Dictionary::Create();
  }
}

namespace MDSchema {

// Only attributes in this table have a title: kMDItemFSSize gives "サイズ", while kMDItemFSName gives
// an empty text, which makes WithDisplayNames keep the raw name.
QString CopyDisplayNameForAttribute(const QString& name) {
  static const std::array<std::pair<const QString*, const char*>, 8> kTitles = {{
      {&kKind, "種類"},
      {&kFSSize, "サイズ"},
      {&kCreationDate, "作成日"},
      {&kChangeDate, "変更日"},
      {&kLastUsedDate, "最後に開いた日"},
      {&kPixelWidth, "幅"},
      {&kPixelHeight, "高さ"},
      {&kFinderComment, "コメント"},
  }};
  for (const auto& [attribute, title] : kTitles)
    if (*attribute == name) return QString::fromUtf8(title);
  return {};
}

}  // namespace MDSchema

}  // namespace OSLib
