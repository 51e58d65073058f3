#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"

#include "support/FakeViewerServices.h"
#include "viewer/SavePictureStep.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportRegistration, ExportersBecomeOursAndTheRestStaysAsInstalled) {
  auto fake = std::make_shared<TestSupport::FakePictureOutput>();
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

  // The one save step writes with this library's exporter for the name's type.
  const auto save = std::dynamic_pointer_cast<SavePictureStep>(
      service->MakeSavePicture(QImage(), "/nowhere/p.BMP", nullptr, true, "/nowhere/source.jpg"));
  ASSERT_TRUE(save);
  EXPECT_EQ(save->File(), "/nowhere/p.BMP");
  ASSERT_TRUE(std::dynamic_pointer_cast<OrvelGraphicsExporter>(save->Exporter()));
  EXPECT_EQ(std::dynamic_pointer_cast<OrvelGraphicsExporter>(save->Exporter())->Format(), "com.microsoft.bmp");
  EXPECT_TRUE(save->IsNewFile());
  EXPECT_EQ(save->MetadataSource(), "/nowhere/source.jpg");
  EXPECT_EQ(std::dynamic_pointer_cast<OrvelGraphicsExporter>(service->ExporterFor("/nowhere/p.BMP"))->Format(),
            "com.microsoft.bmp");
  // A type that is not written has no exporter: no other format's data under its name.
  QString refused;
  EXPECT_FALSE(service->ExporterFor("/nowhere/p.gif", &refused));
  EXPECT_EQ(refused, QStringLiteral("GIF形式では保存できません"));

  EXPECT_EQ(service->IsAvailable(), fake->IsAvailable());
}

}  // namespace
