#pragma once
// The file information tests' set-up: private home, settings, data and cache folders, the
// application preferences, the library's service installed for the test only, a fixed blue
// workspace icon, logging captured, and every window closed and deleted afterwards.
#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/OrvelQuickLookMng.h"
#include "fileinfo/WinInfoViewer.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace InfoViewerTest {

namespace fs = std::filesystem;

inline const QRgb kIconBlue = qRgb(0, 0, 255);

inline QString PathText(const fs::path& item) { return QString::fromStdString(item.native()); }

// A picture file of one colour.
inline void WritePicture(const fs::path& file, QColor colour, int width = 64, int height = 64) {
  QImage pixels(width, height, QImage::Format_RGB32);
  pixels.fill(colour);
  ASSERT_TRUE(pixels.save(PathText(file), "jpeg", 95));
}

// A JPEG of the picture (by default 40 x 20 red) with a camera's EXIF: maker, model, an
// aperture of 28/10, exposure, ISO speed and date.
inline void WriteTaggedJpeg(const fs::path& file, const QImage& picture = {}) {
  if (picture.isNull())
    WritePicture(file, Qt::red, 40, 20);
  else
    ASSERT_TRUE(picture.save(PathText(file), "jpeg", 90));
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif;
  exif["Exif.Image.Make"] = "Maker";
  exif["Exif.Image.Model"] = "Camera 7";
  exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
  exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
  exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
  image->setExifData(exif);
  image->writeMetadata();
}

class InfoViewerFixture : public ::testing::Test {
 protected:
  InfoViewerFixture() {
    AppPref::InitAppPref();
    ErrMng::SetSyslogSink([](int, const QString&) {});
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(kIconBlue);
      return icon;
    });
    FileInfoRegistration::Register();
    log_.Take();  // the preferences' own rows
  }
  ~InfoViewerFixture() override {
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    OrvelQuickLookMng::Hide();
    if (const auto background = TaskMng::BackGround())
      TestSupport::PumpUntil([&] { return !background->IsRunning(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileInfoService::FInfoViewer_SetTarget(nullptr);
    OrvelFile::SetIconSource(nullptr);
    ErrMng::SetSyslogSink(nullptr);
    AppPref::DiscardAppPref();
  }

  // A file of the given bytes in the temporary home.
  fs::path WriteFile(const std::string& name, const std::string& bytes = "x") {
    const fs::path file = home_.Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // The window held by the manager; null when none.
  WinInfoViewer* Window() { return FileInfoViewerMng::Window(); }

  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  // The library's service for this test only: the registration's install ends with it.
  ServiceScope info_ = FileInfoService::Install(nullptr);
  TestSupport::LoggedRows log_;
};

}  // namespace InfoViewerTest
