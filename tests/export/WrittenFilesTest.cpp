// Every way the program writes a picture file, read back as other programs read it: an opaque
// photo gets no alpha channel, and a TIFF's EXIF is one libtiff's reader takes whole.
#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"

#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/TExchangeImgFormat.h"

#include "core/AppPref.h"
#include "files/FList.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "files/SpFolders.h"
#include "osbridge/PictureFixtures.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/ImgFileSaver.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "support/FakeViewerServices.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <QImageReader>

#include <cstdarg>

namespace fs = std::filesystem;

namespace {

// What a camera puts into a photo beside its maker: its pixel size as SHORT numbers, and an
// interoperability directory ("R98", the JPEG rules).
void SetCameraExif(const fs::path& file, int width, int height) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Make"] = "Orvel Camera Works";
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  exif["Exif.Photo.PixelXDimension"] = uint16_t(width);
  exif["Exif.Photo.PixelYDimension"] = uint16_t(height);
  exif["Exif.Iop.InteroperabilityIndex"] = "R98";
  exif["Exif.Iop.InteroperabilityVersion"].setValue("48 49 48 48");
  image->setExifData(exif);
  image->writeMetadata();
}

// A TIFF's EXIF as libtiff's reader finds it: what it complained of, and the pixel size.
struct TiffExif {
  bool found = false;
  QStringList complaints;
  uint32_t width = 0;
  uint32_t height = 0;
};

int Complained(TIFF*, void* complaints, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  *static_cast<QStringList*>(complaints) << QString::fromUtf8(module ? module : "") + ": " + QString::fromUtf8(text);
  return 1;
}

TiffExif ReadTiffExif(const fs::path& file) {
  TiffExif read;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Complained, &read.complaints);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Complained, &read.complaints);
  TIFF* tiff = TIFFOpenExt(file.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return read;
  toff_t offset = 0;
  if (TIFFGetField(tiff, TIFFTAG_EXIFIFD, &offset) && TIFFReadEXIFDirectory(tiff, offset)) {
    read.found = true;
    TIFFGetField(tiff, EXIFTAG_PIXELXDIMENSION, &read.width);
    TIFFGetField(tiff, EXIFTAG_PIXELYDIMENSION, &read.height);
  }
  TIFFClose(tiff);
  return read;
}

// The folder viewers of the viewer command tests, with picture viewers beside them, and the
// program's own picture writing registered over a picture output whose background jobs a test
// runs itself.
class WrittenFilesTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  WrittenFilesTest() {
    SpFolders::DiscardCaches();
    PictureViewerSettings::InitPictureViewerSettings();
    OrvelImgSaveFileTypes::_Initialize();
    output_->post = [this](const std::shared_ptr<Task>& task) { posted_.push_back(task); };
    ExportRegistration::Register();
  }
  ~WrittenFilesTest() override {
    PictureViewerMng::CloseAllViewers(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
    PictureViewerSettings::PrefDict = nullptr;
  }

  // Runs the jobs posted so far on the background manager, to their ends.
  void RunPosted() {
    for (const std::shared_ptr<Task>& task : posted_) {
      TaskMng::BackGround()->AddTask(task);
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return task->IsFinished(); }));
      EXPECT_EQ(task->ErrorCode(), 0);
    }
    posted_.clear();
  }

  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope outputScope_ = PictureOutputService::Install(output_);
  ExportTest::SettingsDialogsConfirmed settings_;
  std::vector<std::shared_ptr<Task>> posted_;
};

enum class WritePath { ViewerSave, ViewerSaveAs, ConversionInPlace, ExportConversion };

