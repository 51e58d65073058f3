// Every way the program writes a picture file, read back as other programs read it: an opaque
// photo gets no alpha channel, and a TIFF's EXIF is one libtiff's reader takes whole; a picture
// with transparent parts keeps them through every edit and every write to a format that holds
// alpha (PNG, TIFF), and JPEG and BMP, which hold none, get it laid on white.
#include "TiffComplaints.h"
#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"
#include "WritePathsFixture.h"

#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/PictureCodec.h"
#include "export/TExchangeImgFormat.h"

#include "core/AppPref.h"
#include "core/TextFileIO.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCIFilterClasses.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PictureResizer.h"
#include "picedit/TPicEditClop.h"
#include "picedit/TPicEditCoreImageFilter.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditResizer.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "viewer/ViewerServices.h"
#include "files/FList.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/PictureFixtures.h"
#include "picedit/PicEditRegistration.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/ImgFileSaver.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "support/FakeViewerServices.h"
#include "support/PostedTask.h"
#include "support/ResourceLimits.h"
#include "tasks/TaskMng.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"

#include <exiv2/exiv2.hpp>
#include <png.h>
#include <tiffio.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/xattr.h>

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

TiffExif ReadTiffExif(const fs::path& file) {
  TiffExif read;
  TIFF* tiff = ExportTest::OpenTiffRecording(file, &read.complaints);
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

// The picture: its left half fully transparent, its right half opaque red above and half
// transparent blue below.
constexpr int kWidth = 40, kHeight = 30;
const QPoint kClear(14, 14), kOpaque(26, 8), kHalf(26, 22);

QImage HalfTransparent() {
  QImage picture(kWidth, kHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture.setPixel(x, y, x < kWidth / 2 ? qRgba(0, 255, 0, 0) : y < kHeight / 2 ? qRgb(220, 20, 20) : qRgba(20, 20, 220, 128));
  return picture;
}

// One edit: the task, and where it puts a point of the picture.
struct Edit {
  const char* name;
  std::function<std::shared_ptr<PicEditTask>()> make;
  std::function<QPoint(QPoint)> moves;
};

std::shared_ptr<PicEditTask> Exposure() {
  auto filter = std::make_shared<RbCIExposureAdjust>();
  filter->inputEV(0.5f);
  return MakeTask<TPicEditCoreImageFilter>(filter);
}

const Edit kEdits[] = {
    {"turn", [] { return MakeTask<TPicEditTurn>(QImage(), true); },
     [](QPoint p) { return QPoint(kHeight - 1 - p.y(), p.x()); }},
    {"mirror", [] { return MakeTask<TPicEditReflect>(QImage(), false, true); },
     [](QPoint p) { return QPoint(kWidth - 1 - p.x(), p.y()); }},
    {"rotate", [] { return MakeTask<TPicEditRotate>(QImage(), 180.0, true, QColor(Qt::white)); },
     [](QPoint p) { return QPoint(kWidth - 1 - p.x(), kHeight - 1 - p.y()); }},
    {"resize", [] { return MakeTask<TPicEditResizer>(QImage(), PictureResizer(50, 50)); },
     [](QPoint p) { return p / 2; }},
    {"filter", &Exposure, [](QPoint p) { return p; }},
    {"crop", [] { return MakeTask<TPicEditClop>(Coordinates::sRect{10, 4, 20, 22}); },
     [](QPoint p) { return p - QPoint(10, 4); }},
};

enum class Route { Save, SaveAs, Batch, Conversion, Export };

// One write: how, and the file's extension (the source's for a write in place).
struct Write {
  const char* name;
  Route route;
  const char* extension;
};

const Write kEditedWrites[] = {
    {"Save over PNG", Route::Save, "png"},     {"Save over TIFF", Route::Save, "tif"},
    {"Save As PNG", Route::SaveAs, "png"},     {"Save As TIFF", Route::SaveAs, "tif"},
    {"Save As JPEG", Route::SaveAs, "jpg"},    {"Save As BMP", Route::SaveAs, "bmp"},
    {"batch overwrite PNG", Route::Batch, "png"}, {"batch overwrite TIFF", Route::Batch, "tif"},
};

// Writes of a file as it is: the conversion in place and the export conversion.
const Write kFileWrites[] = {
    {"conversion to TIFF", Route::Conversion, "tif"}, {"conversion to JPEG", Route::Conversion, "jpg"},
    {"export to PNG", Route::Export, "png"},          {"export to TIFF", Route::Export, "tif"},
    {"export to JPEG", Route::Export, "jpg"},         {"export to BMP", Route::Export, "bmp"},
};

QString MacType(const std::string& extension) {
  if (extension == "png") return QStringLiteral("PNGf");
  if (extension == "jpg") return QStringLiteral("JPEG");
  if (extension == "bmp") return QStringLiteral("BMP");
  return QStringLiteral("TIFF");
}

// The folder viewers of the viewer command tests, with picture viewers beside them, and the
// program's own picture writing registered over a picture output whose background jobs a test
// runs itself.
class WrittenFilesTest : public ExportTest::WritePathsFixture {};

// A picture's XMP written as it stands: one simple property, "Xmp.xmp.Label", with the text given,
// and the properties in more.
void SetXmpLabel(const fs::path& file, const std::string& label, const std::string& more = {}) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  image->setXmpPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Label>" +
                      label + "</xmp:Label>" + more + "</rdf:Description></rdf:RDF></x:xmpmeta>");
  image->writeXmpFromPacket(true);
  image->writeMetadata();
}

// Every entry of a folder, hidden ones included, with its bytes.
std::map<std::string, QByteArray> FolderBytes(const fs::path& folder) {
  std::map<std::string, QByteArray> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    QFile file(QFile::decodeName(entry.path().c_str()));
    entries[entry.path().filename().native()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
  }
  return entries;
}

enum class SavePath { ViewerSave, ViewerSaveAs, BatchOverwrite, BatchWithBackup, ConversionInPlace, Export };
enum class Refusal { NoRoomForSecondCopy, MetadataRefused };

