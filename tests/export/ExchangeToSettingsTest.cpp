// The registered exporter in the folder viewer's format change and batch edit: the quality
// chosen in its settings dialog is the one the converted file is written with, and each format's
// dialog shows a file of that format with the size it will be written at.
#include "export/ExportRegistration.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"

#include "picedit/PicEditRegistration.h"
#include "viewer/ViewerServices.h"

#include "tasks/TaskMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <random>

namespace fs = std::filesystem;

namespace {

class ExchangeToSettings : public ViewerTest::ViewerCommandsFixture {};

TEST_F(ExchangeToSettings, JpegAtQuality20WritesLessThanAt95) {
  std::vector<std::shared_ptr<Task>> posted;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->post = [&](const std::shared_ptr<Task>& task) { posted.push_back(task); };
  ServiceScope outputScope = PictureOutputService::Install(output);
  ExportRegistration::Register();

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
  std::vector<std::shared_ptr<Task>> posted;
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->post = [&](const std::shared_ptr<Task>& task) { posted.push_back(task); };
  ServiceScope outputScope = PictureOutputService::Install(output);
  ServiceScope editsScope = PictureEditService::Install(PictureEditService::Get());
  ExportRegistration::Register();
  PicEditRegistration::Register();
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

}  // namespace
