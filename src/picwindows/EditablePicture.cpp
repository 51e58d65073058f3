#include "picwindows/EditablePicture.h"

#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <algorithm>
#include <atomic>

namespace {

const QString kEditableSender = QStringLiteral("EditablePicture");
const QString kStackableSender = QStringLiteral("StackablePicture");

std::atomic<EditablePicture::ThreadWatch> threadWatch{nullptr};

// Writes the swap file of a state released later, and hands it to the main thread. Quiet: a
// failed write is logged, and the state then stays in memory. A state gone before the write (its
// tab closed) needs none: what lands then is no file.
class SwapWrite : public Task {
 public:
  using Landing = std::function<void(CPicture::WrittenSwap)>;
  SwapWrite(QImage picture, std::weak_ptr<CPicture> state, Landing landing)
      : picture_(std::move(picture)), state_(std::move(state)), landing_(std::move(landing)) {}

 protected:
  Variant RunTask(const Variant&) override {
    auto written = std::make_shared<CPicture::WrittenSwap>();
    if (!state_.expired())
      *written = CPicture::WriteSwap(picture_);
    picture_ = QImage();
    MainThread::Post([landing = landing_, written] { ErrMng::Guarded([&] { landing(std::move(*written)); }); });
    return Variant();
  }

 private:
  QImage picture_;
  const std::weak_ptr<CPicture> state_;
  const Landing landing_;
};

// One worker below the windows' priority, for every picture's swap writes.
std::shared_ptr<TaskMng> SwapWriter() {
  static const std::shared_ptr<TaskMng> writer = std::make_shared<TaskMng>(1, 4);
  return writer;
}

// The swap writes posted whose landing has not run. Main thread.
int64_t unlandedSwapWrites = 0;

}  // namespace

EditablePicture::EditablePicture(int64_t maxUndo, QImage picture, std::filesystem::path file)
    : EditablePicture(maxUndo, [&] {
        if (picture.isNull() && file.empty())
          ErrMng::LogError(kEditableSender, QStringLiteral("Inital error: P,Fが共に未指定です"));
        return std::make_shared<CPicture>(std::move(picture), std::move(file));
      }()) {}

EditablePicture::EditablePicture(int64_t maxUndo, CPicture::Coming coming, std::filesystem::path file)
    : EditablePicture(maxUndo, std::make_shared<CPicture>(std::move(coming), std::move(file))) {}

EditablePicture::EditablePicture(int64_t maxUndo, std::shared_ptr<CPicture> first) {
  // A damaged setting may hold a negative depth; the current state always needs its slot.
  CPicList.resize(size_t(std::max<int64_t>(0, maxUndo)) + 1);
  CPicList[0] = std::move(first);
  LastSavedCPicRef = CPicList[0];
}

bool EditablePicture::IsPictureComing() const {
  const std::shared_ptr<CPicture> current = Current();
  return current && current->IsComing();
}

void EditablePicture::SetThreadWatch(ThreadWatch watch) { threadWatch.store(watch); }

void EditablePicture::Watch(const char* operation) {
  if (const ThreadWatch watch = threadWatch.load(std::memory_order_relaxed))
    watch(operation);
}

bool EditablePicture::EnableUndo() const {
  Watch("EnableUndo");
  return CrIndex_ != 0;
}

int64_t EditablePicture::CrIndex() const {
  Watch("CrIndex");
  return CrIndex_;
}

std::shared_ptr<CPicture> EditablePicture::Current() const { return CPicList[size_t(CrIndex_)]; }

bool EditablePicture::MayWrite(const Owner& owner, const QString& sender) const {
  if (!IsLocked() || IsOwner(owner))
    return true;
  ErrMng::LogError(sender, QStringLiteral("このリソースは現在ロックされています"));
  return false;
}

