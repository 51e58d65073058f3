// The file information window as the user arrows through a folder of photos: UpdateInfo on a
// 24 MP JPEG with EXIF, XMP and a maker note, next to the work it cannot avoid, done directly
// in the same run turn by turn: libexiv2 open and readMetadata, one statx, the MIME type, the
// three extended attribute reads (hidden extension, comment, and the one the thumbnail cache
// check costs), reading the cached thumbnail PNG and as many list rows as the pages show.
// And the canvas repaint with its thumbnail cached, next to reading that PNG and drawing it
// scaled to the canvas. Compare the pairs rather than absolute times.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"

#include "core/AppPref.h"
#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/WinInfoViewer.h"
#include "files/OrvelFile.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Scene {
  QTemporaryDir dir;
  fs::path photo;
  QString thumbnail;  // the cached thumbnail PNG of the photo
  WinInfoViewer* window = nullptr;
  int rows = 0;
};

void AddCameraMetadata(const fs::path& file) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif;
  exif["Exif.Image.Make"] = "Maker";
  exif["Exif.Image.Model"] = "Camera 7";
  exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
  exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
  exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  std::vector<Exiv2::byte> maker(4096);
  for (size_t i = 0; i < maker.size(); ++i) maker[i] = Exiv2::byte(i * 7);
  Exiv2::DataValue makerNote(Exiv2::undefined);
  makerNote.read(maker.data(), long(maker.size()));
  exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &makerNote);
  image->setExifData(exif);
  Exiv2::XmpData xmp;
  xmp["Xmp.dc.subject"] = "harbour";
  xmp["Xmp.xmp.Rating"] = "4";
  image->setXmpData(xmp);
  image->writeMetadata();
}

int CountRows(QTreeWidget* list) {
  int rows = list->topLevelItemCount();
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows += list->topLevelItem(i)->childCount();
  return rows;
}

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = fs::path(QFile::encodeName(made->dir.path()).toStdString());
    BenchApplication::StartInTempHome(root);
    AppPref::InitAppPref();
    FileInfoRegistration::Register();
    made->photo = root / "photo24mp.jpg";
    BenchPhotos::WriteJpeg(made->photo, BenchPhotos::Photo(6000, 4000));
    AddCameraMetadata(made->photo);
    FileInfoViewerMng::FInfoViewer_SetTarget(MakeFile<OrvelFile>(made->photo));
    FileInfoViewerMng::FInfoViewer_SetVisible(true);
    made->window = FileInfoViewerMng::Window();
    made->window->CanvasPicture();  // fills the thumbnail cache
    QDirIterator png(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails"), {QStringLiteral("*.png")},
                     QDir::Files, QDirIterator::Subdirectories);
    if (png.hasNext()) made->thumbnail = png.next();
    made->rows = CountRows(made->window->LBPropB()) + CountRows(made->window->LBProp());
    return made;
  }();
  return *scene;
}

bool UpdateInfo() {
  Scene& scene = TheScene();
  scene.window->UpdateInfo();
  return scene.window->LBProp()->topLevelItemCount() > 0;
}

bool RequiredWork() {
  Scene& scene = TheScene();
  auto image = Exiv2::ImageFactory::open(scene.photo.string());
  image->readMetadata();
  struct statx facts {};
  if (statx(AT_FDCWD, scene.photo.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
    return false;
  static QMimeDatabase mimes;
  benchmark::DoNotOptimize(mimes.mimeTypeForFile(QFile::decodeName(scene.photo.c_str())).comment());
  char value[256];
  for (const char* name : {"user.orvel.extension-hidden", "user.xdg.comment", "user.orvel.label"})
    benchmark::DoNotOptimize(getxattr(scene.photo.c_str(), name, value, sizeof value));
  const QImage thumbnail = QImageReader(scene.thumbnail).read();
  std::vector<std::unique_ptr<QTreeWidgetItem>> rows;
  for (int i = 0; i < scene.rows; ++i)
    rows.push_back(std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("key"), QStringLiteral("value")}));
  return image->exifData().count() > 0 && !thumbnail.isNull();
}

bool Repaint() {
  Scene& scene = TheScene();
  QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  const QImage picture = scene.window->CanvasPicture();
  painter.drawImage(canvas.rect(), picture, picture.rect());
  return !picture.isNull();
}

bool ReadAndDrawThumbnail() {
  QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  const QImage thumbnail = QImageReader(TheScene().thumbnail).read();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(canvas.rect(), thumbnail.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return !thumbnail.isNull();
}

void BM_UpdateInfo(benchmark::State& state) {
  AlternatingPair::Run(state, "UpdateInfo", UpdateInfo, "required", RequiredWork);
  state.counters["rows"] = TheScene().rows;
}

void BM_CanvasRepaint(benchmark::State& state) {
  AlternatingPair::Run(state, "repaint", Repaint, "png_drawn", ReadAndDrawThumbnail);
}

}  // namespace

BENCHMARK(BM_UpdateInfo)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasRepaint)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
