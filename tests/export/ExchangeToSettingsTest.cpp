// The registered exporter in the folder viewer's format change and batch edit: the quality
// chosen in its settings dialog is the one the converted file is written with, and each format's
// dialog shows a file of that format with the size it will be written at.
#include "export/ExportRegistration.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"

#include "picedit/PicEditRegistration.h"
#include "viewer/ViewerServices.h"

#include "messages/MC.h"
#include "osbridge/JpegEncoder.h"
#include "support/StoppableBindfs.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include <QBuffer>

#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

// The program's exporter and edits registered over a picture output whose posted jobs are kept
// for the test to run.
class ExchangeToSettings : public ViewerTest::ViewerCommandsFixture {
 protected:
  ExchangeToSettings() {
    output_->post = [this](const std::shared_ptr<Task>& task) { posted.push_back(task); };
    ExportRegistration::Register();
    PicEditRegistration::Register();
  }

  std::vector<std::shared_ptr<Task>> posted;
  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope outputScope_ = PictureOutputService::Install(output_);
  ServiceScope editsScope_ = PictureEditService::Install(PictureEditService::Get());
};

TEST_F(ExchangeToSettings, JpegAtQuality20WritesLessThanAt95) {
  const fs::path folder = MakeFolder("Conv");
  QImage photo(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x ^ y, (x * 3) & 255, (y * 5) ^ x));
  for (const char* name : {"a.png", "b.png"}) ASSERT_TRUE(photo.save(QString::fromUtf8((folder / name).c_str())));
  auto viewer = ViewerOn(folder);

  const auto convert = [&](const char* name, int quality) -> int64_t {
    viewer->Folder()->SelectNone();
    Select(viewer, {name});
    bool asked = false;
    QTimer::singleShot(0, [&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<WinOrvelGraphicsExporterSettimgsWithResizer*>(window);
            dialog && dialog->isVisible()) {
          asked = true;
          dialog->SlQuality()->setValue(quality);
          dialog->PBOK()->click();
        }
    });
    posted.clear();
    if (!ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("JPEG"))) return -1;
    EXPECT_TRUE(asked);
    if (posted.size() != 1) return -1;
    TaskMng::BackGround()->AddTask(posted[0]);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return posted[0]->IsFinished(); }));
    EXPECT_EQ(posted[0]->ErrorCode(), 0);
    const fs::path written = folder / fs::path(name).replace_extension(".jpg");
    return fs::exists(written) ? int64_t(fs::file_size(written)) : -1;
  };
  const int64_t at20 = convert("a.png", 20);
  const int64_t at95 = convert("b.png", 95);
  ASSERT_GT(at20, 0);
  ASSERT_GT(at95, 0);
  EXPECT_LT(at20, at95);
}

// Selected after a flat BMP, a photo in JPEG: the JPEG settings preview the photo, and their
// estimate is near the size the mirrored photo is written at.
TEST_F(ExchangeToSettings, EachFormatOfABatchEditShowsItsFirstFileAndEstimatesItsWrittenSize) {
  ExportTest::SettingsDialogsConfirmed settings;

  const fs::path folder = MakeFolder("Batch");
  QImage flat(300, 200, QImage::Format_RGB32);
  flat.fill(qRgb(90, 140, 200));
  ASSERT_TRUE(flat.save(QString::fromUtf8((folder / "a.bmp").c_str())));
  // Smooth fields under grain, as a camera gives.
  std::mt19937 generator(7);
  std::normal_distribution<double> grain(0.0, 6.0);
  QImage photo(900, 600, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) {
      const auto channel = [&](double base) { return std::clamp(int(base + grain(generator)), 0, 255); };
      photo.setPixel(x, y, qRgb(channel(60 + x / 6), channel(80 + y / 4), channel(200 - (x + y) / 10)));
    }
  ASSERT_TRUE(photo.save(QString::fromUtf8((folder / "b.jpg").c_str()), "JPEG", 90));
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.bmp", "b.jpg"});
  dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite

  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, PictureEditService::Get()->Reflect(false, true), false));
  ASSERT_EQ(posted.size(), 1u);
  TaskMng::BackGround()->AddTask(posted[0]);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return posted[0]->IsFinished(); }));
  EXPECT_EQ(posted[0]->ErrorCode(), 0);

  const auto jpeg = std::find_if(settings.shown.begin(), settings.shown.end(),
                                 [](const ExportTest::SettingsDialogsConfirmed::Shown& shown) { return shown.format == "JPEG"; });
  ASSERT_NE(jpeg, settings.shown.end());
  EXPECT_EQ(jpeg->preview, photo.size());
  const double written = double(fs::file_size(folder / "b.jpg"));
  EXPECT_LT(double(jpeg->estimate), written * 1.5) << written;
  EXPECT_GT(double(jpeg->estimate), written / 1.5) << written;
}