// A save writes the picture and its metadata at once or not at all. Without room for the
// picture with its metadata, or with metadata its format refuses (here an XMP packet that the
// library writes anew, its orientation being named where only the library finds it, and whose
// characters it then writes out escaped, beyond what one JPEG segment holds), the folder is
// afterwards as it was, byte for byte: the old file, no new or half file, no temporary and no
// backup of the edit; and one alert names the file with the reason.
TEST_F(WrittenFilesTest, ASaveWritesThePictureWithItsMetadataOrLeavesTheFolderAsItWas) {
  PicEditRegistration::Register();
  const ServiceScope edits = PictureEditService::Install(PictureEditService::Get());
  struct Case {
    const char* name;
    SavePath path;
    Refusal refusal;
  };
  const Case cases[] = {
      {"viewer Save, no room", SavePath::ViewerSave, Refusal::NoRoomForSecondCopy},
      {"viewer Save, metadata refused", SavePath::ViewerSave, Refusal::MetadataRefused},
      {"viewer Save As, no room", SavePath::ViewerSaveAs, Refusal::NoRoomForSecondCopy},
      {"viewer Save As, metadata refused", SavePath::ViewerSaveAs, Refusal::MetadataRefused},
      {"batch overwrite, no room", SavePath::BatchOverwrite, Refusal::NoRoomForSecondCopy},
      {"batch overwrite, metadata refused", SavePath::BatchOverwrite, Refusal::MetadataRefused},
      {"batch edit with backup, metadata refused", SavePath::BatchWithBackup, Refusal::MetadataRefused},
      {"conversion in place, no room", SavePath::ConversionInPlace, Refusal::NoRoomForSecondCopy},
      {"conversion in place, metadata refused", SavePath::ConversionInPlace, Refusal::MetadataRefused},
      {"export beside it, no room", SavePath::Export, Refusal::NoRoomForSecondCopy},
      {"export beside it, metadata refused", SavePath::Export, Refusal::MetadataRefused},
  };
  // Far beyond the size limit below with its metadata, far within it without.
  const std::string roomy(30000, 'a');
  // Written out as "&gt;", four times longer than a JPEG segment can hold, once the library writes
  // the packet anew to set this orientation (a resource, with no value to set in place).
  const std::string escaped(20000, '>');
  const std::string orientation = "<tiff:Orientation xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" rdf:parseType=\"Resource\">"
                                  "<rdf:value>6</rdf:value></tiff:Orientation>";
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    const fs::path folder = MakeFolder(("whole" + std::to_string(++round)).c_str());
    // A JPEG saved as JPEG; a PNG changed to JPEG.
    const bool conversion = c.path == SavePath::ConversionInPlace || c.path == SavePath::Export;
    const fs::path source = folder / (conversion ? "photo.png" : "photo.jpg");
    PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), conversion ? "png" : "jpeg");
    if (c.refusal == Refusal::NoRoomForSecondCopy) SetXmpLabel(source, roomy);
    else SetXmpLabel(source, escaped, orientation);
    // The file the alert names: the one not written, or for an export whose metadata the new
    // format refuses the picture not exported.
    const fs::path written = c.path == SavePath::Export && c.refusal == Refusal::MetadataRefused ? source
                             : folder / (c.path == SavePath::ViewerSaveAs ? "copy.jpg" : "photo.jpg");
    const std::map<std::string, QByteArray> before = FolderBytes(folder);

    std::shared_ptr<PictureViewerInterface> picture;
    std::shared_ptr<ViewerInterface> viewer;
    if (c.path == SavePath::ViewerSave || c.path == SavePath::ViewerSaveAs) {
      picture = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
      const std::shared_ptr<EditablePicture> img = picture->Status()->GetStatus()->GetImg();
      img->Stack(nullptr);
      img->ChangePicture(img->Picture(false).mirrored(true, false), nullptr);
    } else if (c.path != SavePath::Export) {
      viewer = ViewerOn(folder);
      Select(viewer, {conversion ? "photo.png" : "photo.jpg"});
    }
    {
      std::optional<TestSupport::ScopedFileSizeLimit> full;
      if (c.refusal == Refusal::NoRoomForSecondCopy) full.emplace(16384);
      switch (c.path) {
        case SavePath::ViewerSave:
          EXPECT_FALSE(PictureViewerMng::SavePicture(picture->Status()->GetStatus(), false,
                                                     ImgFileSaver::Timing::RunToEnd));
          break;
        case SavePath::ViewerSaveAs:
          dialogs_->typedSaveAnswers.push_back({written, QString()});
          EXPECT_FALSE(PictureViewerMng::SavePictureAs(picture->Status()->GetStatus()));
          break;
        case SavePath::BatchOverwrite:
        case SavePath::BatchWithBackup: {
          // The question: copy and edit, or overwrite.
          dialogs_->alertAnswers = {c.path == SavePath::BatchWithBackup ? AlertButton::Action : AlertButton::Alternate};
          ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(
              viewer, PictureEditService::Get()->Turn(true), false));
          dialogs_->alerts.clear();
          for (const std::shared_ptr<Task>& job : std::exchange(posted_, {})) EXPECT_TRUE(TestSupport::RunPosted(job));
          break;
        }
        case SavePath::ConversionInPlace:
          ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("JPEG")));
          for (const std::shared_ptr<Task>& job : std::exchange(posted_, {})) EXPECT_TRUE(TestSupport::RunPosted(job));
          break;
        case SavePath::Export:
          EXPECT_TRUE(TestSupport::RunPosted(MakeTask<TExchangeImgFormat>(
              std::make_shared<FList>(source), OrvelGraphicsExporter::GetOrvelGraphicsExporter(QStringLiteral("JPEG")),
              folder, QStringLiteral("jpg"))));
          break;
      }
    }
    if (picture) picture->Close(false);

    EXPECT_EQ(FolderBytes(folder), before);
    const QString reason = c.refusal == Refusal::NoRoomForSecondCopy
                               ? TextFileIO::ErrnoText(EFBIG)
                               : MC::FillMsg(MC::Msg_Save_NoMetadata(), QString());
    EXPECT_EQ(dialogs_->alerts.size(), 1u) << dialogs_->AlertMessages().join(" / ").toStdString();
    if (dialogs_->alerts.empty()) continue;
    const AlertRequest& alert = dialogs_->alerts.front();
    const QString told = (QStringList{alert.explanation} + alert.items).join(QLatin1Char('\n'));
    EXPECT_TRUE(told.startsWith(TextFileIO::PathText(written) + QStringLiteral(": ") + reason)) << told.toStdString();
  }
}

// A picture whose file is cut short shows only what the file holds. A job that would write it
// over the file (a batch edit without a backup, a change of format in place, which removes the old
// file) leaves the file byte for byte and names it with the reason; a batch edit with a backup
// keeps the original in the backup, so it goes on.
TEST_F(WrittenFilesTest, AJobThatWouldWriteAPictureShownInPartOverItsFileLeavesTheFile) {
  PicEditRegistration::Register();
  const ServiceScope edits = PictureEditService::Install(PictureEditService::Get());
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PictureFixtures::Quadrants(40, 30).save(&buffer, "jpeg", 90));
  }
  const QByteArray cut = jpeg.left(jpeg.size() * 2 / 3);
  struct Case {
    const char* name;
    SavePath path;
    bool refused;
  };
  const Case cases[] = {
      {"batch overwrite", SavePath::BatchOverwrite, true},
      {"conversion in place", SavePath::ConversionInPlace, true},
      {"batch edit with backup", SavePath::BatchWithBackup, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    const fs::path folder = MakeFolder(("cut" + std::to_string(++round)).c_str());
    const fs::path source = folder / "cut.jpg";
    {
      QFile file(QString::fromStdString(source.string()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(cut), cut.size());
    }
    const std::map<std::string, QByteArray> before = FolderBytes(folder);
    const std::shared_ptr<ViewerInterface> viewer = ViewerOn(folder);
    Select(viewer, {"cut.jpg"});
    if (c.path == SavePath::ConversionInPlace) {
      ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("PNG")));
    } else {
      dialogs_->alertAnswers = {c.path == SavePath::BatchWithBackup ? AlertButton::Action : AlertButton::Alternate};
      ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(
          viewer, PictureEditService::Get()->Turn(true), false));
      dialogs_->alerts.clear();
    }
    for (const std::shared_ptr<Task>& job : std::exchange(posted_, {})) EXPECT_TRUE(TestSupport::RunPosted(job));

    if (!c.refused) {
      EXPECT_NE(FolderBytes(folder), before);
      EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
      continue;
    }
    EXPECT_EQ(FolderBytes(folder), before);
    ASSERT_EQ(dialogs_->alerts.size(), 1u) << dialogs_->AlertMessages().join(" / ").toStdString();
    const AlertRequest& alert = dialogs_->alerts.front();
    const QString told = (QStringList{alert.explanation} + alert.items).join(QLatin1Char('\n'));
    const QString refusal =
        MC::FillMsg(MC::Msg_Save_ShownInPart(), QStringLiteral("cut.jpg"), QString()).section(QLatin1Char('\r'), 0, 0);
    EXPECT_TRUE(told.startsWith(TextFileIO::PathText(source) + QStringLiteral(": ") + refusal)) << told.toStdString();
  }
}

// The user's attribute of a file, or nothing.
std::optional<std::string> Attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t length = ::getxattr(file.c_str(), name, value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, size_t(length));
}

// The file that takes the old one's place in a format change carries what the old one carried
// beside its pixels, as a file overwritten in place does: its label, its other user attributes
// and its permissions.
TEST_F(WrittenFilesTest, AConversionInPlaceKeepsTheLabelAttributesAndModeOfTheFileItReplaces) {
  const fs::path folder = MakeFolder("labelled");
  const fs::path source = folder / "op32.png";
  PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), "png");
  if (::setxattr(source.c_str(), "user.test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "this file system holds no user attributes: " << std::strerror(errno);
  ASSERT_EQ(::setxattr(source.c_str(), "user.orvel.label", "5", 1, 0), 0);
  // Not what the umask gives a new file.
  ASSERT_EQ(::chmod(source.c_str(), 0604), 0);
  const auto viewer = ViewerOn(folder);
  Select(viewer, {"op32.png"});
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("TIFF")));
  RunPosted();
  const fs::path converted = folder / "op32.tif";
  ASSERT_TRUE(fs::exists(converted));
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(Attribute(converted, "user.orvel.label"), "5");
  EXPECT_EQ(Attribute(converted, "user.test"), "kept");
  EXPECT_EQ(fs::status(converted).permissions(), fs::perms(0604));
}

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

