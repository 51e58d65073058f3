#pragma once
// One planned step of a copy or move run: the source item, the full path of the item it is to
// become (not the folder that receives it), copy or move, and how a collision with an item
// already at that path is to be resolved. An action only looks at the file system, it never
// changes it; the executor carries it out.
//
// Paths are raw bytes compared exactly: two items are the same when their normalised absolute
// paths are equal or when they are one file (device and inode). Links are items of their own,
// never folders: a link to a folder is copied as a link and never opened up.
//
// Made and used on the thread that runs the copy or move; not shared between threads. Actions
// are held by std::shared_ptr: ResolveFolderActionToFilesAction returns the action itself.
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

class CopyMoveAction : public std::enable_shared_from_this<CopyMoveAction> {
 public:
  using Path = std::filesystem::path;

  // Checks and fills the action. A file whose destination path names an existing folder goes
  // into that folder under its own name. Throws FileActionException with code 7 (destination
  // is the source), 8 (destination inside the source) or 10 (folder onto an existing
  // non-folder); NilObjectException for a nil source or destination. A colliding hidden source
  // is preset to "skip"; every other collision, a hidden item at the destination included, is
  // left for the user to answer.
  CopyMoveAction(const Path& source, const Path& destPath, bool isCopy);

  // How a collision is resolved: "" (the user is to be asked), "keepboth", "replace", "skip"
  // or "merge". The one field callers set directly.
  QString CollisionSolvingMethod;

  // "Copy", "Move" or "MkDir", " : ", source, " -> ", DestPath, " : ", and when the action
  // collides "collision:" + the method.
  QString ToString() const;
  // Whether carrying the action out would meet an existing item (a dangling link counts).
  // Looks at the file system on every call. A make-folder-only step never collides.
  bool HasCollision() const;
  // This action alone, or this action turned into a make-folder-only step followed by actions
  // for everything inside the folder, depth first in name order. With onlyWhereColliding
  // folders that do not collide stay whole; without it every folder is opened up. Child
  // refusals (FileActionException) reach the caller. Needs the action to be held by a
  // shared_ptr.
  std::vector<std::shared_ptr<CopyMoveAction>> ResolveFolderActionToFilesAction(bool onlyWhereColliding);

  // Whether the source is a real folder.
  bool IsDirectory() const;
  const Path& GetSource() const { return source_; }
  const Path& GetDestPath() const { return destPath_; }
  bool GetIsCopy() const { return isCopy_; }
  // A folder action that only makes the destination folder; its contents are separate actions.
  bool IsMkDirOnly() const;

 private:
  Path source_;
  Path destPath_;
  bool isCopy_ = true;
  bool isCopyMoveFolderContent_ = true;
};