// Ctrl+A on JPEGs of four qualities and three samplings, 左右反転, 上書き保存: the options
// dialog starts at the first file's quality and says each keeps its own; left so, each JPEG is
// written at its own quality and sampling. A quality the user sets is every file's, each still
// at its own sampling.
TEST_F(ExchangeToSettings, ABatchOverJpegsKeepsEachOnesQualityUnlessTheDialogSetsOne) {

  QImage photo(96, 64, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 7) ^ y, (y * 11) & 255, (x * y) % 251));
  struct Jpeg {
    const char* name;
    int quality;
    JpegEncoder::Layout sampling;
  };
  const JpegEncoder::Layout s420{{{2, 2}, {1, 1}, {1, 1}}}, s444{{{1, 1}, {1, 1}, {1, 1}}}, s422{{{2, 1}, {1, 1}, {1, 1}}};
  const Jpeg jpegs[] = {{"q30.jpg", 30, s420}, {"q70.jpg", 70, s444}, {"q85.jpg", 85, s422}, {"q92.jpg", 92, s420}};

  const std::optional<int> set[] = {std::nullopt, 50};
  for (const std::optional<int>& chosen : set) {
    SCOPED_TRACE(chosen ? "a quality set in the dialog" : "the dialog left as it opened");
    const fs::path folder = MakeFolder(chosen ? "Set" : "Kept");
    std::map<std::string, JpegEncoder::Layout> before;
    for (const Jpeg& jpeg : jpegs) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      ASSERT_TRUE(JpegEncoder::Encode(photo, buffer, jpeg.quality, jpeg.sampling));
      std::ofstream(folder / jpeg.name, std::ios::binary).write(buffer.data().constData(), buffer.data().size());
      before[jpeg.name] = *JpegEncoder::ReadLayout(folder / jpeg.name);
      ASSERT_EQ(before[jpeg.name].sampling, jpeg.sampling.sampling);
    }
    auto viewer = ViewerOn(folder);
    Select(viewer, {"q30.jpg", "q70.jpg", "q85.jpg", "q92.jpg"});
    dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
    ExportTest::SettingsDialogsConfirmed settings;
    if (chosen)
      settings.beforeOK = [&](WinOrvelGraphicsExporterSettimgsWithResizer& dialog) {
        dialog.SlQuality()->setValue(*chosen);
      };
    posted.clear();
    ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(
        viewer, PictureEditService::Get()->Reflect(false, true), false));
    ASSERT_EQ(settings.shown.size(), 1u);
    EXPECT_EQ(settings.shown[0].quality, before["q30.jpg"].quality);
    EXPECT_EQ(settings.shown[0].qualityText, MC::Quality_EachOwn());
    ASSERT_EQ(posted.size(), 1u);
    TaskMng::BackGround()->AddTask(posted[0]);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return posted[0]->IsFinished(); }));
    EXPECT_EQ(posted[0]->ErrorCode(), 0);

    for (const Jpeg& jpeg : jpegs) {
      SCOPED_TRACE(jpeg.name);
      const std::optional<JpegEncoder::Layout> after = JpegEncoder::ReadLayout(folder / jpeg.name);
      ASSERT_TRUE(after);
      EXPECT_EQ(after->sampling, before[jpeg.name].sampling);
      EXPECT_NEAR(after->quality, chosen ? *chosen : before[jpeg.name].quality, 1);
    }
  }
}

// A conversion in place of a picture on a share whose server stopped answering reads nothing of
// it on the main thread: the command returns at once, the picture for the settings' preview is
// read on a worker, and the settings are asked once the share answers again; the job is then
// posted as ever.
TEST_F(ExchangeToSettings, APictureOnAStoppedShareIsReadOnAWorkerAndItsSettingsComeWhenTheShareAnswers) {
  TestSupport::ScopedTempDir served;
  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  ASSERT_TRUE(photo.save(QString::fromUtf8((served.Path() / "a.png").c_str())));
  const fs::path share = MakeFolder("share");
  TestSupport::StoppableBindfs fuse(served.Path(), share);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  auto viewer = ViewerOn(share);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return viewer->Folder()->GetItemNum(QStringLiteral("a.png"), 1) > 0; }, 20000));
  Select(viewer, {"a.png"});
  // Answers each settings dialog as it shows: cancelled the first time, taken the next.
  int asked = 0;
  QTimer answerer;
  answerer.setInterval(20);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<WinOrvelGraphicsExporterSettimgsWithResizer*>(window); dialog && dialog->isVisible()) {
        (++asked == 1 ? dialog->PBCancel() : dialog->PBOK())->click();
        return;
      }
  });
  answerer.start();
  // Once while the share answers, so that what the command asks of it is known.
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("TIFF")));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return asked == 1; }, 20000));
  EXPECT_TRUE(posted.empty());

  fuse.Stop();
  bool waited = false;
  bool rescued = false;
  {
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(60));
    EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("TIFF")));
    waited = TestSupport::PumpUntil([] { return TestSupport::AThreadWaitsInAFileLook(); }, 20000);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(posted.empty());
    dog.End();
    rescued = dog.Fired();
  }
  fuse.Go();
  EXPECT_TRUE(waited) << "the picture was not read on a worker";
  EXPECT_FALSE(rescued) << "the main thread waited on the stopped share";
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return asked == 2 && posted.size() == 1; }, 20000));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

}  // namespace
