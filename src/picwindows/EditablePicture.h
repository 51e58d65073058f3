#pragma once
// The picture of one viewer tab with its bounded history of edits: a fixed number of slots,
// each an undo state that can leave memory (CPicture), the index of the state on show, an edit
// lock held by one owner at a time, and the state last saved, from which it answers whether the
// picture has unsaved edits.
//
// An edit lands as Stack followed by ChangePicture: the state before the edit stays at its
// index, swapped out, and the result becomes the current state at the next index (when the
// history is full, the oldest state is dropped instead). A new edit after undo steps drops the
// states that redo would have returned to. An edit lands only with its undo copy: when the swap
// file of the state before it cannot be written, the history stays (or becomes again) as it was
// before the edit. Leaving a state by undo, redo or release only frees memory: a state whose
// swap file cannot be written stays in memory (logged), and nothing is lost. A state left by undo
// or redo is shown from memory until its swap file, written on a worker, has landed: stepping
// back to it meanwhile finds it there, and its file, when it lands, is dropped. A swap file is
// taken only once written whole.
//
// Lock owners are tokens held weakly: when the owner's last reference goes, the lock lapses.
// While locked, only the owner may Stack, ChangePicture, Undo or Redo; a refused write is
// logged and changes nothing. Reading is open to all.
//
// Main thread only; no mutex (edits land on the main thread). The swap files of ReleaseLater,
// Undo and Redo are written by a worker of their own and land back on the main thread.
#include "picwindows/ImgFileSaver.h"