TaskOutcome EditablePicture::Stack(const Owner& owner, SwapOut swapOut) {
  Watch("Stack");
  KeepInMemory(Current());
  if (!MayWrite(owner, kEditableSender))
    return TaskOutcome::Locked();
  // A later edit keeps the one before it, whatever its swap file became.
  pending_.reset();
  const std::shared_ptr<CPicture> current = Current();
  if (!current)
    return TaskOutcome::Done();
  QImage picture = current->Picture(true);
  if (picture.isNull())
    return TaskOutcome::Done();
  CPicture::WrittenSwap written;
  std::optional<Pending> before;
  if (swapOut == SwapOut::Now) {
    written = CPicture::WriteSwap(picture);
    if (!written.file)
      return written.failure;
  } else {
    before = Pending{CPicList, CrIndex_, current, current->IsChanged()};
  }
  // Changed, the state comes back from its swap file, never from its source file, which a save
  // may overwrite meanwhile.
  current->SetIsChanged(true);
  if (written.file && !current->ReleaseInto(written))
    ReleaseOrKeep(*current);
  auto next = std::make_shared<CPicture>(std::move(picture), std::filesystem::path());
  next->SetQuarterTurns(current->QuarterTurns());

  const int64_t last = int64_t(CPicList.size()) - 1;
  if (CrIndex_ < last) {
    ++CrIndex_;
    CPicList[size_t(CrIndex_)] = std::move(next);
    // No redo into the states of the edits that were undone.
    std::fill(CPicList.begin() + CrIndex_ + 1, CPicList.end(), nullptr);
  } else {
    CPicList.erase(CPicList.begin());
    CPicList.push_back(std::move(next));
  }
  // Without undo steps the state before is gone at once and needs no swap file.
  if (before && std::find(CPicList.begin(), CPicList.end(), current) != CPicList.end())
    pending_ = std::move(before);
  return TaskOutcome::Done();
}

TaskOutcome EditablePicture::TakeWrittenSwap(CPicture::WrittenSwap written) {
  Watch("TakeWrittenSwap");
  if (!pending_)
    return TaskOutcome::Done();
  Pending before = std::move(*pending_);
  pending_.reset();
  if (!written.file) {
    // No undo copy: the edit is taken back.
    CPicList = std::move(before.states);
    CrIndex_ = before.index;
    before.before->SetIsChanged(before.beforeWasChanged);
    return written.failure;
  }
  if (std::find(CPicList.begin(), CPicList.end(), before.before) != CPicList.end() && !before.before->ReleaseInto(written))
    ReleaseOrKeep(*before.before);
  return TaskOutcome::Done();
}

void EditablePicture::ReleaseOrKeep(CPicture& state) {
  try {
    state.ReleaseNow();
  } catch (const std::exception& e) {
    // Leaving memory only saves memory: kept, the state is still there for undo and save.
    ErrMng::LogError(kEditableSender, e);
  }
}

void EditablePicture::ChangePicture(QImage picture, const Owner& owner, int quarterTurns) {
  Watch("ChangePicture");
  KeepInMemory(Current());
  if (!MayWrite(owner, kEditableSender))
    return;
  if (picture.isNull() || !Current())
    return;
  const int turns = ((Current()->QuarterTurns() + quarterTurns) % 4 + 4) % 4;
  CPicList[size_t(CrIndex_)] = std::make_shared<CPicture>(std::move(picture), std::filesystem::path());
  CPicList[size_t(CrIndex_)]->SetQuarterTurns(turns);
}

void EditablePicture::Undo(const Owner& owner) {
  Watch("Undo");
  if (!MayWrite(owner, kStackableSender) || !EnableUndo())
    return;
  StepTo(CrIndex_ - 1);
}

void EditablePicture::Redo(const Owner& owner) {
  Watch("Redo");
  if (!MayWrite(owner, kStackableSender) || !EnableRedo())
    return;
  StepTo(CrIndex_ + 1);
}

void EditablePicture::StepTo(int64_t index) {
  // Stepping on keeps a waiting edit, whatever its swap file becomes.
  pending_.reset();
  // The state left is shown from memory until its swap file, written on a worker, has landed; the
  // state reached may be one of those still in memory, and stays there.
  const std::shared_ptr<CPicture> left = Current();
  CrIndex_ = index;
  KeepInMemory(Current());
  if (left)
    ReleaseOnWorker(left);
}

