#include "export/ClipboardTasks.h"

#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "core/PictureObject.h"

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace {

constexpr auto kCancelCheck = std::chrono::milliseconds(20);

// Runs work on the main thread and waits for its answer; an exception of work is rethrown here.
// Gives up, answering nothing, once task is cancelled: the quit cancels the running tasks and
// then waits for their workers, so it would never serve the call. work owns all it touches,
// since it may still run after the wait gave up.
template <class Result>
std::optional<Result> OnMainThread(const Task& task, std::function<Result()> work) {
  if (MainThread::IsMainThread()) return work();
  auto answer = std::make_shared<std::promise<Result>>();
  std::future<Result> answered = answer->get_future();
  const bool posted = MainThread::Post([work = std::move(work), answer] {
    try {
      answer->set_value(work());
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  });
  if (!posted) throw NilObjectException(QStringLiteral("Clipboard: no main thread"));
  while (answered.wait_for(kCancelCheck) != std::future_status::ready)
    if (task.IsCanceled()) return std::nullopt;
  return answered.get();
}

}  // namespace

void TGetImgFromClipBoard::Open() {
  SetTaskName(QStringLiteral("GetClipBoardImg"));
  SetVisible(false);
}

Variant TGetImgFromClipBoard::RunTask(const Variant&) {
  const std::optional<QImage> picture = OnMainThread<QImage>(*this, &ClipboardPicture::Read);
  return PictureObject::ToVariant(picture.value_or(QImage()));
}

void TSetImgToClipBoard::Open() { SetTaskName(QStringLiteral("SetImgtoClipBoard")); }

Variant TSetImgToClipBoard::RunTask(const Variant& param) {
  const QImage picture = PictureObject::FromVariant(param);
  if (!picture.isNull()) {
    OnMainThread<bool>(*this, [picture] {
      ClipboardPicture::Replace(picture);
      return true;
    });
  }
  return Variant();
}
