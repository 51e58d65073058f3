#include "picwindows/ImgFileSaver.h"

#include "viewer/ViewerServices.h"

#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/VolumeWrite.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "tasks/WaitedTask.h"
#include "viewer/PictureWrite.h"
#include "viewer/SavePictureStep.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

// Refuses, telling the user why, a save over the file that would lose what it holds or could not
// end well: a picture shown only in part, or what SavePictureStep::WhyNotSavedOver refuses.
bool MayWrite(const std::filesystem::path& file, const QString& shownInPart) {
  const QString why = !shownInPart.isEmpty()
                          ? MC::FillMsg(MC::Msg_Save_ShownInPart(), FileFacts::DisplayName(file), shownInPart)
                          : SavePictureStep::WhyNotSavedOver(file);
  if (why.isEmpty())
    return true;
  JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(why, TextFileIO::PathText(file))});
  return false;
}

// Asked before the write, as once it is done the file holds 8 bits. Save sits on the action
// button, Cancel on the cancel one, which Escape and the window's close press too.
bool AgreesToFewerBits(const std::filesystem::path& file) {
  return ModMessage::Msg_ShowMessage(MC::Msg_Save_FewerBits(), FileFacts::DisplayName(file), MC::Save(), MC::Cancel(),
                                     ModMessage::kWarningIcon);
}

// The form of the file a save step wrote, as its worker read it; none from another writer.
std::optional<PictureForm> WrittenForm(const Task& task) {
  const auto* step = dynamic_cast<const SavePictureStep*>(&task);
  return step ? step->WrittenForm() : std::nullopt;
}

}  // namespace

// A posted save: the task's finish callback lands here on the main thread. The saver holds its
// landings, so a landing still there has its saver.
class ImgFileSaver::Landing {
 public:
  Landing(ImgFileSaver* saver, std::shared_ptr<Task> task, std::filesystem::path file, Landed landed)
      : saver_(saver), task_(std::move(task)), file_(std::move(file)), landed_(std::move(landed)) {}

  ImgFileSaver* saver_;
  std::shared_ptr<Task> task_;
  std::filesystem::path file_;
  Landed landed_;
};

ImgFileSaver::~ImgFileSaver() = default;

bool ImgFileSaver::Save(const QImage& picture, Timing timing, Landed landed) {
  endedByUser_ = false;
  if (DestF.empty())
    return false;
  if (!MayWrite(DestF, ShownInPart))
    return false;
  // What the file holds is its form read with the picture; a picture from elsewhere has its
  // file's form read now, by the name's bytes: on a volume that may not answer, on the volume's
  // own thread. A save whose volume has not said in time is told, not made without the form
  // (fewer bits would be written without asking).
  std::optional<PictureForm> form = Form;
  if (!form)
    form = VolumeFacts::Ask<PictureForm>(DestF, "picture form", [file = DestF] { return PictureForm::Of(file); });
  if (!form) {
    VolumeWrite::TellNotAnswered(MC::Act_SaveImg(), DestF);
    return false;
  }
  if (PictureWrite::WritesFewerBits(picture, *form) && !AgreesToFewerBits(DestF)) {
    endedByUser_ = true;
    return false;
  }
  return Start(picture, timing, std::move(landed), *form);
}

bool ImgFileSaver::Start(const QImage& picture, Timing timing, Landed landed, const PictureForm& form) {
  SaveTask = PictureOutputService::Get()->MakeSavePicture(picture, DestF, nullptr, false, {}, form);
  if (!SaveTask)
    return false;
  // What a later save keeps and compares with is read by the worker, after its write.
  if (const auto step = std::dynamic_pointer_cast<SavePictureStep>(SaveTask))
    step->KeepWrittenForm();
  if (timing == Timing::RunToEnd) {
    // Told here, before the caller offers anything in its place (Save As).
    SaveTask->SetTelling(Task::Telling::Itself);
    const std::shared_ptr<Task> task = SaveTask;
    bool ended = false;
    {
      const QScopedValueRollback waiting(waiting_, true);
      ended = WaitedTask::PostAndWait(TaskMng::BackGround(), task);
    }
    if (!ended) {
      // The user cancelled, or the application quits: the write is left to the task manager (a
      // cancelled one writes nothing), and nothing else is offered meanwhile.
      task->SetTelling(Task::Telling::ByManager);
      endedByUser_ = true;
      return false;
    }
    const bool written = task->Outcome().IsDone();
    JobFailures::Tell(task->TaskName(), task->Failures());
    if (landed)
      landed(written, WrittenForm(*task));
    return written;
  }
  auto landing = std::make_shared<Landing>(this, SaveTask, DestF, std::move(landed));
  pending_.push_back(landing);
  // Weak: a saver gone meanwhile took its landings with it, and nothing lands.
  SaveTask->SetOnFinish([weak = std::weak_ptr<Landing>(landing)] {
    if (const std::shared_ptr<Landing> held = weak.lock()) held->saver_->Land(held);
  });
  TaskMng::BackGround()->AddTask(SaveTask);
  return true;
}

void ImgFileSaver::Land(const std::shared_ptr<Landing>& landing) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), landing), pending_.end());
  // A failure is told by the task manager that ran the save.
  const bool written = landing->task_->Outcome().IsDone();
  std::optional<PictureForm> form = WrittenForm(*landing->task_);
  // The task holds this landing's callback: let go of the task so that neither outlives the other.
  landing->task_.reset();
  if (landing->landed_)
    landing->landed_(written, std::move(form));
}