bool EditablePicture::EnableRedo() const {
  Watch("EnableRedo");
  const size_t next = size_t(CrIndex_) + 1;
  return next < CPicList.size() && CPicList[next] != nullptr;
}

QImage EditablePicture::Picture(bool forEdit) {
  Watch("Picture");
  const std::shared_ptr<CPicture> current = Current();
  // Used again: a release still writing its file keeps the state in memory.
  KeepInMemory(current);
  return current ? current->Picture(!forEdit) : QImage();
}

void EditablePicture::Release() {
  Watch("Release");
  const std::shared_ptr<CPicture> current = Current();
  KeepInMemory(current);
  if (current)
    ReleaseOrKeep(*current);
}

void EditablePicture::ReleaseLater() {
  Watch("ReleaseLater");
  if (const std::shared_ptr<CPicture> current = Current())
    ReleaseOnWorker(current);
}

bool EditablePicture::IsReleasing(const std::shared_ptr<CPicture>& state) const {
  return std::any_of(releasing_.begin(), releasing_.end(),
                     [&state](const std::weak_ptr<CPicture>& entry) { return entry.lock() == state; });
}

void EditablePicture::KeepInMemory(const std::shared_ptr<CPicture>& state) {
  // States gone from the history go from the list too.
  std::erase_if(releasing_, [&state](const std::weak_ptr<CPicture>& entry) {
    const std::shared_ptr<CPicture> held = entry.lock();
    return !held || held == state;
  });
}

void EditablePicture::ReleaseOnWorker(const std::shared_ptr<CPicture>& state) {
  if (!state->NeedsSwapToRelease()) {
    KeepInMemory(state);
    ReleaseOrKeep(*state);
    return;
  }
  // Asked already: its file is on its way.
  if (IsReleasing(state))
    return;
  releasing_.push_back(state);
  auto landing = [self = std::weak_ptr<EditablePicture*>(handle_),
                  weak = std::weak_ptr<CPicture>(state)](CPicture::WrittenSwap written) {
    const std::shared_ptr<EditablePicture*> picture = self.lock();
    const std::shared_ptr<CPicture> held = weak.lock();
    // Gone meanwhile: the file goes with written.
    if (picture && held)
      (*picture)->ReleaseLanded(held, std::move(written));
  };
  WriteSwapLater(state->Picture(true), state, std::move(landing));
}

void EditablePicture::WriteSwapLater(QImage picture, std::weak_ptr<CPicture> state,
                                     std::function<void(CPicture::WrittenSwap)> landing) {
  ++unlandedSwapWrites;
  auto counted = [landing = std::move(landing)](CPicture::WrittenSwap written) {
    --unlandedSwapWrites;
    if (landing)
      landing(std::move(written));
  };
  SwapWriter()->AddTask(MakeTask<SwapWrite>(std::move(picture), std::move(state), std::move(counted)));
}

void EditablePicture::ReleaseLanded(const std::shared_ptr<CPicture>& state, CPicture::WrittenSwap written) {
  Watch("ReleaseLanded");
  // Used since (shown again by a step or a tab's return): it stays in memory, and the file goes.
  if (!IsReleasing(state))
    return;
  KeepInMemory(state);
  // A write that failed (logged) or pixels changed since leave the state in memory.
  state->ReleaseInto(written);
}

int64_t EditablePicture::UnlandedSwapWrites() { return unlandedSwapWrites; }

bool EditablePicture::ReadBackLater(const StartRead& start) {
  Watch("ReadBackLater");
  const std::shared_ptr<CPicture> current = Current();
  std::function<QImage()> read = current ? current->SwapReader() : nullptr;
  const bool fromSwap = static_cast<bool>(read);
  if (!read && current)
    read = current->SourceReader();
  if (!read || !start)
    return false;
  auto [picture, stop] = start(std::move(read));
  current->ComesBack(std::move(picture), std::move(stop), fromSwap);
  return true;
}

bool EditablePicture::IsPictureInMemory() const {
  const std::shared_ptr<CPicture> current = Current();
  return current && current->IsOnMemory();
}