// A file whose metadata the library cannot read is never saved over: the save fails, the file stays
// byte for byte, and the alert names the file, says why and points to Save As, whose copy is
// written without them.
TEST_F(WrittenFilesTest, ASaveOverAFileWhoseMetadataCannotBeReadIsRefusedAndTold) {
  PicEditRegistration::Register();
  const ServiceScope edits = PictureEditService::Install(PictureEditService::Get());
  enum class How { ViewerSave, BatchOverwrite, ViewerSaveAs };
  struct Case {
    const char* name;
    How how;
  };
  const Case cases[] = {
      {"viewer Save", How::ViewerSave},
      {"batch overwrite", How::BatchOverwrite},
      {"viewer Save As", How::ViewerSaveAs},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    const fs::path folder = MakeFolder(("unreadable" + std::to_string(++round)).c_str());
    const fs::path source = folder / "photo.png";
    const QByteArray original = PictureFixtures::PngWithDamagedText(PictureFixtures::Quadrants(40, 30));
    {
      QFile out(QFile::decodeName(source.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(original);
    }
    const fs::path copy = folder / "copy.png";
    switch (c.how) {
      case How::ViewerSave: {
        const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
        const std::shared_ptr<EditablePicture> img = viewer->Status()->GetStatus()->GetImg();
        img->Stack(nullptr);
        img->ChangePicture(img->Picture(false).mirrored(true, false), nullptr);
        EXPECT_FALSE(PictureViewerMng::SavePicture(viewer->Status()->GetStatus(), false, ImgFileSaver::Timing::RunToEnd));
        viewer->Close(false);
        break;
      }
      case How::BatchOverwrite: {
        const auto viewer = ViewerOn(folder);
        Select(viewer, {"photo.png"});
        dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
        ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, PictureEditService::Get()->Turn(true),
                                                                            false));
        dialogs_->alerts.clear();
        for (const std::shared_ptr<Task>& job : std::exchange(posted_, {})) EXPECT_TRUE(TestSupport::RunPosted(job));
        break;
      }
      case How::ViewerSaveAs: {
        const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
        dialogs_->typedSaveAnswers.push_back({copy, QString()});
        EXPECT_TRUE(PictureViewerMng::SavePictureAs(viewer->Status()->GetStatus()));
        viewer->Close(false);
        break;
      }
    }
    EXPECT_EQ(ExportTest::FileBytes(source), original);
    if (c.how == How::ViewerSaveAs) {
      EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
      EXPECT_EQ(ExportTest::WrittenFormat(copy), "png");
      continue;
    }
    ASSERT_EQ(dialogs_->alerts.size(), 1u) << dialogs_->AlertMessages().join(" / ").toStdString();
    const AlertRequest& alert = dialogs_->alerts.front();
    const QString told = (QStringList{alert.explanation} + alert.items).join(QLatin1Char('\n'));
    const QString reason = MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), QStringLiteral("photo.png"), QString());
    EXPECT_TRUE(told.startsWith(TextFileIO::PathText(source) + QStringLiteral(": ") + reason)) << told.toStdString();
  }
}

// Four flat patches of stored values, each on whole 16 x 16 blocks (so a JPEG holds them flat), in
// space.
QImage ProfiledPatches(const QColorSpace& space) {
  const QRgb stored[] = {qRgb(137, 70, 51), qRgb(40, 160, 90), qRgb(200, 200, 40), qRgb(60, 60, 200)};
  QImage picture(64, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, stored[x / 16]);
  picture.setColorSpace(space);
  return picture;
}

// A profiled photo written where no profile can go (BMP) is converted to sRGB once, so that it
// shows as it did; written where the profile goes along (PNG), it keeps its stored values.
TEST_F(WrittenFilesTest, AProfiledPictureWrittenWithoutItsProfileShowsAsItDid) {
  const QColorSpace p3(QColorSpace::DisplayP3);
  // sRGB with the red and green primaries swapped: stored red shows green.
  const QColorSpace swapped(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33), QPointF(0.15, 0.06),
                            QColorSpace::TransferFunction::SRgb);
  ASSERT_TRUE(swapped.isValid());
  struct Case {
    const char* name;
    const QColorSpace* space;
    bool saveAs;  // else the export conversion
    const char* extension;
    bool converted;
  };
  const Case cases[] = {
      {"Save As BMP, Display P3", &p3, true, "bmp", true},
      {"Save As BMP, swapped", &swapped, true, "bmp", true},
      {"export to BMP, Display P3", &p3, false, "bmp", true},
      {"export to BMP, swapped", &swapped, false, "bmp", true},
      {"Save As PNG, swapped", &swapped, true, "png", false},
      {"export to PNG, Display P3", &p3, false, "png", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = MakeFolder(("profiled" + std::to_string(++round)).c_str());
    const fs::path source = folder / "photo.jpg";
    {
      QImageWriter writer(QFile::decodeName(source.c_str()), "jpeg");
      writer.setQuality(100);
      ASSERT_TRUE(writer.write(ProfiledPatches(*c.space)));
    }
    const QImage read(QFile::decodeName(source.c_str()));
    ASSERT_EQ(read.colorSpace(), *c.space) << "the profile is in the file";
    QImage expected = read.convertToFormat(QImage::Format_RGB32);
    if (c.converted) expected.convertToColorSpace(QColorSpace::SRgb);

    fs::path written = folder / (std::string("copy.") + c.extension);
    if (c.saveAs) {
      const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(source));
      dialogs_->typedSaveAnswers.push_back({written, QString()});
      ASSERT_TRUE(PictureViewerMng::SavePictureAs(viewer->Status()->GetStatus()));
      viewer->Close(false);
    } else {
      const fs::path out = folder / "out";
      fs::create_directory(out);
      const auto job = MakeTask<TExchangeImgFormat>(std::make_shared<FList>(source),
                                                    OrvelGraphicsExporter::GetOrvelGraphicsExporter(MacType(c.extension)),
                                                    out, QString::fromLatin1(c.extension));
      job->Run(Variant());
      ASSERT_EQ(job->ErrorCode(), 0);
      written = out / (std::string("photo.") + c.extension);
    }
    const QImage back = QImage(QFile::decodeName(written.c_str())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(back.isNull());
    for (int patch = 0; patch < 4; ++patch) {
      const QPoint centre(patch * 16 + 8, 8);
      const QRgb got = back.pixel(centre), want = expected.pixel(centre);
      EXPECT_LE(std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))}),
                2)
          << "patch " << patch << ": " << std::hex << got << " for " << want;
    }
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

// The same writes of a picture with transparent parts, after the picture viewer's and the batch
// edit's edits.
class TransparencyKept : public WrittenFilesTest {
 protected:
  TransparencyKept() {
    PicEditRegistration::Register();
    CoreImageRegistration::Register();
  }

  // The edit made in a picture viewer on the file, landed.
  std::shared_ptr<PictureViewerInterface> EditedInViewer(const fs::path& file, const Edit& edit) {
    const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
    const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    tab->GetEditor()->PostTask(edit.make());
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 1; }));
    return viewer;
  }

  // Writes the source by the path, edited unless edit is null; the file written.
  fs::path Written(const fs::path& source, const Edit* edit, const Write& write) {
    const fs::path folder = source.parent_path();
    const fs::path target = folder / (std::string("copy.") + write.extension);
    switch (write.route) {
      case Route::Save: {
        const auto viewer = EditedInViewer(source, *edit);
        EXPECT_TRUE(PictureViewerMng::SavePicture(viewer->Status()->GetStatus(), false, ImgFileSaver::Timing::RunToEnd));
        viewer->Close(false);
        return source;
      }
      case Route::SaveAs: {
        const auto viewer = EditedInViewer(source, *edit);
        dialogs_->typedSaveAnswers.push_back({target, QString()});
        EXPECT_TRUE(PictureViewerMng::SavePictureAs(viewer->Status()->GetStatus()));
        viewer->Close(false);
        return target;
      }
      case Route::Batch: {
        const auto viewer = ViewerOn(folder);
        Select(viewer, {source.filename().c_str()});
        dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
        EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, edit->make(), false));
        RunPosted();
        return source;
      }
      case Route::Conversion: {
        const auto viewer = ViewerOn(folder);
        Select(viewer, {source.filename().c_str()});
        EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, MacType(write.extension)));
        RunPosted();
        return source.parent_path() / (source.stem().native() + "." + write.extension);
      }
      case Route::Export: {
        const fs::path out = folder / "out";
        fs::create_directory(out);
        const auto job = MakeTask<TExchangeImgFormat>(std::make_shared<FList>(source),
                                                      OrvelGraphicsExporter::GetOrvelGraphicsExporter(MacType(write.extension)),
                                                      out, QString::fromLatin1(write.extension));
        job->Run(Variant());
        EXPECT_EQ(job->ErrorCode(), 0);
        return out / (source.stem().native() + "." + write.extension);
      }
    }
    return {};
  }

  // The written file: with alpha where its format holds it, the three parts where the edit put
  // them; else laid on white.
  static void Check(const fs::path& file, const std::function<QPoint(QPoint)>& moves, const std::string& extension) {
    QImageReader reader(QFile::decodeName(file.c_str()));
    const QImage stored = reader.read();
    ASSERT_FALSE(stored.isNull()) << reader.errorString().toStdString();
    const QImage read = stored.convertToFormat(QImage::Format_ARGB32);
    const QRgb clear = read.pixel(moves(kClear)), opaque = read.pixel(moves(kOpaque)), half = read.pixel(moves(kHalf));
    if (extension == "png" || extension == "tif") {
      EXPECT_EQ(ExportTest::WrittenFormat(file), extension == "png" ? "png" : "tiff");
      EXPECT_EQ(qAlpha(clear), 0);
      EXPECT_EQ(qAlpha(opaque), 255);
      EXPECT_LE(std::abs(qAlpha(half) - 128), 2) << qAlpha(half);
    } else {
      EXPECT_FALSE(stored.hasAlphaChannel());
      EXPECT_GE(std::min({qRed(clear), qGreen(clear), qBlue(clear)}), 240) << std::hex << clear;
      EXPECT_GT(qRed(opaque), 150) << std::hex << opaque;
      EXPECT_LT(qGreen(opaque), 100) << std::hex << opaque;
      // Blue half seen through onto white: light, and bluer than it is red.
      EXPECT_GT(qRed(half), 80) << std::hex << half;
      EXPECT_GT(qBlue(half), qRed(half) + 60) << std::hex << half;
    }
  }

  fs::path Source(const char* folderName, const std::string& extension) {
    const fs::path source = MakeFolder(folderName) / ("pic." + extension);
    EXPECT_TRUE(HalfTransparent().save(QFile::decodeName(source.c_str()), extension == "png" ? "png" : "tiff"));
    return source;
  }

  ServiceScope editsScope_ = PictureEditService::Install(PictureEditService::Get());
};