TEST_F(WrittenFilesTest, AnOpaquePhotoHasNoAlphaAndATiffsExifIsWhatLibtiffReads) {
  struct Case {
    const char* name;
    WritePath path;
    const char* extension;
  };
  const Case cases[] = {
      {"viewer Save, PNG", WritePath::ViewerSave, "png"},
      {"viewer Save, TIFF", WritePath::ViewerSave, "tif"},
      {"viewer Save As, PNG", WritePath::ViewerSaveAs, "png"},
      {"viewer Save As, TIFF", WritePath::ViewerSaveAs, "tif"},
      {"conversion in place, PNG", WritePath::ConversionInPlace, "png"},
      {"conversion in place, TIFF", WritePath::ConversionInPlace, "tif"},
      {"export conversion, PNG", WritePath::ExportConversion, "png"},
      {"export conversion, TIFF", WritePath::ExportConversion, "tif"},
  };
  constexpr int kWidth = 40, kHeight = 30;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = MakeFolder(("round" + std::to_string(++round)).c_str());
    const bool inPlace = c.path == WritePath::ViewerSave;
    // A camera's photo; saved in place, a copy of it in the written format.
    const fs::path source = folder / (std::string("photo.") + (inPlace ? c.extension : "jpg"));
    PictureFixtures::Write(source, PictureFixtures::Quadrants(kWidth, kHeight),
                           inPlace ? (c.extension == std::string("png") ? "png" : "tiff") : "jpeg");
    SetCameraExif(source, kWidth, kHeight);
    const fs::path written = folder / (std::string("photo.") + c.extension);
    const fs::path exported = folder / "out" / written.filename();
    const QString format = c.extension == std::string("png") ? QStringLiteral("PNGf") : QStringLiteral("TIFF");

    switch (c.path) {
      case WritePath::ViewerSave: {
        const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
        const auto tab = viewer->Status()->GetStatus();
        const std::shared_ptr<EditablePicture> img = tab->GetImg();
        img->Stack(nullptr);
        img->ChangePicture(img->Picture(false).mirrored(true, false), nullptr);
        ASSERT_TRUE(PictureViewerMng::SavePicture(tab, false, ImgFileSaver::Timing::RunToEnd));
        viewer->Close(false);
        break;
      }
      case WritePath::ViewerSaveAs: {
        const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
        dialogs_->typedSaveAnswers.push_back({written, QString()});
        ASSERT_TRUE(PictureViewerMng::SavePictureAs(viewer->Status()->GetStatus()));
        viewer->Close(false);
        break;
      }
      case WritePath::ConversionInPlace: {
        const auto viewer = ViewerOn(folder);
        Select(viewer, {"photo.jpg"});
        ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, format));
        RunPosted();
        break;
      }
      case WritePath::ExportConversion: {
        fs::create_directory(exported.parent_path());
        const auto job = MakeTask<TExchangeImgFormat>(std::make_shared<FList>(source),
                                                      OrvelGraphicsExporter::GetOrvelGraphicsExporter(format),
                                                      exported.parent_path(), QString::fromLatin1(c.extension));
        job->Run(Variant());
        ASSERT_EQ(job->ErrorCode(), 0);
        break;
      }
    }

    const fs::path file = c.path == WritePath::ExportConversion ? exported : written;
    QImageReader reader(QFile::decodeName(file.c_str()));
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(kWidth, kHeight));
    EXPECT_FALSE(read.hasAlphaChannel());
    // The photo's quadrants, the saved one turned over as it was edited.
    const QColor left = inPlace ? PictureFixtures::kTopRight : PictureFixtures::kTopLeft;
    EXPECT_EQ(PictureFixtures::NearestQuadrantColour(read.pixel(kWidth / 4, kHeight / 4)), left);
    if (c.extension == std::string("tif")) {
      const TiffExif exif = ReadTiffExif(file);
      ASSERT_TRUE(exif.found) << "the photo's EXIF is kept";
      EXPECT_EQ(exif.complaints.join('\n').toStdString(), "");
      EXPECT_EQ(exif.width, uint32_t(kWidth));
      EXPECT_EQ(exif.height, uint32_t(kHeight));
    }
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

}  // namespace