bool EditablePicture::IsPictureComingFromSwap() const {
  const std::shared_ptr<CPicture> current = Current();
  return current && current->IsComingFromSwap();
}

bool EditablePicture::IsPictureShownWhenLanded() const {
  const std::shared_ptr<CPicture> current = Current();
  return current && current->IsShownWhenLanded();
}

QImage EditablePicture::SwapPreview() const {
  const std::shared_ptr<CPicture> current = Current();
  return current ? current->SwapPreview() : QImage();
}

void EditablePicture::SourceMoved(const std::filesystem::path& now) {
  Watch("SourceMoved");
  // Only the first state has a source file; a waiting edit may hold it apart from the history.
  std::vector<std::shared_ptr<CPicture>> states = CPicList;
  if (pending_) {
    states.insert(states.end(), pending_->states.begin(), pending_->states.end());
    states.push_back(pending_->before);
  }
  for (const std::shared_ptr<CPicture>& state : states)
    if (state) state->SourceMoved(now);
}

int64_t EditablePicture::Width() const {
  Watch("Width");
  const std::shared_ptr<CPicture> current = Current();
  return current ? current->Width() : 0;
}

int64_t EditablePicture::Height() const {
  Watch("Height");
  const std::shared_ptr<CPicture> current = Current();
  return current ? current->Height() : 0;
}

bool EditablePicture::Lock(const Owner& owner) {
  Watch("Lock");
  if (!owner || IsLocked())
    return false;
  Locker = owner;
  return true;
}

bool EditablePicture::UnLock(const Owner& owner) {
  Watch("UnLock");
  if (IsOwner(owner))
    Locker.reset();
  return false;
}

bool EditablePicture::IsLocked() const {
  Watch("IsLocked");
  return !Locker.expired();
}

bool EditablePicture::IsOwner(const Owner& owner) const {
  Watch("IsOwner");
  const Owner holder = Locker.lock();
  return owner && holder && holder.get() == owner.get();
}

bool EditablePicture::IsEditted() const {
  Watch("IsEditted");
  const std::shared_ptr<CPicture> saved = LastSavedCPicRef.lock();
  return !saved || saved->IsChanged();
}

std::weak_ptr<CPicture> EditablePicture::StateOnShow() const {
  Watch("StateOnShow");
  return Current();
}

void EditablePicture::Saved(const std::weak_ptr<CPicture>& state) {
  Watch("Saved");
  if (const std::shared_ptr<CPicture> saved = state.lock()) {
    LastSavedCPicRef = saved;
    formTurns_ = saved->QuarterTurns();
  }
}

std::optional<PictureForm> EditablePicture::FormOnShow() const {
  Watch("FormOnShow");
  const std::shared_ptr<CPicture> current = Current();
  if (!Form || !current)
    return Form;
  return Form->Turned(current->QuarterTurns() - formTurns_);
}

std::filesystem::path EditablePicture::SaveToFile(const std::filesystem::path& file, ImgFileSaver::Timing timing) {
  if (!Saver)
    Saver = std::make_shared<ImgFileSaver>();
  Saver->DestF = file;
  Saver->ShownInPart = ShownInPart;
  Saver->Form = FormOnShow();
  const QImage picture = Picture(false);
  // The state written, held weakly: when it leaves the history before the write ends there is
  // nothing to record. The saver that runs this lives inside this picture.
  const std::weak_ptr<CPicture> state = Current();
  ImgFileSaver::Landed landed = [this, state](bool written, std::optional<PictureForm> writtenForm) {
    if (!written)
      return;
    // The file now holds what was written (8 bits where the picture had them): a later save
    // compares with that, as the worker read it after its write (or reads it then, when the
    // writer did not tell it).
    Form = std::move(writtenForm);
    Saved(state);
  };
  // Held for the save: a save that runs to its end waits in an event loop.
  const std::shared_ptr<ImgFileSaver> saver = Saver;
  const bool started = saver->Save(picture, timing, std::move(landed));
  return started ? saver->DestF : std::filesystem::path();
}