TEST_F(TransparencyKept, EveryEditAndEveryWriteKeepsAlphaWhereTheFormatHoldsIt) {
  int round = 0;
  size_t questions = 0;  // a batch edit asks whether to back the file up first
  for (const Edit& edit : kEdits)
    for (const Write& write : kEditedWrites) {
      SCOPED_TRACE(std::string(edit.name) + ", " + write.name);
      if (write.route == Route::Batch) ++questions;
      const std::string sourceExtension = write.route == Route::SaveAs ? "png" : write.extension;
      const fs::path source = Source(("edit" + std::to_string(++round)).c_str(), sourceExtension);
      Check(Written(source, &edit, write), edit.moves, write.extension);
    }
  for (const Write& write : kFileWrites) {
    SCOPED_TRACE(write.name);
    const fs::path source = Source(("file" + std::to_string(++round)).c_str(), "png");
    Check(Written(source, nullptr, write), [](QPoint p) { return p; }, write.extension);
  }
  // Nothing failed to tell.
  EXPECT_EQ(dialogs_->alerts.size(), questions) << dialogs_->AlertMessages().join(" / ").toStdString();
}


// ---- The form of a file saved over, with files made and read by libpng and libtiff themselves.

constexpr int kFormWidth = 12, kFormHeight = 8;

// A sample of the test pictures: no two neighbours alike, so a turn that is not undone shows.
int Sample(int x, int y, int channel, int top) { return (x * 29 + y * 71 + channel * 101) % (top + 1); }

// A PNG's chunks that describe the picture: its texts (key, text), background, time, gamma,
// primaries, resolution, and whether it has a profile.
struct PngDescription {
  std::vector<std::pair<std::string, std::string>> texts;
  std::optional<std::array<int, 4>> background;  // red, green, blue, grey as the file holds them
  std::optional<std::array<int, 6>> time;
  std::optional<int> gamma;
  std::optional<std::array<int, 8>> primaries;
  std::optional<std::array<int, 3>> resolution;
  bool profile = false;
  friend bool operator==(const PngDescription&, const PngDescription&) = default;
};

// What a PNG holds: its colour type and depth as the header says, and its pixels expanded to
// 8-bit or 16-bit samples (a palette to RGBA) whatever its type.
struct PngRead {
  int colourType = -1;
  int depth = 0;
  PngDescription description;
  std::vector<std::vector<png_byte>> rows;
};

// False when libpng cannot read the file whole.
bool ReadPngFrom(std::FILE* in, PngRead& read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  read.colourType = png_get_color_type(png, info);
  read.depth = png_get_bit_depth(png, info);
  png_set_expand(png);
  png_read_update_info(png, info);
  read.rows.assign(png_get_image_height(png, info), std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (auto& row : read.rows) png_read_row(png, row.data(), nullptr);
  png_read_end(png, info);
  PngDescription& d = read.description;
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i)
    if (std::string(texts[i].key) != "XML:com.adobe.xmp")  // rewritten with the metadata
      d.texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].itxt_length ? texts[i].itxt_length
                                                                                          : texts[i].text_length));
  std::sort(d.texts.begin(), d.texts.end());
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background))
    d.background = std::array<int, 4>{background->red, background->green, background->blue, background->gray};
  png_timep time = nullptr;
  if (png_get_tIME(png, info, &time))
    d.time = std::array<int, 6>{time->year, time->month, time->day, time->hour, time->minute, time->second};
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma)) d.gamma = gamma;
  png_fixed_point c[8] = {};
  if (png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]))
    d.primaries = std::array<int, 8>{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit)) d.resolution = std::array<int, 3>{int(resX), int(resY), unit};
  d.profile = png_get_valid(png, info, PNG_INFO_iCCP | PNG_INFO_sRGB) != 0;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

PngRead ReadPng(const fs::path& file) {
  PngRead read;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return read;
  const bool whole = ReadPngFrom(in, read);
  std::fclose(in);
  return whole ? read : PngRead();
}

// A grey PNG (8 bits, with every describing chunk a user's file may carry) or a 4-bit palette
// PNG of ten colours, one half transparent.
void WritePng(const fs::path& file, bool palette) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    FAIL() << "libpng refused the test's PNG";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kFormWidth, kFormHeight, palette ? 4 : 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  constexpr int kColours = 10;
  png_color colours[kColours];
  for (int i = 0; i < kColours; ++i)
    colours[i] = {png_byte(i * 25), png_byte(250 - i * 20), png_byte((i * 97) % 256)};
  const png_byte alphas[] = {255, 128};
  if (palette) {
    png_set_PLTE(png, info, colours, kColours);
    png_set_tRNS(png, info, alphas, 2, nullptr);
    png_color_16 background{};
    background.index = 3;
    png_set_bKGD(png, info, &background);
  } else {
    png_color_16 background{};
    background.gray = 200;
    png_set_bKGD(png, info, &background);
    png_set_gAMA_fixed(png, info, 45455);
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
  }
  char comment[] = "Comment", commentText[] = "Scanned at the office";
  char description[] = "Description", descriptionText[] = "A long description of the picture, long enough for zTXt";
  char author[] = "Author", authorText[] = "\xe5\xb1\xb1\xe7\x94\xb0", language[] = "ja", translated[] = "";
  png_text texts[3] = {};
  texts[0] = {PNG_TEXT_COMPRESSION_NONE, comment, commentText, sizeof commentText - 1, 0, nullptr, nullptr};
  texts[1] = {PNG_TEXT_COMPRESSION_zTXt, description, descriptionText, sizeof descriptionText - 1, 0, nullptr, nullptr};
  texts[2] = {PNG_ITXT_COMPRESSION_NONE, author, authorText, 0, sizeof authorText - 1, language, translated};
  png_set_text(png, info, texts, 3);
  png_time time{2024, 5, 1, 10, 20, 30};
  png_set_tIME(png, info, &time);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (palette) png_set_packing(png);
  std::vector<png_byte> row(kFormWidth);
  for (int y = 0; y < kFormHeight; ++y) {
    for (int x = 0; x < kFormWidth; ++x) row[size_t(x)] = png_byte(palette ? (x + 3 * y) % kColours : Sample(x, y, 0, 255));
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// What a TIFF holds: how it is stored, and its rows as libtiff decodes them.
struct TiffRead {
  int compression = -1;
  int photometric = -1;
  int depth = 0;
  int samples = 0;
  std::vector<QByteArray> rows;
};

TiffRead ReadTiff(const fs::path& file) {
  TiffRead read;
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (!tiff) return read;
  uint16_t compression = 0, photometric = 0, depth = 0, samples = 0;
  uint32_t height = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &depth);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  read = {compression, photometric, depth, samples, {}};
  for (uint32_t y = 0; y < height; ++y) {
    QByteArray row(qsizetype(TIFFScanlineSize64(tiff)), '\0');
    if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) break;
    read.rows.push_back(row);
  }
  TIFFClose(tiff);
  return read;
}

// A TIFF of one image in strips, interleaved, with every sample from Sample.
void WriteTiff(const fs::path& file, uint16_t photometric, uint16_t depth, uint16_t samples, uint16_t compression) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kFormWidth));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kFormHeight));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kFormHeight));
  const int top = depth == 16 ? 65535 : 255;
  for (int y = 0; y < kFormHeight; ++y) {
    std::vector<uint16_t> wide(size_t(kFormWidth * samples));
    std::vector<uint8_t> narrow(size_t(kFormWidth * samples));
    for (int x = 0; x < kFormWidth; ++x)
      for (int c = 0; c < samples; ++c) {
        // 16-bit values that no 8-bit value widens to.
        const int value = depth == 16 ? Sample(x, y, c, 255) * 257 + 1 + x : Sample(x, y, c, top);
        wide[size_t(x * samples + c)] = uint16_t(value);
        narrow[size_t(x * samples + c)] = uint8_t(value);
      }
    void* row = depth == 16 ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
    ASSERT_EQ(TIFFWriteScanline(tiff, row, uint32_t(y), 0), 1);
  }
  TIFFClose(tiff);
}

