#pragma once
// Copies or moves a set of items into a folder the way a file browser does: refuses impossible
// requests before anything is touched, asks once per collision (folders first, then files, each
// kind with its own apply-to-all), opens merged folders up into one step per contained item,
// then carries the steps out in order. A step that fails changes nothing (an item set aside for
// it takes its name back, a move whose source cannot be taken away is refused first) and the
// run goes on with the others; what is inside a folder that could not be made is not tried.
// CopyMove is the whole engine as the drop handlers see it; the rest are its stages and item
// operations.
//
// Codes are those of FileMngErr. A failed step also keeps what it could not do: the item and the
// system's reason (GetFailures), which is what the user is told. Nothing ever overwrites an
// item: copies go to a temporary name in the target folder and are renamed into place without
// replacing; a move is one no-replace rename on its device and a full copy followed by deleting
// the source across devices. Links are items of their own, never entered.
//
// Main thread: the questions are modal dialogs. An executor serves one run.
#include "fileops/CopyMoveAction.h"
#include "tasks/TaskOutcome.h"

#include <filesystem>
#include <memory>
#include <vector>

class CopyMoveExecutor {
 public:
  using Path = std::filesystem::path;
  using ActionPtr = std::shared_ptr<CopyMoveAction>;

  // The whole run: checks every source (a refusal of any one stops everything), asks, carries
  // out, and when showErrors is set tells the user of a failure in one alert: a refusal by its
  // code (FileMngErr::ShowFileMngError), a failure while carrying out by each item it could not
  // do with the system's reason (JobFailures). With rename set a source whose name is taken in
  // the folder gets a free name (photo_2.jpg). Gives 0 or the code of the failure; 999 when the
  // user cancelled a question. A folder that lies in a trash (TrashPlaces::TakesNoNewItem) is
  // refused before anything, told as MC::Msg_Trash_NoNewItem: only a move to the Trash puts an
  // item there.
  static int CopyMove(const std::vector<Path>& sources, const Path& destFolder, bool isCopy, bool rename,
                      bool showErrors);

  explicit CopyMoveExecutor(ActionPtr action);
  // InvalidParamException for an empty list or for actions that mix copies and moves (the
  // actions before the odd one stay).
  explicit CopyMoveExecutor(const std::vector<ActionPtr>& actions);

  // Sets the collision methods, asking where needed; opens merged folders up. False when the
  // user cancelled a question (the methods set so far stay).
  bool AskResolveCollision();
  // Carries the actions out in order, each that can be done, after removing from the folders
  // they go into what killed copies and moves left there
  // (TempFolderItem::SweepStaleWriteTemporaries); 0 or the code of the first step
  // that failed. A replaced item that cannot be deleted afterwards is told too; with no step
  // failed its code is the run's.
  int Execute();
  const std::vector<ActionPtr>& GetActions() const { return actions_; }
  // The step most recently started by Execute; after a failure the first failing one.
  const ActionPtr& GetLastAction() const { return lastAction_; }
  // The colliding steps Execute passed over ("skip": answered, or preset for a hidden source),
  // in order. Each is also written to the system log, so a run never skips unseen.
  const std::vector<ActionPtr>& GetSkipped() const { return skipped_; }
  // After a step failed with 1 (missing): the item that was gone, the source itself or an item
  // inside it or the folder it was going into; nil when not known.
  const Path& GetMissingItem() const { return missingItem_; }
  // What the failed steps of the last Execute, and the item operations called since, could not
  // do: the item (where it was going when that side refused it) and the system's reason.
  const std::vector<TaskOutcome>& GetFailures() const { return failures_; }

  // The item operations of a run. Each gives a FileMngErr code and adds its failure to
  // GetFailures.
  // Moves an existing item out of the way under body + "_old" [n] + extension (n from 2 to
  // 999); its new path, or nil when no name was free or the rename failed.
  Path RenameOldItem(const Path& item);
  int CopyMoveItem(const Path& source, const Path& dest, bool isCopy);
  int MkDir(const Path& folder);
  // Deletes for good, a folder with everything in it (links are removed, never entered).
  int DeleteItem(const Path& item);
  // Deletes a folder that holds nothing visible at any depth; 2 when it holds something.
  int DeleteEmptyFolder(const Path& folder);
  bool IsFolderEmpty(const Path& folder);

 private:
  // One question for one action; false when the user cancelled.
  bool AskAbout(CopyMoveAction& action, QString& remembered, bool& merged);
  // One step of Execute: 0 or its failure's code (kept in GetFailures). A replaced item that
  // cannot be deleted sets oldItemLeft when that is still 0.
  int CarryOut(const ActionPtr& step, int& oldItemLeft);
  // After a move: removes the sources of its make-folder steps, deepest first, when they hold
  // no entry at all.
  void RemoveEmptiedMergeSources();
  // Keeps the failure of item with the system's error number; gives code.
  int Failing(int code, int errorNumber, const Path& item);

  std::vector<ActionPtr> actions_;
  bool isCopy_ = false;
  ActionPtr lastAction_;
  std::vector<ActionPtr> skipped_;
  Path missingItem_;
  std::vector<TaskOutcome> failures_;
};
