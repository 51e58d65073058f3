#pragma once
// The ways a user writes a picture over its file or from it, as the write-path tests drive them
// with the picture edits registered: a turn saved with the picture viewer's Ctrl+S, a turn as a
// batch edit of a folder window's selection answered 上書き保存, a change of format in place
// from the folder window, and the export conversion into a folder. Main thread.
#include "WritePathsFixture.h"

#include "files/FList.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/TExchangeImgFormat.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/TPicEditTurn.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/ImgFileSaver.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include <filesystem>
#include <initializer_list>

namespace ExportTest {

class UserWritesFixture : public WritePathsFixture {
 protected:
  UserWritesFixture() { PicEditRegistration::Register(); }

  // Turns the file in a picture viewer (right for each true, left for each false) and saves it
  // with Ctrl+S, which follows a save it cannot make with Save As.
  void TurnAndSaveInViewer(const std::filesystem::path& file, std::initializer_list<bool> turns) {
    const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
    const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    int64_t done = 0;
    for (const bool right : turns) {
      tab->GetEditor()->PostTask(MakeTask<TPicEditTurn>(QImage(), right));
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == done + 1; }));
      ++done;
    }
    EXPECT_TRUE(PictureViewerMng::SavePicture(tab, true, ImgFileSaver::Timing::RunToEnd));
    viewer->Close(false);
  }

  // Turns the file as a batch edit of a folder window's selection, overwriting it.
  void TurnInBatch(const std::filesystem::path& file, bool right) {
    const auto viewer = ViewerOn(file.parent_path());
    Select(viewer, {file.filename().c_str()});
    dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
    EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, MakeTask<TPicEditTurn>(QImage(), right),
                                                                        false));
    RunPosted();
  }

  // Changes the file's format in place from its folder window (type: "TIFF", "JPEG", "PNGf");
  // the file of the new format.
  std::filesystem::path ConvertInPlace(const std::filesystem::path& file, const char* type, const char* extension) {
    const auto viewer = ViewerOn(file.parent_path());
    Select(viewer, {file.filename().c_str()});
    EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QString::fromLatin1(type)));
    RunPosted();
    return file.parent_path() / (file.stem().native() + "." + extension);
  }

  // Exports a copy of the file in another format into the folder "out" beside it; the copy.
  static std::filesystem::path Export(const std::filesystem::path& file, const char* type, const char* extension) {
    const std::filesystem::path out = file.parent_path() / "out";
    std::filesystem::create_directory(out);
    const auto job = MakeTask<TExchangeImgFormat>(std::make_shared<FList>(file),
                                                  OrvelGraphicsExporter::GetOrvelGraphicsExporter(QString::fromLatin1(type)),
                                                  out, QString::fromLatin1(extension));
    job->Run(Variant());
    EXPECT_EQ(job->ErrorCode(), 0);
    return out / (file.stem().native() + "." + extension);
  }

  ServiceScope editsScope_ = PictureEditService::Install(PictureEditService::Get());
};

}  // namespace ExportTest
