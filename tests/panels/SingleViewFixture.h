#pragma once
// A single-picture panel of 400 x 300 on a real folder (three pictures, a text file, a folder
// holding one picture), driven by a real viewer whose window hands the panel its folder and
// number the way the folder window does while the tab is in single view. The picture loaders
// are the real ones, held at a gate until the test lets each go.
#include "PanelFixture.h"
#include "core/InputState.h"
#include "core/MPicMng.h"
#include "files/FList.h"
#include "panels/OrvelSingleViewPanel.h"
#include "picview/MivoImgViewButton.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OpenImageStep.h"
#include "viewer/ViewerBaseWindow.h"
#include "support/FakeViewerServices.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <future>
#include <mutex>

namespace PanelTest {

// The real picture loader, held before its work until Let.
class GatedOpen : public OpenImageStep {
 public:
  explicit GatedOpen(std::filesystem::path file) : OpenImageStep(std::move(file)) {}
  void Let() {
    std::call_once(let_, [this] { gate_.set_value(); });
  }
  bool Started() const { return started_.load(); }
  // Its finish call has been posted to the main thread.
  bool FinishPosted() const { return finishPosted_.load(); }

 protected:
  Variant RunTask(const Variant& param) override {
    started_ = true;
    opened_.wait();
    return OpenImageStep::RunTask(param);
  }
  void Finish() override {
    OpenImageStep::Finish();
    finishPosted_ = true;
  }

 private:
  std::promise<void> gate_;
  std::shared_future<void> opened_ = gate_.get_future().share();
  std::once_flag let_;
  std::atomic<bool> started_{false};
  std::atomic<bool> finishPosted_{false};
};

// A picture of one colour, or (gradient) one whose every pixel differs from its neighbours.
inline void WritePicture(const fs::path& file, int width, int height, const QColor& color, bool gradient = false) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(color);
  if (gradient)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 4 % 256, y * 4 % 256, (x + y) % 256));
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

class SingleViewFixture : public Fixture {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  // Half the smaller side: the placeholder's size.
  static constexpr int kPlaceholder = 150;