// A file saved over after a turn right and a turn left, in the picture viewer or as a batch edit
// of a folder window's selection, keeps its form: a TIFF its compression, grey and depth; a PNG
// its grey or palette, its texts, background, time, resolution, and gamma and primaries as
// chunks rather than a profile made from them. Its pixels are those it had.
TEST_F(TransparencyKept, ASaveOverAFileTurnedBackKeepsTheFormItWasStoredIn) {
  struct Kind {
    const char* name;
    const char* extension;
    std::function<void(const fs::path&)> make;
  };
  const Kind kinds[] = {
      {"LZW colour TIFF", "tif", [](const fs::path& f) { WriteTiff(f, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW); }},
      {"Deflate colour TIFF", "tif", [](const fs::path& f) { WriteTiff(f, PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE); }},
      {"PackBits grey TIFF", "tif", [](const fs::path& f) { WriteTiff(f, PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_PACKBITS); }},
      {"16-bit grey TIFF", "tif", [](const fs::path& f) { WriteTiff(f, PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_NONE); }},
      {"grey PNG with its chunks", "png", [](const fs::path& f) { WritePng(f, false); }},
      {"palette PNG with its chunks", "png", [](const fs::path& f) { WritePng(f, true); }},
      {"grey PNG with XMP", "png", [](const fs::path& f) { WritePng(f, false); SetXmpLabel(f, "kept"); }},
  };
  const Write writes[] = {{"viewer Save", Route::Save, ""}, {"batch overwrite", Route::Batch, ""}};
  const Edit right{"turn right", [] { return MakeTask<TPicEditTurn>(QImage(), true); }, {}};
  const Edit left{"turn left", [] { return MakeTask<TPicEditTurn>(QImage(), false); }, {}};
  int round = 0;
  for (const Kind& kind : kinds)
    for (const Write& write : writes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + write.name);
      const fs::path file = MakeFolder(("form" + std::to_string(++round)).c_str()) / (std::string("pic.") + kind.extension);
      kind.make(file);
      const bool png = kind.extension == std::string("png");
      const PngRead pngBefore = png ? ReadPng(file) : PngRead();
      const TiffRead tiffBefore = png ? TiffRead() : ReadTiff(file);
      ASSERT_FALSE(png ? pngBefore.rows.empty() : tiffBefore.rows.empty());
      if (write.route == Route::Save) {
        const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
        const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
        const std::shared_ptr<EditablePicture> img = tab->GetImg();
        tab->GetEditor()->PostTask(right.make());
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 1; }));
        tab->GetEditor()->PostTask(left.make());
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 2; }));
        EXPECT_TRUE(PictureViewerMng::SavePicture(tab, false, ImgFileSaver::Timing::RunToEnd));
        viewer->Close(false);
      } else {
        Written(file, &right, write);
        Written(file, &left, write);
      }
      if (png) {
        const PngRead after = ReadPng(file);
        EXPECT_EQ(after.colourType, pngBefore.colourType);
        EXPECT_EQ(after.depth, pngBefore.depth);
        EXPECT_EQ(after.rows, pngBefore.rows);
        EXPECT_EQ(after.description.texts, pngBefore.description.texts);
        EXPECT_EQ(after.description.background, pngBefore.description.background);
        // The time of the last change is the save's, later than the one the file stated.
        if (pngBefore.description.time) {
          ASSERT_TRUE(after.description.time);
          EXPECT_GT(*after.description.time, *pngBefore.description.time);
        }
        EXPECT_EQ(after.description.gamma, pngBefore.description.gamma);
        EXPECT_EQ(after.description.primaries, pngBefore.description.primaries);
        EXPECT_EQ(after.description.resolution, pngBefore.description.resolution);
        EXPECT_FALSE(after.description.profile) << "a profile made up from the gamma";
      } else {
        const TiffRead after = ReadTiff(file);
        EXPECT_EQ(after.compression, tiffBefore.compression);
        EXPECT_EQ(after.photometric, tiffBefore.photometric);
        EXPECT_EQ(after.depth, tiffBefore.depth);
        EXPECT_EQ(after.samples, tiffBefore.samples);
        EXPECT_EQ(after.rows, tiffBefore.rows);
      }
    }
}

// ---- A PNG's form, chunk by chunk, and its EXIF as a second reader reads it.

// Every chunk of a PNG but its pixel data and end, as (type, data), sorted: a save over the file
// that keeps its form keeps each of them byte for byte, its header included.
std::vector<std::pair<QByteArray, QByteArray>> PngChunkList(const fs::path& file) {
  QFile in(QFile::decodeName(file.c_str()));
  std::vector<std::pair<QByteArray, QByteArray>> chunks;
  if (!in.open(QIODevice::ReadOnly)) return chunks;
  const QByteArray bytes = in.readAll();
  for (qsizetype at = 8; at + 12 <= bytes.size();) {
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
    const QByteArray type = bytes.mid(at + 4, 4);
    if (type != "IDAT" && type != "IEND") chunks.emplace_back(type, bytes.mid(at + 8, qsizetype(length)));
    at += 12 + qsizetype(length);
  }
  std::sort(chunks.begin(), chunks.end());
  return chunks;
}

// The tags exiftool reads from the file's metadata (not the file's own facts), "[group] name:
// value" sorted; with its warnings.
QStringList ExiftoolTags(const fs::path& file) {
  QProcess tool;
  tool.start(QStringLiteral("exiftool"), {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                                         QStringLiteral("-n"), QStringLiteral("-sort"), QFile::decodeName(file.c_str())});
  if (!tool.waitForFinished(-1)) return {QStringLiteral("exiftool did not run: ") + tool.errorString()};
  QStringList tags;
  for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    static const QStringList kFileFacts = {"[ExifTool]", "[System]", "[File]", "[PNG]", "[Composite]"};
    if (line.isEmpty() || std::any_of(kFileFacts.begin(), kFileFacts.end(), [&](const QString& g) { return line.startsWith(g); }))
      continue;
    tags << line.simplified();
  }
  return tags;
}

// An EXIF block as a camera writes it into a PNG's eXIf: big-endian, its first directory's
// entries out of tag order with one of no known type (tag 1, type 0) last, a photo directory,
// and a thumbnail directory pointing at a small JPEG (by default one of no picture).
QByteArray CameraExif(int width, int height,
                      const QByteArray& thumbnail = QByteArray("\xff\xd8\xff\xdb\x00\x02\xff\xd9", 8)) {
  QByteArray tiff("MM\0*\0\0\0\x08", 8);
  const auto u16 = [](QByteArray& to, int v) { to.append(char(v >> 8)).append(char(v)); };
  const auto u32 = [&](QByteArray& to, quint32 v) { u16(to, int(v >> 16)); u16(to, int(v & 0xFFFF)); };
  const auto entry = [&](QByteArray& to, int tag, int type, quint32 count, quint32 value, bool shortValue = false) {
    u16(to, tag);
    u16(to, type);
    u32(to, count);
    if (shortValue) {
      u16(to, int(value));
      u16(to, 0);
    } else {
      u32(to, value);
    }
  };
  // Offsets: IFD0 at 8 with 5 entries (2 + 60 + 4 = 66) -> 74: "Make" text (16) -> 90: photo
  // directory with 3 entries (2 + 36 + 4 = 42) -> 132: date (20) -> 152: IFD1 with 3 entries (42)
  // -> 194: the thumbnail.
  const QByteArray make("Orvel Camera\0\0\0\0", 16), date("2024:05:01 10:00:00\0", 20);
  entry(tiff, 0x010F, 2, 16, 74);
  entry(tiff, 0x0112, 3, 1, 1, true);
  entry(tiff, 0x8769, 4, 1, 90);
  entry(tiff, 0x0131, 2, 4, 0x4F72760A);  // "Orv\n"-ish software name held in place
  entry(tiff, 0x0001, 0, 1, 0x12345678);
  u32(tiff, 152);
  tiff += make;
  u16(tiff, 3);
  entry(tiff, 0x9003, 2, 20, 132);
  entry(tiff, 0xA002, 3, 1, quint32(width), true);
  entry(tiff, 0xA003, 3, 1, quint32(height), true);
  u32(tiff, 0);
  tiff += date;
  u16(tiff, 3);
  entry(tiff, 0x0103, 3, 1, 6, true);
  entry(tiff, 0x0201, 4, 1, 194);
  entry(tiff, 0x0202, 4, 1, quint32(thumbnail.size()));
  u32(tiff, 0);
  tiff += thumbnail;
  tiff.insert(8, char(0));  // IFD0's entry count, 5
  tiff.insert(9, char(5));
  return tiff;
}

// A PNG made by libpng: its colour type and depth, interlaced or not, samples from Sample (a
// palette's indices below colours), and the chunks set.
struct PngMade {
  const char* name;
  int colourType;
  int depth;
  std::function<void(png_structp, png_infop)> chunks = {};
  bool interlaced = false;
  int width = kFormWidth;
  int height = kFormHeight;
  int colours = 0;  // a palette's entries used
};

