/*
 * Works through the list in order, drawing and applying one icon per file, and records a refusal
 * as a failure so the loop goes on. The last existing file is remembered on the way and revealed
 * after the loop.
 */
#include "export/TMakeIcon.h"

#include "export/IconMaker.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/NSWorkSpace.h"

// A null maker is replaced here because RunTask dereferences ParamMaker without a check.
TMakeIcon::TMakeIcon(std::optional<Files> files, std::shared_ptr<IconMaker> maker)
    : ParamOF(std::move(files)), ParamMaker(maker ? std::move(maker) : std::make_shared<IconMaker>()) {}

TMakeIcon::~TMakeIcon() = default;

void TMakeIcon::Open() { SetTaskName(MC::Act_CreateIcon()); }

Variant TMakeIcon::RunTask(const Variant&) {
  // An empty list is not nullopt: it skips the loop and still finishes at 100.
  if (!ParamOF) {
    SetOutcome(TaskOutcome::NoInput());
    return Variant();
  }
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_CreateIcon()));
  const Files& files = *ParamOF;
  const size_t n = files.size();
  std::shared_ptr<OrvelFile> last;
  for (size_t i = 0; i < n; ++i) {
    // ReqCancel has set code 2 already.
    if (IsCanceled()) return Variant();
    const std::shared_ptr<OrvelFile>& file = files[i];
    if (!file) throw NilObjectException(QStringLiteral("TMakeIcon: no file at ") + QString::number(i));
    if (file->Exists()) {
      // Set before drawing, so a file whose icon was refused can still be revealed.
      last = file;
      const QImage icon = ParamMaker->CreateIconImg(file, IconMaker::kIconSize);
      QString whyNot;
      // A refusal the desktop gave no words for still says what was not done.
      if (!icon.isNull() && !ParamMaker->ApplyIcon(file, icon, &whyNot))
        AddFailure(TaskOutcome::Failed(whyNot.isEmpty() ? MC::Msg_CannotCreateIcon() : whyNot,
                                       TextFileIO::PathText(file->FolderItem())));
    }
    // Missing files count too: three files give 33, 66, 100.
    SetProgress(static_cast<int>(double(i + 1) / double(n) * 100));
  }
  if (ParamShowAtFin && last) {
    // The file manager is asked from the main thread, like every desktop call that may block.
    const std::filesystem::path shown = last->FolderItem();
    // The path is captured by value because the posted call may outlive this function's locals.
    MainThread::Post([shown] {
      ErrMng::Guarded([&shown] {
        CocoaLibMod::NSWorkSpace::sharedWorkspace()->selectFileInFileViewerRootedAtPath(shown, {});
      });
    });
  }
  SetTaskInfo(MC::Finished());
  SetProgress(100);
  return Variant();
}