#include "picview/CPicture.h"
#include "tasks/TaskOutcome.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EditablePicture {
 public:
  using Owner = std::shared_ptr<void>;

  // maxUndo older states besides the current one (a negative depth counts as 0); the first
  // state holds the picture, reloadable from file. Neither given logs
  // "Inital error: P,Fが共に未指定です" under "EditablePicture" and makes a state without one.
  EditablePicture(int64_t maxUndo, QImage picture, std::filesystem::path file);
  // The same with the first state's picture decoded elsewhere from file (CPicture::Coming).
  EditablePicture(int64_t maxUndo, CPicture::Coming coming, std::filesystem::path file);
  EditablePicture(const EditablePicture&) = delete;
  EditablePicture& operator=(const EditablePicture&) = delete;

  // When the state before an edit leaves memory: at once, or once its swap file, written
  // elsewhere, is handed over (TakeWrittenSwap).
  enum class SwapOut { Now, WhenWritten };
  // Opens a new state for an edit: a copy of the current one (sharing its pixels) after the
  // current one has been marked changed and swapped out; Done. Now: its swap file is written
  // here, and a write that fails changes nothing and answers the failure (the system's reason,
  // CPicture::WrittenSwap). WhenWritten: the state stays in memory and the edit waits for its
  // swap file (TakeWrittenSwap). A current state without a picture has nothing to keep: Done,
  // nothing stacked. A refused owner: Locked.
  TaskOutcome Stack(const Owner& owner, SwapOut swapOut = SwapOut::Now);
  // The swap file, written elsewhere, of the state before the edit that waits for it (Stack,
  // WhenWritten): the state leaves memory into it and the edit stays; Done. A write that failed
  // takes the edit back, the history as it was before the Stack, and answers the failure. With no
  // edit waiting (an undo or redo since keeps the edit; its state may have left the history) the
  // file is deleted: Done.
  TaskOutcome TakeWrittenSwap(CPicture::WrittenSwap written);
  // Replaces the current state by picture, which the edit turned by quarterTurns clockwise from
  // the state it replaces (what a save of a square picture counts); a null picture changes
  // nothing.
  void ChangePicture(QImage picture, const Owner& owner, int quarterTurns = 0);
  // One step back or forward when there is one; the state left is swapped out on a worker (as
  // ReleaseLater), the state reached taken from memory when it is still there.
  void Undo(const Owner& owner);
  void Redo(const Owner& owner);
  // The same without an owner: refused while anybody holds the lock.
  void Undo() { Undo(nullptr); }
  void Redo() { Redo(nullptr); }
  bool EnableUndo() const;
  bool EnableRedo() const;

  // The current state's picture, loaded when it is out; null when there is none. forEdit marks
  // the state changed.
  QImage Picture(bool forEdit);
  // Whether Picture would now wait for the first state's decode on a worker.
  bool IsPictureComing() const;
  // Swaps the current state out of memory.
  void Release();
  // The same without writing on the calling thread (a tab left for another): a state that needs a
  // swap file stays in memory, shown from there, while its file is written on a worker; once the
  // file has landed the state leaves memory into it, unless it was used (Picture, an edit, undo,
  // redo) meanwhile, when the file is dropped. A state that needs no file leaves memory at once.
  void ReleaseLater();
  // The way back: a current state out of memory in a swap file, or in its source file on a volume
  // that may not answer (which the main thread never reads), is read back on a worker, through
  // start (which runs the read there and gives its future and its stop), the state coming
  // meanwhile (IsPictureComing, IsPictureComingFromSwap). False when there was nothing to read
  // (in memory, coming already, or coming back from a source file its next use reads).
  using StartRead = std::function<std::pair<std::shared_future<QImage>, std::function<void()>>(std::function<QImage()>)>;
  bool ReadBackLater(const StartRead& start);
  // Whether the state coming is being read back from its swap file.
  bool IsPictureComingFromSwap() const;
  // Whether the state coming is shown once it lands, a stand-in meanwhile (CPicture::IsShownWhenLanded).
  bool IsPictureShownWhenLanded() const;
  // The current state's small copy, kept with its swap file when a worker wrote that
  // (CPicture::SwapPreview); null otherwise.
  QImage SwapPreview() const;
  // Whether the current state's pixels are in memory now.
  bool IsPictureInMemory() const;
  // Writes picture (the pixels of state) into a new swap file on the pictures' swap worker and
  // hands the file to landing on the main thread; a failed write is logged and hands no file, and
  // so does a state gone before the worker reached it (held weakly), which is not written. For an
  // edit landed SwapOut::WhenWritten on the main thread.
  static void WriteSwapLater(QImage picture, std::weak_ptr<CPicture> state,
                             std::function<void(CPicture::WrittenSwap)> landing);
  // The swap writes posted to that worker whose landing has not run (tests wait for none before
  // their folders go). Main thread.
  static int64_t UnlandedSwapWrites();
  // The file the history's first state came from now has another name (a rename or a move on
  // disk): that state comes back from there when it is out of memory.
  void SourceMoved(const std::filesystem::path& now);
  // The current state's size as recorded when it was made; 0 for a state made without a picture.
  int64_t Width() const;
  int64_t Height() const;

  // Takes the lock for owner; False when it is held (also by owner itself) or owner is null.
  bool Lock(const Owner& owner);
  // Gives the lock up when owner holds it. Always False.
  bool UnLock(const Owner& owner);
  bool IsLocked() const;
  // Whether owner is the very object holding the lock.
  bool IsOwner(const Owner& owner) const;

  // Whether there are edits that are not saved: the saved state is gone from the history or
  // has been marked changed.
  bool IsEditted() const;
  // The state on show, held weakly, for a write of it made elsewhere (Save As).
  std::weak_ptr<CPicture> StateOnShow() const;
  // A write of state (from StateOnShow) has landed: it is the state last saved, so the picture
  // counts as edited again only after the next edit. Nothing when the state has gone.
  void Saved(const std::weak_ptr<CPicture>& state);

  // The index of the current state; 0 at creation.
  int64_t CrIndex() const;

  // Sees every call with the operation's name, on the calling thread: the class has no lock, so
  // tests check that all calls come from the main thread. Null sees nothing.
  using ThreadWatch = void (*)(const char* operation);
  static void SetThreadWatch(ThreadWatch watch);

  // Saves the current state over file through Saver, made on the first save. The destination once the save was posted
  // (Posted) or written (RunToEnd); nil when it was not. The state counts as saved only once
  // its task has written it; a later edit or its leaving the history makes it unsaved again.
  std::filesystem::path SaveToFile(const std::filesystem::path& file,
                                   ImgFileSaver::Timing timing = ImgFileSaver::Timing::Posted);
  std::shared_ptr<ImgFileSaver> Saver;
  // Why the first state shows only what its damaged file holds (the decoder's reason); empty for
  // a whole picture. A save over that file is refused (ImgFileSaver::ShownInPart).
  QString ShownInPart;
  // The form of the first state's file (PictureForm), read with its picture; after a save, that
  // of the file written. What a save over the file keeps and asks (ImgFileSaver::Form); none
  // while it is not known (read then at the save).
  std::optional<PictureForm> Form;
  // Form going with the state on show: the quarter turns of its edits since Form's picture
  // counted (where Form counts them).
  std::optional<PictureForm> FormOnShow() const;

 private:
  // False (after logging the refusal under sender) when another owner holds the lock.
  bool MayWrite(const Owner& owner, const QString& sender) const;
  std::shared_ptr<CPicture> Current() const;
  static void Watch(const char* operation);
  // Takes state out of memory; one whose swap file cannot be written stays in it, logged.
  static void ReleaseOrKeep(CPicture& state);
  // Makes the state at index the current one, the state left swapped out on a worker.
  void StepTo(int64_t index);
  // Takes state out of memory without writing here: at once when it needs no swap file, else
  // once a worker has written it, unless it was used meanwhile (KeepInMemory).
  void ReleaseOnWorker(const std::shared_ptr<CPicture>& state);
  // State is used: a swap write still on its way does not take it out of memory.
  void KeepInMemory(const std::shared_ptr<CPicture>& state);
  bool IsReleasing(const std::shared_ptr<CPicture>& state) const;

  // The history as it was before an edit that waits for the swap file of its state before.
  struct Pending {
    std::vector<std::shared_ptr<CPicture>> states;
    int64_t index = 0;
    std::shared_ptr<CPicture> before;
    bool beforeWasChanged = false;
  };
  std::optional<Pending> pending_;

  // The history with its first state in place.
  EditablePicture(int64_t maxUndo, std::shared_ptr<CPicture> first);

  std::vector<std::shared_ptr<CPicture>> CPicList;
  int64_t CrIndex_ = 0;
  std::weak_ptr<void> Locker;
  std::weak_ptr<CPicture> LastSavedCPicRef;
  // The quarter turns (CPicture::QuarterTurns) of the state whose file Form was read from: the
  // first state's, else the one last saved.
  int formTurns_ = 0;
  // The states whose swap files a worker writes (ReleaseOnWorker), until each lands or the state
  // is used.
  std::vector<std::weak_ptr<CPicture>> releasing_;
  // Lets a landing from a worker find this picture while it lives.
  const std::shared_ptr<EditablePicture*> handle_ = std::make_shared<EditablePicture*>(this);
  // A swap file written for releasing_ has landed on the main thread.
  void ReleaseLanded(const std::shared_ptr<CPicture>& state, CPicture::WrittenSwap written);
};
