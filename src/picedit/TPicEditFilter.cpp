/*
 * Connects a PictureFilter to the task system: the filter comes from the constructor, the archive
 * or the settings dialog, and RunTask applies it to ParamImg. The filter object also carries the
 * run's state, so GetProgress reads from it and TaskCanceled writes its stop flag while the worker
 * is busy in AcceptFilterToPicture.
 */
#include "picedit/TPicEditFilter.h"

#include "picedit/WinFilterCustom_IF.h"

#include "messages/MC.h"

#include <utility>

namespace {

std::shared_ptr<PictureFilter> FilterFromText(const QByteArray& text) {
  auto filter = std::make_shared<PictureFilter>();
  filter->InitWithArchive(text);
  return filter;
}

}  // namespace

const TaskParamTable<TPicEditFilter>& TPicEditFilter::Params() {
  static const TaskParamTable<TPicEditFilter> table = [] {
    using Table = TaskParamTable<TPicEditFilter>;
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TPicEditFilter"));
    // Reading builds a new filter object and does not alter the one held before.
    rows.Add("ParamFilter", VarKind::Text,
             [](const TPicEditFilter& task) { return task.ParamFilter ? Variant(task.ParamFilter->Archive()) : Variant(); },
             [](TPicEditFilter& task, const Variant& text) { task.ParamFilter = FilterFromText(text.ToText()); });
    return rows;
  }();
  return table;
}

TPicEditFilter::TPicEditFilter(QImage picture, const std::shared_ptr<PictureFilter>& filter)
    : ParamImg(std::move(picture)) {
  if (filter) {
    ParamFilter = std::make_shared<PictureFilter>(*filter);
  } else {
    // The identity, which must not divide by zero when it runs unchanged.
    ParamFilter = std::make_shared<PictureFilter>(3);
    ParamFilter->Weight = 1;
  }
}

void TPicEditFilter::Open() { SetTaskName(MC::Act_ApplyFilter()); }

int TPicEditFilter::GetProgress() { return ParamFilter ? static_cast<int>(ParamFilter->Progress.load()) : 0; }

bool TPicEditFilter::SettingRequested(const QImage& picture) {
  if (picture.isNull()) return false;
  std::unique_ptr<WinFilterCustom_IF> dialog = WinFilterCustom_IF::Make(nullptr);
  if (!dialog) return false;
  dialog->SetPreviewSource(picture);
  dialog->ShowModal();
  // The answer and the preview are fetched before the dialog is closed. Without a confirmed OK,
  // both ParamFilter and the stored preview stay as they were.
  const std::shared_ptr<Dictionary> answer = dialog->GetSettingDict();
  const QImage preview = dialog->GetPreviewOfresult();
  dialog->CloseSetting();
  if (!answer || !answer->Value(Variant("UserSelectedOK")).ToBoolean()) return false;
  ParamFilter = FilterFromText(answer->Value(Variant("FilterString")).ToText());
  SetPreviewOfResult(preview);
  return true;
}

QImage TPicEditFilter::RunTask(const QImage& picture) {
  if (ParamImg.isNull()) ParamImg = picture;
  if (ParamImg.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  // Catches a cancel that came before the filter started.
  if (IsCanceled() || !ParamFilter) return QImage();
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_ApplyFilter()));
  ParamFilter->AcceptFilterToPicture(ParamImg);
  if (IsCanceled()) return QImage();
  // Answering and emptying ParamImg in one step makes the next run take its new input instead of
  // filtering this result again.
  return std::exchange(ParamImg, QImage());
}

void TPicEditFilter::TaskCanceled() {
  if (ParamFilter) ParamFilter->ShouldStop = true;
}

// Without a filter there is nothing to restore from, so no archive is made.
std::shared_ptr<Dictionary> TPicEditFilter::ArchiveTask() {
  return ParamFilter ? Params().Write(*this) : nullptr;
}

void TPicEditFilter::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
