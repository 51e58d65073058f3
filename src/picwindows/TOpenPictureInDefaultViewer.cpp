#include "picwindows/TOpenPictureInDefaultViewer.h"

#include "picwindows/PictureViewerMng.h"

#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"


namespace PictureViewerMng {

void TOpenPictureInDefaultViewer::Open() {
  if (ParamFL.Count() == 0) {
    ReqCancel();
    return;
  }
  SetTaskName(MC::Act_OpenFile());
  SetTaskInfo(MC::Waiting_r());
}

Variant TOpenPictureInDefaultViewer::RunTask(const Variant&) {
  ParamFL.Update();
  const int64_t n = ParamFL.Count();
  for (int64_t i = 0; i < n && !IsTRaskCanceled; ++i) {
    const std::filesystem::path item = ParamFL.GetFileAtIndex(i);
    // One gone meanwhile is passed over; one on a volume that has not answered yet goes to the
    // viewer, which opens it when the volume answers.
    if (!FileFacts::IsMissing(item)) {
      const std::shared_ptr<OrvelFile> file = MakeFile<OrvelFile>(item);
      SetTaskInfo(MC::FillMsg(MC::Opening_r(), file->DisplayName()));
      FIcon = file->Icon(32, true);
      PictureViewerMng::Open(file);
    }
    SetProgress(static_cast<int>(i * 100 / n));
  }
  SetTaskInfo(MC::Finished());
  ParamFL = FList();
  return Variant();
}

}  // namespace PictureViewerMng
