#include "fileops/CopyMoveAction.h"

#include "core/Exceptions.h"
#include "fileops/FileActionException.h"
#include "fileops/FileMngErr.h"
#include "files/PathIdentity.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>

namespace fs = std::filesystem;

namespace {

fs::path WithoutTrailingSlash(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

fs::path NormalAbsolute(const fs::path& p) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(p, ec);
  return WithoutTrailingSlash((ec ? p : absolute).lexically_normal());
}

// The normal absolute path with every link on the way resolved. A path on a volume that may not
// answer is resolved on the volume's thread: until it has answered, as written.
fs::path Resolved(const fs::path& p) {
  const fs::path normal = NormalAbsolute(p);
  return VolumeFacts::Ask<fs::path>(normal, "weakly canonical", [normal] {
           std::error_code ec;
           const fs::path resolved = fs::weakly_canonical(normal, ec);
           return ec ? normal : resolved;
         }).value_or(normal);
}

// The item's path with every link on the way resolved, but the item itself taken as it is
// (a link to a folder stays the link).
fs::path CanonicalItem(const fs::path& item) {
  const fs::path normal = NormalAbsolute(item);
  if (!normal.has_filename()) return normal;
  return WithoutTrailingSlash(Resolved(normal.parent_path())) / normal.filename();
}

// Whether inner lies below outer, component by component, once links on the way are resolved;
// a route in through a link counts as inside.
bool LiesInside(const fs::path& outer, const fs::path& inner) {
  const fs::path o = CanonicalItem(outer);
  const fs::path i = WithoutTrailingSlash(Resolved(inner));
  auto oi = o.begin();
  auto ii = i.begin();
  for (; oi != o.end(); ++oi, ++ii)
    if (ii == i.end() || *oi != *ii) return false;
  return ii != i.end();
}

QString PathText(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

}  // namespace

CopyMoveAction::CopyMoveAction(const Path& source, const Path& destPath, bool isCopy) {
  if (source.empty()) throw NilObjectException(QStringLiteral("CopyMoveAction: no source"));
  if (destPath.empty()) throw NilObjectException(QStringLiteral("CopyMoveAction: no destination"));
  Path dest = destPath;
  const bool sourceIsFolder = FileFacts::IsDirectory(source);
  if (sourceIsFolder) {
    if (FileFacts::Exists(dest) && !FileFacts::IsDirectory(dest))
      throw FileActionException(FileMngErr::kFolderOntoFile, source, dest);
  } else if (FileFacts::IsDirectory(dest)) {
    dest = WithoutTrailingSlash(dest) / WithoutTrailingSlash(source).filename();
  }
  if (PathIdentity::SameItem(source, dest)) throw FileActionException(FileMngErr::kSameItem, source, dest);
  if (LiesInside(source, dest)) throw FileActionException(FileMngErr::kInsideSource, source, dest);

  source_ = source;
  destPath_ = dest;
  isCopy_ = isCopy;

  // A hidden source that collides is passed over without a question (the run reports it). A
  // hidden item at the destination is still asked about: a folder's ".hidden" lists the user's
  // own files, and nothing is deleted without an answer that says replace.
  if (HasCollision() && !FileFacts::IsVisible(source_)) CollisionSolvingMethod = QStringLiteral("skip");
}

QString CopyMoveAction::ToString() const {
  QString verb = isCopy_ ? QStringLiteral("Copy") : QStringLiteral("Move");
  if (IsMkDirOnly()) verb = QStringLiteral("MkDir");
  QString line = verb + QStringLiteral(" : ") + PathText(source_) + QStringLiteral(" -> ") + PathText(destPath_) +
                 QStringLiteral(" : ");
  if (HasCollision()) line += QStringLiteral("collision:") + CollisionSolvingMethod;
  return line;
}

bool CopyMoveAction::HasCollision() const {
  if (!FileFacts::Exists(destPath_)) return false;
  return !IsDirectory() || isCopyMoveFolderContent_;
}

std::vector<std::shared_ptr<CopyMoveAction>> CopyMoveAction::ResolveFolderActionToFilesAction(
    bool onlyWhereColliding) {
  std::vector<std::shared_ptr<CopyMoveAction>> list;
  if (!IsDirectory() || (onlyWhereColliding && !HasCollision())) {
    list.push_back(shared_from_this());
    return list;
  }
  isCopyMoveFolderContent_ = false;
  list.push_back(shared_from_this());
  for (const Path& item : BasicFileInfo::FInfo_GetChildren(source_)) {
    auto child = std::make_shared<CopyMoveAction>(item, destPath_ / item.filename(), isCopy_);
    if (child->IsDirectory() && (child->HasCollision() || !onlyWhereColliding)) {
      for (auto& action : child->ResolveFolderActionToFilesAction(onlyWhereColliding))
        list.push_back(std::move(action));
    } else {
      list.push_back(std::move(child));
    }
  }
  return list;
}

bool CopyMoveAction::IsDirectory() const {
  if (source_.empty()) throw NilObjectException(QStringLiteral("CopyMoveAction: no source"));
  return FileFacts::IsDirectory(source_);
}

bool CopyMoveAction::IsMkDirOnly() const { return IsDirectory() && !isCopyMoveFolderContent_; }
