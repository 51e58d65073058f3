#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"

#include "support/FakeViewerServices.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportRegistration, ExportersBecomeOursAndTheRestStaysAsInstalled) {
  auto fake = std::make_shared<TestSupport::FakePictureOutput>();
  std::shared_ptr<OrvelGraphicsExporterIF> handedToSave;
  fake->makeSavePicture = [&](const QImage&, const std::filesystem::path&,
                              const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool) {
    handedToSave = exporter;
    return std::shared_ptr<Task>();
  };
  ServiceScope scope = PictureOutputService::Install(fake);
  ExportRegistration::Register();
  const std::shared_ptr<PictureOutputService> service = PictureOutputService::Get();
  ExportRegistration::Register();
  EXPECT_EQ(PictureOutputService::Get(), service);  // not wrapped twice

  OrvelGraphicsExporter settings("JPEG");
  settings.Quality = 20;
  const auto exporter = std::dynamic_pointer_cast<OrvelGraphicsExporter>(
      service->MakeExporter(settings.SettingsDescription()));
  ASSERT_TRUE(exporter);
  EXPECT_EQ(exporter->Quality, 20);
  // A stored format name of the older exporter still loads.
  EXPECT_TRUE(std::dynamic_pointer_cast<OrvelGraphicsExporter>(service->MakeExporter("PNG")));

  service->MakeSavePicture(QImage(), "/nowhere/p.BMP", nullptr, false);
  const auto forBmp = std::dynamic_pointer_cast<OrvelGraphicsExporter>(handedToSave);
  ASSERT_TRUE(forBmp);
  EXPECT_EQ(forBmp->Format(), "com.microsoft.bmp");
  EXPECT_EQ(service->ExporterFor("/nowhere/p.gif")->DefaultExtension(), "tif");

  EXPECT_EQ(service->IsAvailable(), fake->IsAvailable());
}

}  // namespace
