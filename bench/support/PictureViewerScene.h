#pragma once
// The set-up the picture viewer benchmarks share: an application in a temporary home with the
// picture viewers registered, and one 6000 x 4000 photo-like JPEG there, opened as the viewer
// opens it. Lives until the process ends. Main thread.
#include "BenchApplication.h"
#include "BenchPhotos.h"
#include "files/OrvelFile.h"
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>

struct PictureViewerScene {
  QTemporaryDir root;
  std::filesystem::path photo;
  QImage opened;

  PictureViewerScene() {
    const std::filesystem::path folder = QFile::encodeName(root.path()).toStdString();
    BenchApplication::StartInTempHome(folder);
    OrvelFile::RegisterClass();
    PictureViewerSettings::InitPictureViewerSettings();
    PicViewRegistration::Register();
    photo = folder / "photo24mp.jpg";
    BenchPhotos::WriteJpeg(photo, BenchPhotos::Photo(6000, 4000));
    opened = PictureViewerMng::OpenPicture(photo);
  }
};
