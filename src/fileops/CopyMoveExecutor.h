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
// CopyMove runs on the main thread and carries the run out on a worker of its own manager
// (Workers), local disks and shares alike, so that the windows go on while a copy runs or waits
// on a volume that does not answer. The run's questions are modal dialogs on the main thread,
// asked before any step is carried out; the worker waits for their answers. A long run shows in
// the manager's progress window, whose stop button ends it between two steps or between two
// pieces of a file: the step under way then leaves nothing behind, the steps done stay. A quit
// stops it the same way, and leaves one stuck on a volume to the process's end within its bound.
//
// An executor serves one run, on one thread; its questions go through its asker (SetAsker).
#include "fileops/CollisionQuestion.h"
#include "fileops/CopyMoveAction.h"
#include "tasks/TaskOutcome.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TaskMng;

class CopyMoveExecutor {
 public:
  using Path = std::filesystem::path;
  using ActionPtr = std::shared_ptr<CopyMoveAction>;

  // The whole run, from the main thread: checks every source (a refusal of any one stops
  // everything), asks, carries out, and when showErrors is set tells the user of a failure in
  // one alert: a refusal by its code (FileMngErr::ShowFileMngError), a failure while carrying out
  // by each item it could not do with the system's reason (JobFailures). With rename set a
  // source whose name is taken in the folder gets a free name (photo_2.jpg). A folder that lies
  // in a trash (TrashPlaces::TakesNoNewItem) is refused at once, told as MC::Msg_Trash_NoNewItem:
  // only a move to the Trash puts an item there; the code of that refusal is given back. Else the
  // run is posted to Workers and 0 given back at once; ended, when given, runs on the main thread
  // once the run is over (after its telling) with its code: 0, the code of the failure, 999 when
  // the user cancelled a question or stopped the run.
  static int CopyMove(const std::vector<Path>& sources, const Path& destFolder, bool isCopy, bool rename,
                      bool showErrors, std::function<void(int code)> ended = {});
  // The manager whose workers carry the runs out (several, so that a run held by a volume that
  // does not answer holds no other), with its progress window.
  static std::shared_ptr<TaskMng> Workers();

  // What a run shares with the threads that watch it: a stop asked, and how far it is.
  class Progress {
   public:
    std::atomic<bool> stop{false};
    std::atomic<int64_t> bytesToCopy{0};
    std::atomic<int64_t> bytesCopied{0};
    std::atomic<int64_t> steps{0};
    std::atomic<int64_t> stepsDone{0};
    // The source of the step under way.
    Path Current() const;
    void SetCurrent(const Path& item);
    // By the bytes copied where the run copies them, else by the steps done; 0 before the run.
    int Percent() const;

   private:
    mutable std::mutex mutex_;
    Path current_;
  };

  // What a whole run (Run) ended with, and what it tells.
  struct Outcome {
    int code = 999;
    // A refusal before anything happened: told by its code and these items.
    bool refused = false;
    Path nameSource;
    Path nameDest;
    // Refused as a trash (the main thread's look had no answer from its volume yet).
    Path trash;
    // What could not be done while carrying out.
    std::vector<TaskOutcome> failures;
  };
  // Asks one collision question.
  using Asker = std::function<CollisionAnswer(const Path& source, const Path& dest, bool isCopy)>;
  // The run of CopyMove on the caller's thread (a worker): plans, asks through asker, carries
  // out with progress (its stop taken). Tells nothing.
  static Outcome Run(const std::vector<Path>& sources, const Path& destFolder, bool isCopy, bool rename,
                     const Asker& asker, const std::shared_ptr<Progress>& progress);
  // Tells the user of a run that failed as CopyMove does. Main thread.
  static void Tell(const Outcome& outcome, bool isCopy);

  explicit CopyMoveExecutor(ActionPtr action);
  // InvalidParamException for an empty list or for actions that mix copies and moves (the
  // actions before the odd one stay).
  explicit CopyMoveExecutor(const std::vector<ActionPtr>& actions);

  // The question asked of each collision: CollisionQuestion's, on this thread, unless set.
  void SetAsker(Asker asker) { asker_ = std::move(asker); }
  // Where Execute takes its stop from and tells how far it is.
  void SetProgress(std::shared_ptr<Progress> progress) { progress_ = std::move(progress); }

  // Sets the collision methods, asking where needed; opens merged folders up. False when the
  // user cancelled a question (the methods set so far stay).
  bool AskResolveCollision();
  // Carries the actions out in order, each that can be done, after removing from the folders
  // they go into what killed copies and moves left there
  // (TempFolderItem::SweepStaleWriteTemporaries); 0 or the code of the first step
  // that failed. A replaced item that cannot be deleted afterwards is told too; with no step
  // failed its code is the run's. A stop asked through the progress ends it with 999 before the
  // next step, or within the step under way, which then changes nothing.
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

  // Whether a stop was asked.
  bool Stopped() const { return progress_ && progress_->stop.load(); }
  // What a file's copy tells of its pieces: the bytes counted, false once a stop was asked; empty
  // without a progress.
  std::function<bool(int64_t)> Told() const;

  std::vector<ActionPtr> actions_;
  bool isCopy_ = false;
  Asker asker_;
  std::shared_ptr<Progress> progress_;
  ActionPtr lastAction_;
  std::vector<ActionPtr> skipped_;
  Path missingItem_;
  std::vector<TaskOutcome> failures_;
};