  SingleViewFixture() {
    dir_ = temp_.Path() / "pics";
    fs::create_directories(dir_ / "5-sub");
    WritePicture(dir_ / "1-grad.png", kWidth, kHeight, Qt::white, true);
    WritePicture(dir_ / "2-green.png", 800, 600, QColor(0, 200, 0));
    WritePicture(dir_ / "3-blue.png", 30, 80, QColor(0, 0, 220));
    std::ofstream(dir_ / "4-note.txt") << "text";
    WritePicture(dir_ / "5-sub" / "inner.png", 20, 20, QColor(200, 0, 200));

    auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
    edits->OpenImage = [this](const fs::path& file) {
      auto loader = MakeTask<GatedOpen>(file);
      loaders_.push_back(loader);
      if (letAll_) loader->Let();
      return loader;
    };
    auto pictureWindows = std::make_shared<TestSupport::FakePictureWindows>();
    pictureWindows->openBackground = [this](const FList& files) {
      for (const fs::path& file : files.GetFiles()) opened_.push_back(file.filename().string());
    };
    auto info = std::make_shared<TestSupport::FakeFileInfo>();
    info->quickLookShown = [this] { return quickLook_; };
    info->quickLookShow = [this](const fs::path&) { quickLook_ = true; };
    info->quickLookHide = [this] { quickLook_ = false; };
    scopes_.push_back(PictureEditService::Install(edits));
    scopes_.push_back(PictureWindowsService::Install(pictureWindows));
    scopes_.push_back(FileInfoService::Install(info));

    // Listed once and never reloaded behind the test's back.
    folder_ = MakeFile<OrvelFolder>(dir_, nullptr, true);
    EXPECT_EQ(folder_->Count(), 5);
    EXPECT_EQ(folder_->GetContentsAtNum(5)->FolderItem(), dir_ / "5-sub");
    viewer_ = ViewerInterface::Create();
    viewer_->Open(folder_);
    TestSupport::ProbeViewerWindow& window = ProbeOf(viewer_->ViewerWindow());
    window.viewRange = [this] { return panel_.ViewRange(); };
    window.viewCount = [this] { return Coordinates::sSize{panel_.GetXCount(), panel_.GetYCount()}; };
    // The folder window's status update while the tab shows a single picture.
    window.statusChanged = [this](const std::shared_ptr<ViewerWindowStatus>& status) {
      const std::shared_ptr<ViewerStatus> entry = status->GetStatus();
      if (!entry->SingleView) return;
      if (panel_.CrFolder() != status->GetFolder()) panel_.SetFolder(status->GetFolder());
      if (panel_.FirstNum() != entry->FirstIndex + 1) panel_.SetFirstNum(entry->FirstIndex + 1);
      panel_.Redraw();
    };
    // The window's periodic contents check would redraw the panel at moments of its own
    // choosing; the tests say when the window redraws.
    window.Updater()->SetManualTicks(true);
    panel_.SetViewerSelfInterface(viewer_);
    panel_.resize(kWidth, kHeight);
    panel_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel_));
  }

  ~SingleViewFixture() override {
    // No worker may outlive the test: a picture still opening at exit would run into the
    // program's teardown.
    for (const auto& loader : loaders_) loader->Let();
    if (const std::shared_ptr<TaskMng> background = viewer_->Background())
      TestSupport::PumpUntil([&] { return !background->IsRunning(); });
    if (ViewerBaseWindow* window = viewer_->ViewerWindow())
      if (const auto previews = window->Updater()->LoaderTM())
        TestSupport::PumpUntil([&] { return !previews->IsRunning(); });
    panel_.SetViewerSelfInterface(nullptr);
    viewer_->Close();
    FolderViewerMng::ViewerMng_UnRegisterViewerSelf(viewer_);
    while (!scopes_.empty()) scopes_.pop_back();
  }

  // The picture loading, the picture viewers and the quick preview, scripted for the test.
  std::vector<ServiceScope> scopes_;

  // The tab in single view on item n, selected, as the window leaves it.
  void ShowItem(int64_t n) {
    viewer_->SelectAtNum(n, false, false);
    viewer_->Status()->GetStatus()->SingleView = true;
    viewer_->Status()->GetStatus()->FirstIndex = n - 1;
    viewer_->Redraw(true);
    ASSERT_EQ(panel_.FirstNum(), n);
  }
  // ShowItem with its loader let go at once and its finish handled.
  void ShowSettled(int64_t n) {
    letAll_ = true;
    for (const auto& loader : loaders_) loader->Let();
    ShowItem(n);
    ASSERT_NE(panel_.TLoader(), nullptr);
    Finish(LastLoader());
  }
  // ShowSettled for a picture, which then shows.
  void ShowLoaded(int64_t n) {
    ShowSettled(n);
    ASSERT_EQ(panel_.State(), OrvelSingleViewPanel::ShownState::Shown);
  }
  // Lets the loader go and runs what its finish posted to the main thread.
  static void Finish(const std::shared_ptr<GatedOpen>& loader) {
    loader->Let();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return loader->FinishPosted(); }));
    QCoreApplication::sendPostedEvents();
  }
  std::shared_ptr<GatedOpen> LastLoader() const { return loaders_.empty() ? nullptr : loaders_.back(); }

  int64_t FirstIndex() { return viewer_->Status()->GetStatus()->FirstIndex; }
  bool SingleView() { return viewer_->Status()->GetStatus()->SingleView; }
  fs::path ItemPath(int64_t n) { return folder_->GetContentsAtNum(n)->FolderItem(); }

  // The centre of a button as it was last laid out.
  QPoint Centre(OrvelSingleViewPanel::Button button) {
    const Coordinates::sRect r = panel_.ButtonOf(button)->GetArea();
    return QPoint(int(r.x + r.w / 2), int(r.y + r.h / 2));
  }
  void Click(QPoint p) {
    QTest::mouseClick(&panel_, Qt::LeftButton, Qt::NoModifier, p);
  }

  ScopedFakeInput input_;
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  fs::path dir_;
  std::shared_ptr<OrvelFolder> folder_;
  std::shared_ptr<ViewerInterface> viewer_;
  OrvelSingleViewPanel panel_;
  std::vector<std::shared_ptr<GatedOpen>> loaders_;
  bool letAll_ = false;
  std::vector<std::string> opened_;
  bool quickLook_ = false;
};

}  // namespace PanelTest