void MakePng(const fs::path& file, const PngMade& made) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    FAIL() << "libpng refused the test's PNG";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(made.width), png_uint_32(made.height), made.depth, made.colourType,
               made.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (made.chunks) made.chunks(png, info);
  png_write_info(png, info);
  if (made.depth < 8) png_set_packing(png);
  const int channels = made.colourType == PNG_COLOR_TYPE_RGB         ? 3
                       : made.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : made.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
  const int top = made.colourType == PNG_COLOR_TYPE_PALETTE ? made.colours - 1 : (1 << made.depth) - 1;
  const int bytes = made.depth == 16 ? 2 : 1;
  std::vector<std::vector<png_byte>> rows(size_t(made.height), std::vector<png_byte>(size_t(made.width * channels * bytes)));
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x)
      for (int c = 0; c < channels; ++c) {
        // An opaque alpha where the colour type has one and the name says so.
        const bool alpha = (channels == 2 || channels == 4) && c == channels - 1;
        const int value = alpha && std::string(made.name).find("opaque") != std::string::npos ? top : Sample(x, y, c, top);
        png_byte* at = rows[size_t(y)].data() + (x * channels + c) * bytes;
        if (bytes == 2) *at++ = png_byte(value >> 8);
        *at = png_byte(value);
      }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// Every row of the PNGs the program meets on a user's disk, and one where only the pixels count.
std::vector<PngMade> PngForms() {
  static png_byte exifBlock[512];
  return {
      {"grey, one grey transparent", PNG_COLOR_TYPE_GRAY, 8,
       [](png_structp png, png_infop info) {
         png_color_16 key{};
         key.gray = png_uint_16(Sample(1, 0, 0, 255));
         png_set_tRNS(png, info, nullptr, 0, &key);
       }},
      {"colour, one colour transparent", PNG_COLOR_TYPE_RGB, 8,
       [](png_structp png, png_infop info) {
         png_color_16 key{};
         key.red = png_uint_16(Sample(2, 1, 0, 255));
         key.green = png_uint_16(Sample(2, 1, 1, 255));
         key.blue = png_uint_16(Sample(2, 1, 2, 255));
         png_set_tRNS(png, info, nullptr, 0, &key);
       }},
      {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"colour with an opaque alpha channel", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"grey with an opaque alpha channel", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1},
      {"2-bit grey", PNG_COLOR_TYPE_GRAY, 2,
       [](png_structp png, png_infop info) {
         png_color_16 background{};
         background.gray = 2;
         png_set_bKGD(png, info, &background);
       }},
      {"4-bit grey, one level transparent", PNG_COLOR_TYPE_GRAY, 4,
       [](png_structp png, png_infop info) {
         png_color_16 key{};
         key.gray = 5;
         png_set_tRNS(png, info, nullptr, 0, &key);
       }},
      {"interlaced colour", PNG_COLOR_TYPE_RGB, 8, {}, true},
      {"sRGB with its gamma and primaries", PNG_COLOR_TYPE_RGB, 8,
       [](png_structp png, png_infop info) { png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL); }},
      {"HDR signalling (cICP)", PNG_COLOR_TYPE_RGB, 16,
       [](png_structp png, png_infop info) {
         static png_byte cicp[] = {9, 16, 0, 1};
         png_unknown_chunk chunk{};
         std::memcpy(chunk.name, "cICP", 5);
         chunk.data = cicp;
         chunk.size = sizeof cicp;
         chunk.location = PNG_HAVE_IHDR;
         png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
         png_set_unknown_chunks(png, info, &chunk, 1);
       }},
      {"palette with unused entries and their background", PNG_COLOR_TYPE_PALETTE, 4,
       [](png_structp png, png_infop info) {
         png_color colours[14];
         for (int i = 0; i < 14; ++i) colours[i] = {png_byte(i * 17), png_byte(250 - i * 15), png_byte((i * 97) % 256)};
         png_set_PLTE(png, info, colours, 14);
         const png_byte alphas[] = {255, 128, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
         png_set_tRNS(png, info, alphas, 12, nullptr);
         png_color_16 background{};
         background.index = 12;  // an entry no pixel uses
         png_set_bKGD(png, info, &background);
       },
       false, kFormWidth, kFormHeight, 9},
      {"camera EXIF (eXIf) with a thumbnail", PNG_COLOR_TYPE_RGB, 8,
       [](png_structp png, png_infop info) {
         const QByteArray exif = CameraExif(kFormWidth, kFormHeight);
         std::memcpy(exifBlock, exif.constData(), size_t(exif.size()));
         png_set_eXIf_1(png, info, png_uint_32(exif.size()), exifBlock);
         png_set_pHYs(png, info, 2000, 4000, PNG_RESOLUTION_METER);
       }},
      {"grey with an APP12 raw profile text", PNG_COLOR_TYPE_GRAY, 8,
       [](png_structp png, png_infop info) {
         static char key[] = "Raw profile type APP12";
         static char text[] = "\nAPP12\n      15\n4475636b79000100040000003c0000\n";
         png_text chunk{PNG_TEXT_COMPRESSION_zTXt, key, text, sizeof text - 1, 0, nullptr, nullptr};
         png_set_text(png, info, &chunk, 1);
       }},
      {"a pattern of 300 x 200", PNG_COLOR_TYPE_RGB, 8, {}, false, 300, 200},
  };
}

// Each PNG form, saved over by every way a user has to save over a file: the picture viewer's
// Ctrl+S and the batch edit's overwrite after a turn right and back, the Save As over the file
// (the clipboard window's, with the file's own picture). Each keeps its pixels, every chunk byte
// for byte but the pixel data (so no resolution it did not have, its palette whole and its
// background index, its colours' chunks), its EXIF as exiftool reads it, and stays within 1.3
// times its size.
TEST_F(TransparencyKept, ASaveOverAPngKeepsItsFormChunkByChunk) {
  const Edit right{"turn right", [] { return MakeTask<TPicEditTurn>(QImage(), true); }, {}};
  const Edit left{"turn left", [] { return MakeTask<TPicEditTurn>(QImage(), false); }, {}};
  enum class Way { ViewerSave, Batch, SaveAs };
  const std::pair<Way, const char*> ways[] = {
      {Way::ViewerSave, "viewer Save"}, {Way::Batch, "batch overwrite"}, {Way::SaveAs, "Save As over it"}};
  int round = 0, batches = 0;
  for (const PngMade& made : PngForms())
    for (const auto& [way, wayName] : ways) {
      SCOPED_TRACE(std::string(made.name) + ", " + wayName);
      const fs::path file = MakeFolder(("png" + std::to_string(++round)).c_str()) / "pic.png";
      MakePng(file, made);
      const PngRead before = ReadPng(file);
      ASSERT_FALSE(before.rows.empty());
      const auto chunksBefore = PngChunkList(file);
      // exiftool is slow to start: asked only of the files with metadata, where the chunks'
      // bytes alone do not show what a reader makes of them.
      const std::string name = made.name;
      const bool metadata = name.find("EXIF") != std::string::npos || name.find("APP12") != std::string::npos;
      const QStringList tagsBefore = metadata ? ExiftoolTags(file) : QStringList();
      const auto sizeBefore = fs::file_size(file);
      switch (way) {
        case Way::ViewerSave: {
          const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
          const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
          const std::shared_ptr<EditablePicture> img = tab->GetImg();
          tab->GetEditor()->PostTask(right.make());
          ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 1; }));
          tab->GetEditor()->PostTask(left.make());
          ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 2; }));
          EXPECT_TRUE(PictureViewerMng::SavePicture(tab, false, ImgFileSaver::Timing::RunToEnd));
          viewer->Close(false);
          break;
        }
        case Way::Batch:
          batches += 2;
          Written(file, &right, {"batch", Route::Batch, ""});
          Written(file, &left, {"batch", Route::Batch, ""});
          break;
        case Way::SaveAs: {
          const QImage picture = PictureCodec::Open(file);
          ASSERT_FALSE(picture.isNull());
          dialogs_->typedSaveAnswers.push_back({file, QString()});
          dialogs_->alertAnswers = {AlertButton::Action};  // yes, replace it
          ++batches;                                        // the question whether to replace it
          EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(picture, file.parent_path(), QStringLiteral("pic.png")), file);
          break;
        }
      }
      const PngRead after = ReadPng(file);
      EXPECT_EQ(after.rows, before.rows);
      EXPECT_EQ(PngChunkList(file), chunksBefore);
      if (metadata) EXPECT_EQ(ExiftoolTags(file), tagsBefore);
      EXPECT_LE(double(fs::file_size(file)), 1.3 * double(sizeBefore));
    }
  // The batch asked whether to keep a copy first, Save As whether to replace the file; nothing
  // else was told.
  EXPECT_EQ(dialogs_->alerts.size(), size_t(batches)) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// A camera's PNG turned once in the picture viewer and saved: exiftool reads every tag it read
