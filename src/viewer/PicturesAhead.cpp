#include "viewer/PicturesAhead.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskOutcome.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace PicturesAhead {
namespace {

struct Picture {
  QImage image;
  PictureForm form;
};

using Key = std::pair<fs::path, Read>;

QImage ReadNow(const fs::path& file, Read read) {
  switch (read) {
    case Read::Plain: return OSLib::OpenAsPictureByCoreGraphics(file);
    case Read::WithAlpha: return OSLib::OpenAsPictureWithAlpha(file);
    case Read::FormOnly: break;
  }
  return {};
}

// The pictures read ahead and not taken yet, main thread only: kept while the command that
// asked for them runs again.
std::map<Key, Picture>& Kept() {
  static auto* kept = new std::map<Key, Picture>;
  return *kept;
}

// Reads the wanted pictures on a worker; each result is handed over on the main thread.
class TReadAhead : public Task {
 public:
  explicit TReadAhead(std::vector<Wanted> wanted) : wanted_(std::move(wanted)) {}
  QString FullTypeName() const override { return QStringLiteral("TReadAhead"); }
  // After the finish, on the main thread.
  std::map<Key, Picture> TakeRead() {
    std::lock_guard lock(mutex_);
    return std::exchange(read_, {});
  }

 protected:
  void Open() override {
    SetVisible(false);
    SetTelling(Telling::Quiet);  // the command tells a picture that did not come
  }
  Variant RunTask(const Variant&) override {
    for (const Wanted& one : wanted_) {
      if (IsCanceled()) break;
      Picture picture;
      try {
        picture.image = ReadNow(one.file, one.read);
        picture.form = PictureForm::Of(one.file);
      } catch (const std::exception& e) {
        // Read as a file that gives no picture: the command tells it as it does any.
        ErrMng::LogError(QStringLiteral("PicturesAhead"), e);
      }
      std::lock_guard lock(mutex_);
      read_[{one.file, one.read}] = std::move(picture);
    }
    return {};
  }

 private:
  const std::vector<Wanted> wanted_;
  std::mutex mutex_;
  std::map<Key, Picture> read_;
};

std::shared_ptr<TaskMng> Readers() {
  static const std::shared_ptr<TaskMng> readers = std::make_shared<TaskMng>(2, 5);
  return readers;
}

}  // namespace

bool Ready(const QString& job, const std::vector<Wanted>& wanted, std::function<void()> again) {
  const VolumeFacts::MountTable table;
  std::vector<Wanted> ahead;
  for (const Wanted& one : wanted)
    if (!Kept().count({one.file, one.read}) && table.MayNotAnswer(one.file)) ahead.push_back(one);
  if (ahead.empty()) return true;

  const auto task = MakeTask<TReadAhead>(ahead);
  // Set once the reads came or were given up: whichever is first decides.
  const auto decided = std::make_shared<bool>(false);
  task->SetOnFinish([task = std::weak_ptr<TReadAhead>(task), decided, again = std::move(again)] {
    const std::shared_ptr<TReadAhead> done = task.lock();
    if (*decided || !done || done->IsCanceled()) return;
    *decided = true;
    std::map<Key, Picture> read = done->TakeRead();
    for (auto& [key, picture] : read) Kept()[key] = std::move(picture);
    // What the command does not take now is not kept for later.
    ErrMng::Guarded(again);
    for (const auto& [key, picture] : read) Kept().erase(key);
  });
  QTimer::singleShot(VolumeFacts::kUserAskGivenUp, QCoreApplication::instance(),
                     [task = std::weak_ptr<TReadAhead>(task), decided, job, ahead] {
                       if (*decided) return;
                       *decided = true;
                       if (const std::shared_ptr<TReadAhead> held = task.lock()) held->ReqCancel();
                       std::vector<TaskOutcome> failures;
                       for (const Wanted& one : ahead)
                         failures.push_back(TaskOutcome::SystemError(ETIMEDOUT, TextFileIO::PathText(one.file)));
                       JobFailures::Tell(job, failures);
                     });
  Readers()->AddTask(task);
  return false;
}

bool AtHand(const fs::path& file, Read read) {
  return Kept().count({file, read}) || !VolumeFacts::MayNotAnswer(file);
}

QImage Take(const fs::path& file, Read read, PictureForm* form) {
  const auto kept = Kept().find({file, read});
  if (kept == Kept().end()) {
    if (form) *form = PictureForm::Of(file);
    return ReadNow(file, read);
  }
  Picture picture = std::move(kept->second);
  Kept().erase(kept);
  if (form) *form = std::move(picture.form);
  return picture.image;
}

PictureForm FormOf(const fs::path& file) {
  PictureForm form;
  Take(file, Read::FormOnly, &form);
  return form;
}

}  // namespace PicturesAhead
