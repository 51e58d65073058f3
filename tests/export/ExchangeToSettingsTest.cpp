// The registered exporter in the folder viewer's format change: the quality chosen in its
// settings dialog is the one the converted file is written with.
#include "export/ExportRegistration.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "ViewerCommandsSupport.h"

#include "tasks/TaskMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include <QPushButton>
#include <QSlider>
#include <QTimer>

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

}  // namespace