// before (the entry of no known type, which it passes over, left where it was: sorted first, it
// would leave exiftool reading none), the thumbnail's directory, and only the pixel size and the
// resolution's two densities turned with the picture.
TEST_F(TransparencyKept, ACameraPngTurnedAndSavedIsReadWholeByASecondReader) {
  const fs::path file = MakeFolder("camera") / "pic.png";
  MakePng(file, PngForms()[12]);
  QStringList expected = ExiftoolTags(file);
  ASSERT_TRUE(expected.contains(QStringLiteral("[IFD0] Make : Orvel Camera"))) << expected.join(" / ").toStdString();
  ASSERT_TRUE(expected.contains(QStringLiteral("[IFD1] ThumbnailLength : 8"))) << expected.join(" / ").toStdString();
  const std::pair<const char*, const char*> turned[] = {
      {"[ExifIFD] ExifImageWidth : 12", "[ExifIFD] ExifImageWidth : 8"},
      {"[ExifIFD] ExifImageHeight : 8", "[ExifIFD] ExifImageHeight : 12"},
      {"[PNG-pHYs] PixelsPerUnitX : 2000", "[PNG-pHYs] PixelsPerUnitX : 4000"},
      {"[PNG-pHYs] PixelsPerUnitY : 4000", "[PNG-pHYs] PixelsPerUnitY : 2000"}};
  for (const auto& [from, to] : turned) {
    ASSERT_TRUE(expected.contains(QString::fromLatin1(from))) << from << " in " << expected.join(" / ").toStdString();
    expected.replace(expected.indexOf(QString::fromLatin1(from)), QString::fromLatin1(to));
  }
  expected.sort();
  const auto viewer = EditedInViewer(file, {"turn right", [] { return MakeTask<TPicEditTurn>(QImage(), true); }, {}});
  EXPECT_TRUE(PictureViewerMng::SavePicture(viewer->Status()->GetStatus(), false, ImgFileSaver::Timing::RunToEnd));
  viewer->Close(false);
  QStringList after = ExiftoolTags(file);
  after.sort();
  EXPECT_EQ(after, expected);
  EXPECT_EQ(ReadPng(file).rows.size(), size_t(kFormWidth));
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// Save As over a file whose PNG header states what no PNG has, a background chunk after it that
// would be read by its depth: the picture is written whole, its own form, and nothing crashes.
TEST_F(TransparencyKept, SaveAsOverAPngWithAHeaderNoPngHasWritesThePicture) {
  for (const int depth : {0, 33, 255}) {
    SCOPED_TRACE(depth);
    const fs::path file = MakeFolder(("hostile" + std::to_string(depth)).c_str()) / "target.png";
    MakePng(file, {"grey", PNG_COLOR_TYPE_GRAY, 8, [](png_structp png, png_infop info) {
                     png_color_16 background{};
                     background.gray = 7;
                     png_set_bKGD(png, info, &background);
                   }});
    QFile bytes(QFile::decodeName(file.c_str()));
    ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
    bytes.seek(8 + 8 + 8);  // the header's depth
    bytes.write(QByteArray(1, char(depth)));
    bytes.close();
    dialogs_->typedSaveAnswers.push_back({file, QString()});
    dialogs_->alertAnswers = {AlertButton::Action};  // yes, replace it
    EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(HalfTransparent(), file.parent_path(), QStringLiteral("target.png")), file);
    const PngRead written = ReadPng(file);
    EXPECT_EQ(written.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(written.rows.size(), size_t(kHeight));
  }
  // Only the question whether to replace it, once for each: no failure was told.
  const QString replace = MC::FillMsg(MC::Msg_SaveAs_Replace_q(), QStringLiteral("target.png"));
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList({replace, replace, replace}));
}

// A change of format in place to TIFF writes it compressed, whatever the file it replaces.
TEST_F(TransparencyKept, AConversionInPlaceToTiffIsCompressed) {
  for (const char* from : {"png", "jpg"}) {
    SCOPED_TRACE(from);
    const fs::path source = MakeFolder((std::string("to-tiff-") + from).c_str()) / (std::string("pic.") + from);
    ASSERT_TRUE(ExportTest::Noisy().save(QFile::decodeName(source.c_str()), from == std::string("png") ? "png" : "jpeg"));
    const TiffRead written = ReadTiff(Written(source, nullptr, {"conversion to TIFF", Route::Conversion, "tif"}));
    ASSERT_FALSE(written.rows.empty());
    EXPECT_TRUE(written.compression == COMPRESSION_LZW || written.compression == COMPRESSION_ADOBE_DEFLATE)
        << written.compression;
  }
}

// A camera photo: green top left, red below it, blue on the right, so that a turn or a mirror
// shows; its EXIF with a thumbnail of it, and a photo editor's XMP that states its rating twice
// (libexiv2 refuses such a packet whole, exiftool reads it) and its size under a prefix of its own.
constexpr int kPhotoWidth = 64, kPhotoHeight = 48;

QImage Photo(int width = kPhotoWidth, int height = kPhotoHeight) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, x >= width / 2 ? qRgb(20, 40, 220) : y < height / 2 ? qRgb(30, 200, 40) : qRgb(220, 30, 30));
  return picture;
}

QByteArray JpegOf(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "jpeg", 90);
  return bytes;
}

QByteArray PhotoThumbnail() { return JpegOf(Photo().scaled(16, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)); }

// The packet as a write of a picture width x height states it.
QByteArray EditorXmp(int width = kPhotoWidth, int height = kPhotoHeight) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>\n"
         " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>3</xmp:Rating></rdf:Description>\n"
         " <rdf:Description rdf:about=\"\" xmlns:ex=\"http://ns.adobe.com/exif/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "   ex:PixelXDimension=\"" + QByteArray::number(width) + "\">\n"
         "  <ex:PixelYDimension>" + QByteArray::number(height) + "</ex:PixelYDimension>\n"
         "  <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>\n"
         " </rdf:Description>\n"
         "</rdf:RDF></x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

void WriteCameraPhoto(const fs::path& file) {
  const QByteArray jpeg =
      PictureFixtures::JpegWithExif(Photo(), CameraExif(kPhotoWidth, kPhotoHeight, PhotoThumbnail()));
  const QByteArray segment = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + EditorXmp();
  QByteArray length(2, '\0');
  qToBigEndian(quint16(segment.size() + 2), length.data());
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(jpeg.left(2) + QByteArray("\xFF\xE1", 2) + length + segment + jpeg.mid(2));
}

// The file's XMP packet as stored, and its EXIF thumbnail.
std::pair<QByteArray, QByteArray> XmpAndThumbnail(const fs::path& file) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(image->exifData()).copy();
  return {QByteArray::fromStdString(image->xmpData().xmpPacket()),
          QByteArray(reinterpret_cast<const char*>(thumbnail.pData_), thumbnail.size_)};
}

// thumbnail shows picture: the colour inside each of its parts (away from the edges the scaling
// blurs) within what the thumbnail's coding changes.
void ExpectShows(const QImage& thumbnail, const QImage& picture) {
  ASSERT_FALSE(thumbnail.isNull());
  for (const QPointF at : {QPointF(0.2, 0.2), QPointF(0.2, 0.8), QPointF(0.8, 0.2), QPointF(0.8, 0.8)}) {
    const QRgb shown = thumbnail.pixel(int(at.x() * thumbnail.width()), int(at.y() * thumbnail.height()));
    const QRgb expected = picture.pixel(int(at.x() * picture.width()), int(at.y() * picture.height()));
    SCOPED_TRACE(QStringLiteral("at %1, %2: %3 for %4").arg(at.x()).arg(at.y()).arg(shown, 0, 16).arg(expected, 0, 16).toStdString());
    EXPECT_LE(std::abs(qRed(shown) - qRed(expected)), 40);
    EXPECT_LE(std::abs(qGreen(shown) - qGreen(expected)), 40);
    EXPECT_LE(std::abs(qBlue(shown) - qBlue(expected)), 40);
  }
}

