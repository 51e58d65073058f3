// The orvel executable: the display rule, then the start-up sequence (app/StartUp.h) with every
// library's registration, in the order of building. A library above the application shell
// registers only from this table.
#include "app/AppLifeCycle.h"
#include "app/AppRegistration.h"
#include "app/OrvelApp.h"
#include "app/RunningInstance.h"
#include "app/StartUp.h"
#include "browser/BrowserRegistration.h"
#include "core/SettingsPlaces.h"
#include "coreimage/CoreImageRegistration.h"
#include "export/ExportRegistration.h"
#include "fileinfo/FileInfoRegistration.h"
#include "fileops/FileOpsRegistration.h"
#include "files/FileTypeMng.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "panels/PanelsRegistration.h"
#include "picedit/PicEditRegistration.h"
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerStatus.h"
#include "prefs/PrefsRegistration.h"
#include "renamer/RenamerRegistration.h"
#include "reports/OrvelSystemReport.h"
#include "sandbox/SandboxRegistration.h"
#include "search/SearchRegistration.h"
#include "slideshow/SlideshowRegistration.h"
#include "viewer/ViewerRegistration.h"

#include <QtGlobal>

#include <vector>

const std::vector<StartUp::Registration>& OrvelRegistrations() {
  static const std::vector<StartUp::Registration> registrations = {
      {"OrvelFile::RegisterClass", &OrvelFile::RegisterClass},
      {"OrvelFolder::RegisterClass", &OrvelFolder::RegisterClass},
      {"OrvelDesktopFolder::RegisterClass", &OrvelDesktopFolder::RegisterClass},
      {"OrvelPickUpFolder::RegisterClass", &OrvelPickUpFolder::RegisterClass},
      {"OrvelTrashFolder::RegisterClass", &OrvelTrashFolder::RegisterClass},
      {"OrvelComputerFolder::RegisterClass", &OrvelComputerFolder::RegisterClass},
      {"FileTypeMng::InstallImageFileTest", &FileTypeMng::InstallImageFileTest},
      {"FileOpsRegistration::Register", &FileOpsRegistration::Register},
      {"ViewerRegistration::Register", &ViewerRegistration::Register},
      {"PanelsRegistration::Register", &PanelsRegistration::Register},
      {"BrowserRegistration::Register", &BrowserRegistration::Register},
      {"AppRegistration::Register", &AppRegistration::Register},
      {"PicViewRegistration::Register", &PicViewRegistration::Register},
      {"CoreImageRegistration::Register", &CoreImageRegistration::Register},
      {"PicEditRegistration::Register", &PicEditRegistration::Register},
      {"SearchRegistration::Register", &SearchRegistration::Register},
      {"RenamerRegistration::Register", &RenamerRegistration::Register},
      {"SlideshowRegistration::Register", &SlideshowRegistration::Register},
      {"ExportRegistration::Register", &ExportRegistration::Register},
      {"FileInfoRegistration::Register", &FileInfoRegistration::Register},
      {"PrefsRegistration::Register", &PrefsRegistration::Register},
      {"OrvelSystemReport::Register", &OrvelSystemReport::Register},
      {"SandboxRegistration::Register", &SandboxRegistration::Register},
  };
  return registrations;
}

// The start-up tests compile this file for its table alone.
#ifndef ORVEL_REGISTRATIONS_ONLY
namespace {
// X11 (also under XWayland) is the target: prefer xcb whenever a DISPLAY is there and the
// user has not chosen a platform.
void ChooseDisplayPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
}
}  // namespace

int main(int argc, char* argv[]) {
  ChooseDisplayPlatform();
  // The arguments are read as bytes, after the application took its own out of argv: a name
  // that is not valid UTF-8 reaches the open as it is.
  const auto arguments = [&argc, argv] { return std::vector<QByteArray>(argv + 1, argv + argc); };
  OrvelApp::SetOpenHook([arguments] { AppLifeCycle::Open(arguments()); });
  StartUp::Options options;
  options.registrations = OrvelRegistrations();
  // One program for each settings home: a second start hands its documents over and ends.
  options.handOver = [arguments] {
    return RunningInstance::HandOverOrListen(SettingsPlaces::AppPrefFolder(), AppLifeCycle::Documents(arguments()),
                                             &AppLifeCycle::OpenHandedOver, &AppLifeCycle::TakesHandedOver);
  };
  // The one picture asked for, if a large photo, has its stand-in decoded while the windows are
  // built.
  options.applicationMade = [arguments] {
    const auto documents = AppLifeCycle::Documents(arguments());
    if (documents.size() == 1) PictureViewerStatus::DecodePreviewAhead(documents.front());
  };
  return StartUp::Run(argc, argv, options);
}
#endif
