/*
 * Moves one item into the destination's folder under a free name, on a worker. The run settles the
 * source, checks the destination path, picks a name, moves, then looks for the item at its new
 * place; a step that fails sets the outcome and returns an empty Variant. Both paths are shared
 * between threads, so they are reached through the locking accessors, and the run works on local
 * copies. An archive is written and read back with the same three keys.
 */
#include "fileops/TMoveFile.h"

#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace {

const Variant kMoveClassKey("Class:TMoveFile");
const Variant kSourceKey("ParamSource");
const Variant kDestKey("ParamDest");

// The path's bytes go in undecoded, since a file name need not be valid text.
Variant PathVariant(const fs::path& path) { return Variant(QByteArray::fromStdString(path.native())); }

fs::path PathOf(const Variant& bytes) { return fs::path(bytes.ToText().toStdString()); }

}  // namespace

TMoveFile::TMoveFile(fs::path source, fs::path destination)
    : paramSource_(std::move(source)), paramDest_(std::move(destination)) {}

void TMoveFile::Open() { SetTaskName(MC::Act_Move()); }

fs::path TMoveFile::ParamSource() const {
  std::lock_guard lock(mutex_);
  return paramSource_;
}

fs::path TMoveFile::ParamDest() const {
  std::lock_guard lock(mutex_);
  return paramDest_;
}

void TMoveFile::SetParamSource(fs::path source) {
  std::lock_guard lock(mutex_);
  paramSource_ = std::move(source);
}

void TMoveFile::SetParamDest(fs::path destination) {
  std::lock_guard lock(mutex_);
  paramDest_ = std::move(destination);
}

Variant TMoveFile::RunTask(const Variant& param) {
  fs::path source = FolderItemObject::StandIn(ParamSource(), param);
  // Stored back so that ParamSource, and an archive made from here on, name the item this run
  // works on.
  SetParamSource(source);
  const QString shown = TextFileIO::PathText(source);
  if (!BasicFileInfo::IsFolderItemExist(source)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), shown));
    return Variant();
  }
  fs::path destination = ParamDest().lexically_normal();
  // An ending slash leaves an empty filename: "/a/b/" becomes "/a/b", so the item takes the name b
  // inside /a. "/" is its own parent, stays as it is and is turned down below.
  if (!destination.empty() && !destination.has_filename()) destination = destination.parent_path();
  // The root, or a bare name, has no folder to move into.
  if (destination.empty() || !destination.has_relative_path() || destination.parent_path().empty()) {
    SetOutcome(TaskOutcome::SystemError(EINVAL, shown));
    return Variant();
  }
  SetTaskInfo(MC::Move());

  const fs::path folder = destination.parent_path();
  const std::string name = FileAction::FindName(folder, destination.filename().native(), std::string());
  const fs::path target = folder / name;
  // An empty name counts as no free name; joined to the folder it would give the folder itself.
  if (name.empty() || FileFacts::Exists(target)) {
    SetOutcome(TaskOutcome::SystemError(EEXIST, shown));
    return Variant();
  }
  const int err = FileAction::MoveItem(source, target);
  if (err != 0) {
    SetOutcome(TaskOutcome::SystemError(err, shown));
    return Variant();
  }
  // Even after MoveItem answered 0, a target that is not there ends the run as failed, and here
  // the target is named, not the source.
  if (!FileFacts::Exists(target)) {
    SetOutcome(TaskOutcome::SystemError(ENOENT, TextFileIO::PathText(target)));
    return Variant();
  }
  SetProgress(100);
  return FolderItemObject::ToVariant(target);
}

std::shared_ptr<Dictionary> TMoveFile::ArchiveTask() {
  auto dict = Dictionary::Create();
  dict->SetValue(kMoveClassKey, Variant(true));
  if (const fs::path source = ParamSource(); !source.empty()) dict->SetValue(kSourceKey, PathVariant(source));
  if (const fs::path destination = ParamDest(); !destination.empty()) dict->SetValue(kDestKey, PathVariant(destination));
  return dict;
}

void TMoveFile::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  if (!dict || !dict->HasKey(kMoveClassKey)) return;
  if (dict->HasKey(kSourceKey)) SetParamSource(PathOf(dict->Value(kSourceKey)));
  if (dict->HasKey(kDestKey)) SetParamDest(PathOf(dict->Value(kDestKey)));
}