// A camera photo through every write a user starts, read back by exiftool: every tag it read
// before (the entry of no type TIFF defines, which it passes over, dropped where the EXIF is
// written anew: kept, sorted first, it would leave exiftool reading none), but the size written
// and what the format has no place for (a TIFF's thumbnail, a JPEG's JFIF); a TIFF read by libtiff
// without a complaint, its EXIF in its EXIF directory; the thumbnail kept where the picture is
// the same and remade from it where not; the XMP packet byte for byte but for the size. The
// batch edit writes the photo as the second of two files.
TEST_F(TransparencyKept, EveryWriteOfACameraPhotoKeepsWhatOtherReadersRead) {
  enum class Way { ViewerSave, Batch, Conversion, Export, SaveAsOver };
  const struct {
    const char* name;
    Way way;
    const char* extension;  // of the file written
    QSize size;             // of the picture written
    bool samePicture;       // as the one the thumbnail shows
  } rows[] = {
      {"viewer save after a turn", Way::ViewerSave, "jpg", QSize(kPhotoHeight, kPhotoWidth), false},
      {"batch turn, not the batch's first", Way::Batch, "jpg", QSize(kPhotoHeight, kPhotoWidth), false},
      {"conversion in place to TIFF", Way::Conversion, "tif", QSize(kPhotoWidth, kPhotoHeight), true},
      {"export to JPEG", Way::Export, "jpg", QSize(kPhotoWidth, kPhotoHeight), true},
      {"export to TIFF", Way::Export, "tif", QSize(kPhotoWidth, kPhotoHeight), true},
      {"the clipboard's Save As of another picture over it", Way::SaveAsOver, "jpg", QSize(30, 20), false},
  };
  int round = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path source = MakeFolder(("camera-photo" + std::to_string(++round)).c_str()) / "camera.jpg";
    ASSERT_NO_FATAL_FAILURE(WriteCameraPhoto(source));
    const QStringList before = ExiftoolTags(source);
    for (const char* tag : {"[IFD0] Make : Orvel Camera", "[ExifIFD] DateTimeOriginal : 2024:05:01 10:00:00",
                            "[IFD1] Compression : 6", "[XMP-xmp] Rating : 3", "[XMP-dc] Title : Harbour"})
      ASSERT_TRUE(before.contains(QString::fromLatin1(tag))) << tag << " in " << before.join(" / ").toStdString();
    dialogs_->alerts.clear();
    const Write write{row.name, row.way == Way::Conversion ? Route::Conversion : Route::Export, row.extension};
    fs::path written = source;
    switch (row.way) {
      case Way::ViewerSave:
        Written(source, &kEdits[0], {row.name, Route::Save, row.extension});
        break;
      case Way::Batch: {
        ASSERT_TRUE(Photo().save(QFile::decodeName((source.parent_path() / "a.jpg").c_str()), "jpeg"));
        const auto viewer = ViewerOn(source.parent_path());
        Select(viewer, {"a.jpg", "camera.jpg"});
        dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
        EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, kEdits[0].make(), false));
        RunPosted();
        break;
      }
      case Way::Conversion:
      case Way::Export:
        written = Written(source, nullptr, write);
        break;
      case Way::SaveAsOver:
        dialogs_->typedSaveAnswers.push_back({source, QString()});
        dialogs_->alertAnswers = {AlertButton::Action};  // replace it
        EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(Photo(30, 20).mirrored(true, false), source.parent_path(),
                                                 QStringLiteral("camera.jpg")),
                  source);
        break;
    }
    ASSERT_TRUE(fs::exists(written));
    const bool tiff = std::string(row.extension) == "tif";

    const QStringList after = ExiftoolTags(written);
    for (QString tag : before) {
      static const QStringList kMoved = {"[JFIF]", "[IFD0] ExifOffset", "[IFD1] ThumbnailOffset",
                                         "[IFD1] ThumbnailLength", "[IFD1] ThumbnailImage"};
      if (std::any_of(kMoved.begin(), kMoved.end(), [&](const QString& g) { return tag.startsWith(g); })) continue;
      if (tiff && tag.startsWith(QLatin1String("[IFD1]"))) continue;
      tag.replace(QRegularExpression(QStringLiteral("(ExifImageWidth|PixelXDimension) : 64$")),
                  QStringLiteral("\\1 : ") + QString::number(row.size.width()));
      tag.replace(QRegularExpression(QStringLiteral("(ExifImageHeight|PixelYDimension) : 48$")),
                  QStringLiteral("\\1 : ") + QString::number(row.size.height()));
      EXPECT_TRUE(after.contains(tag)) << tag.toStdString() << " not in " << after.join(" / ").toStdString();
    }
    const auto [xmp, thumbnail] = XmpAndThumbnail(written);
    EXPECT_EQ(xmp, EditorXmp(row.size.width(), row.size.height()));
    if (tiff) {
      EXPECT_FALSE(after.join(' ').contains(QLatin1String("[IFD1]"))) << after.join(" / ").toStdString();
      const TiffExif exif = ReadTiffExif(written);
      EXPECT_TRUE(exif.found);
      EXPECT_EQ(exif.width, uint32_t(kPhotoWidth));
      EXPECT_TRUE(exif.complaints.isEmpty()) << exif.complaints.join(" / ").toStdString();
    } else if (row.samePicture) {
      EXPECT_EQ(thumbnail, PhotoThumbnail());
    } else {
      // Remade at the old thumbnail's long side.
      const QImage shown = QImage::fromData(thumbnail);
      const QImage picture(QFile::decodeName(written.c_str()));
      EXPECT_EQ(std::max(shown.width(), shown.height()), 16);
      EXPECT_EQ(shown.width() > shown.height(), picture.width() > picture.height());
      ExpectShows(shown, picture);
    }
    // Nothing told but the batch's question and the replace's.
    const size_t questions = row.way == Way::Batch || row.way == Way::SaveAsOver ? 1 : 0;
    EXPECT_EQ(dialogs_->alerts.size(), questions) << dialogs_->AlertMessages().join(" / ").toStdString();
  }
}

// A camera PNG turned and saved, its EXIF in an eXIf chunk (set in place) or in a raw-profile text
// (written anew by libexiv2): every tag stays, with a thumbnail of the turned picture.
TEST_F(TransparencyKept, ACameraPngTurnedAndSavedGetsAThumbnailOfTheTurnedPicture) {
  static QByteArray exif, text;
  exif = CameraExif(kFormWidth, kFormHeight, PhotoThumbnail());
  const QByteArray header("Exif\0\0", 6);
  text = "\nexif\n" + QByteArray::number(header.size() + exif.size()).rightJustified(8, ' ') + '\n';
  // In lines of 72 digits, as converters write it.
  const QByteArray hex = (header + exif).toHex();
  for (qsizetype at = 0; at < hex.size(); at += 72) text += hex.mid(at, 72) + '\n';
  const PngMade pngs[] = {
      {"eXIf", PNG_COLOR_TYPE_RGB, 8,
       [](png_structp png, png_infop info) {
         png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
       }},
      {"raw profile text", PNG_COLOR_TYPE_RGB, 8,
       [](png_structp png, png_infop info) {
         static char key[] = "Raw profile type exif";
         png_text chunk{PNG_TEXT_COMPRESSION_zTXt, key, text.data(), size_t(text.size()), 0, nullptr, nullptr};
         png_set_text(png, info, &chunk, 1);
       }},
  };
  for (const PngMade& made : pngs) {
    SCOPED_TRACE(made.name);
    const fs::path file = MakeFolder((std::string("camera-png-") + made.name).c_str()) / "pic.png";
    MakePng(file, made);
    QStringList expected = ExiftoolTags(file);
    ASSERT_TRUE(expected.contains(QStringLiteral("[IFD1] Compression : 6"))) << expected.join(" / ").toStdString();
    const std::pair<const char*, const char*> turned[] = {
        {"[ExifIFD] ExifImageWidth : 12", "[ExifIFD] ExifImageWidth : 8"},
        {"[ExifIFD] ExifImageHeight : 8", "[ExifIFD] ExifImageHeight : 12"}};
    for (const auto& [from, to] : turned) {
      ASSERT_TRUE(expected.contains(QString::fromLatin1(from))) << from << " in " << expected.join(" / ").toStdString();
      expected.replace(expected.indexOf(QString::fromLatin1(from)), QString::fromLatin1(to));
    }
    const auto viewer = EditedInViewer(file, kEdits[0]);
    EXPECT_TRUE(PictureViewerMng::SavePicture(viewer->Status()->GetStatus(), false, ImgFileSaver::Timing::RunToEnd));
    viewer->Close(false);
    const QStringList after = ExiftoolTags(file);
    for (const QString& tag : expected)
      if (!tag.startsWith(QLatin1String("[IFD1] Thumbnail")))
        EXPECT_TRUE(after.contains(tag)) << tag.toStdString() << " not in " << after.join(" / ").toStdString();
    // Upright as the turned picture, at the old thumbnail's long side.
    const QImage thumbnail = QImage::fromData(XmpAndThumbnail(file).second);
    EXPECT_EQ(thumbnail.height(), 16);
    EXPECT_LT(thumbnail.width(), 12);
  }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// A camera PNG (its EXIF in eXIf, with the entry of no type TIFF defines) changed in place to
// TIFF: libtiff opens it without a complaint and finds the EXIF in its EXIF directory, and
// exiftool reads every tag of the camera's directories it read before.
TEST_F(TransparencyKept, ACameraPngChangedToTiffIsReadWholeByOtherReaders) {
  const fs::path file = MakeFolder("camera-to-tiff") / "pic.png";
  MakePng(file, PngForms()[12]);
  const QStringList before = ExiftoolTags(file);
  ASSERT_TRUE(before.contains(QStringLiteral("[IFD0] Make : Orvel Camera"))) << before.join(" / ").toStdString();
  const fs::path written = Written(file, nullptr, {"conversion to TIFF", Route::Conversion, "tif"});
  const TiffExif exif = ReadTiffExif(written);
  EXPECT_TRUE(exif.found);
  EXPECT_EQ(exif.width, uint32_t(kFormWidth));
  EXPECT_TRUE(exif.complaints.isEmpty()) << exif.complaints.join(" / ").toStdString();
  const QStringList after = ExiftoolTags(written);
  for (const QString& tag : before)
    if ((tag.startsWith(QLatin1String("[IFD0]")) && !tag.startsWith(QLatin1String("[IFD0] ExifOffset"))) ||
        tag.startsWith(QLatin1String("[ExifIFD]")))
      EXPECT_TRUE(after.contains(tag)) << tag.toStdString() << " not in " << after.join(" / ").toStdString();
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

}  // namespace
