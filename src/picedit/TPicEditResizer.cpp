/*
 * Resizes a picture by the rule held in ParamResizer. The rule travels as text under the key
 * "Resizer", both in the archive and in the dialog's answer, and either way
 * PictureResizer::InitWithArchive parses it. The run itself hands the work to the rule and
 * translates an empty result into a task outcome.
 */
#include "picedit/TPicEditResizer.h"

#include "picedit/WinPicEdit_Resizer.h"

#include "core/ErrMng.h"
#include "messages/MC.h"

namespace {

const QString kTaskSender = QStringLiteral("TPicEditResizer");

}  // namespace

const TaskParamTable<TPicEditResizer>& TPicEditResizer::Params() {
  static const TaskParamTable<TPicEditResizer> table = [] {
    using Table = TaskParamTable<TPicEditResizer>;
    Table rows(Table::Mark::Signed);
    rows.Add(
        "Resizer", VarKind::Text,
        [](const TPicEditResizer& task) {
          return Variant(DictionaryServices::Dictionary_Description(task.ParamResizer.ArchiveAsDict()));
        },
        [](TPicEditResizer& task, const Variant& value) { task.ParamResizer.InitWithArchive(value.ToText()); });
    // For readers of the archive; never read back.
    rows.Add("ArchiveInfoText", VarKind::Text,
             [](const TPicEditResizer&) { return Variant(MC::Act_AdjustSize() + QLatin1Char(' ')); }, nullptr);
    return rows;
  }();
  return table;
}

TPicEditResizer::TPicEditResizer(QImage picture, const PictureResizer& rule)
    : ParamImg(std::move(picture)), ParamResizer(rule) {}

void TPicEditResizer::Open() { SetTaskName(MC::Act_AdjustSize()); }

std::unique_ptr<PicEditSettingExecutable> TPicEditResizer::NewSettingDialog() {
  return std::make_unique<WinPicEdit_Resizer>();
}

bool TPicEditResizer::SettingRequested(const QImage& picture) {
  const std::unique_ptr<PicEditSettingExecutable> dialog = NewSettingDialog();
  dialog->ShowWithPreviwPicture(picture, nullptr);
  // The settings are read before the dialog is closed; a dialog that was not confirmed yields
  // null, and the rule stays unchanged.
  const std::shared_ptr<Dictionary> answer = dialog->IsUserAnserOk() ? dialog->GetSettingDict() : nullptr;
  dialog->CloseSetting();
  if (!answer) return false;
  const Variant key("Resizer");
  // A confirmed answer without this key keeps the present rule and still counts as accepted.
  if (answer->HasKey(key)) ParamResizer.InitWithArchive(answer->Value(key).ToText());
  return true;
}

QImage TPicEditResizer::RunTask(const QImage& picture) {
  if (ParamImg.isNull()) ParamImg = picture;
  // The run goes on with a null picture, but NoInput stands: the failure check below applies only
  // when there was a picture to resize.
  if (ParamImg.isNull()) SetOutcome(TaskOutcome::NoInput());
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_AdjustSize()));
  QImage result = ParamResizer.Resize(ParamImg);
  // A rule that makes no picture is a failure: a batch must not pass nothing on as a result.
  if (result.isNull() && !ParamImg.isNull())
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Cannot(), MC::Act_AdjustSize())));
  SetTaskInfo(MC::Finished());
  SetProgress(100);
  return result;
}

std::shared_ptr<Dictionary> TPicEditResizer::ArchiveTask() { return Params().Write(*this); }

void TPicEditResizer::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  if (!dict) return;
  // Both a rejected dictionary and an exception from parsing the rule end as log rows, so the
  // caller is not told that loading failed. A null dictionary is passed over without a row.
  try {
    if (!Params().Read(*this, dict)) ErrMng::LogError(kTaskSender, QStringLiteral("Invalid SignedDict"));
  } catch (const std::exception& e) {
    ErrMng::LogError(kTaskSender, QStringLiteral("fail to Resizer.InitWithArchive: ") + ErrMng::ExceptionText(e));
  }
}
