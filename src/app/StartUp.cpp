#include "app/StartUp.h"

#include "app/OrvelApp.h"
#include "app/RunningInstance.h"
#include "core/ErrMng.h"
#include "core/MemoryUtil.h"
#include "files/DefaultFileTypes.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "files/OrvelPluginHost.h"
#include "messages/MC.h"
#include "tasks/TaskMng.h"
#include "osbridge/Exiv2Support.h"
#include "osbridge/VolumeFacts.h"
#include "widgets/AppResources.h"
#include "widgets/LazyIconEngine.h"
#include "widgets/StandardIconStyle.h"

#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace StartUp {
namespace {

void Record(const Options& options, const QString& step) {
  if (options.recorder) options.recorder(step);
}

void RegisterLibraries(const Options& options) {
  for (const Registration& registration : options.registrations) {
    Record(options, QStringLiteral("Register:") + QString::fromLatin1(registration.name));
    registration.run();
  }
}

void BindPlugin(const Options& options) {
  Record(options, QStringLiteral("LoadOrvelGCDPlugin"));
  // A plug-in that cannot be bound is logged by the host; file items then make thumbnails
  // directly, so start-up goes on.
  OrvelPluginHost::LoadOrvelGCDPlugin(options.pluginPath.empty() ? OrvelPluginHost::DefaultPluginPath()
                                                                 : options.pluginPath);
}

void InitFileTypes(const Options& options) {
  Record(options, QStringLiteral("OrvelImgSaveFileTypes"));
  OrvelImgSaveFileTypes::_Initialize();
  Record(options, QStringLiteral("DefaultFileTypes"));
  DefaultFileTypes::_Initialize();
}

// The application object, or null with the exit status when another running program took over.
std::unique_ptr<OrvelApp> NewAppInstance(int& argc, char** argv, const Options& options,
                                         std::optional<int>& handedOver) {
  Record(options, QStringLiteral("NewAppInstance"));
  auto app = std::make_unique<OrvelApp>(argc, argv);
  if (options.handOver) {
    Record(options, QStringLiteral("HandOver"));
    handedOver = options.handOver();
    if (handedOver) return nullptr;
  }
  // The icon's large PNG is read on a worker while the windows are built; the window icon takes
  // it when a window first needs it, and the greeting's paint waits for it if it comes first.
  AppResources::OpenPicIconAhead();
  // Before the first widget: the menu bar made below asks the style for an icon.
  StandardIconStyle::Install();
  if (options.applicationMade) options.applicationMade();
  QApplication::setApplicationName(QStringLiteral("Orvel"));
  QApplication::setApplicationVersion(app->ShortVersion());
  // The desktop entry data/orvel.desktop: window lists group the windows under its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("orvel"));
  QGuiApplication::setWindowIcon(LazyIconEngine::Icon([] { return QIcon(QPixmap::fromImage(AppResources::PicIcon())); }));
  // Qt's own dialogs in the language of the program's texts; without the translations they
  // stay in English, which is no reason to stop.
  MC::InstallQtTranslations();
  Record(options, QStringLiteral("MenuBar"));
  app->SetMenuBar(OrvelApp::ProvideMenuBar());
  app->RegisterAsRunning();
  return app;
}

void ApplicationAddMenuHandlers(OrvelApp& app, const Options& options) {
  for (const QString& name : OrvelApp::AppMenuItemNames()) {
    Record(options, QStringLiteral("AddMenuHandler:") + name);
    app.AddMenuHandler(name, [name] { return OrvelApp::RunAppMenuAction(name); },
                       [name] { return OrvelApp::IsAppMenuActionAvailable(name); });
  }
}

std::unique_ptr<OrvelApp> EarlyStartup(int& argc, char** argv, const Options& options,
                                       std::optional<int>& handedOver) {
  // Before any worker thread exists and any picture is made.
  MemoryUtil::ShareArenas();
  RegisterLibraries(options);
  BindPlugin(options);
  InitFileTypes(options);
  std::unique_ptr<OrvelApp> app = NewAppInstance(argc, argv, options, handedOver);
  if (!app) return nullptr;
  ApplicationAddMenuHandlers(*app, options);
  return app;
}

// How long the run's end waits for a look at a volume under way, once the quit has ended.
constexpr std::chrono::milliseconds kVolumeLooksWait{1000};

// The run's end, whichever way it ends: the plug-in's threads stop (a quit has stopped them
// already), the application object goes (its post routines stop every task manager's workers),
// and then, with no thread left that reads metadata, what libexiv2 would keep past the process.
int EndRun(std::unique_ptr<OrvelApp> app, int status) {
  OrvelGCDMng::TerminateOrvelGCDMng();
  // A worker the quit left behind, or a volume's thread still looking (both stuck on a disk that
  // does not answer, or slow), may wake at any moment: nothing is torn down under it, the
  // static objects it uses neither. The settings are saved; the run lock goes now (the stuck
  // thread would keep it past the process's end), and the process's end takes the thread.
  const bool volumesDone = VolumeFacts::Close(kVolumeLooksWait);
  if (TaskMng::AbandonedCount() > 0 || !volumesDone || OrvelGCDMng::ThreadsLeft()) {
    if (!volumesDone) std::fprintf(stderr, "orvel: a look at a volume that does not answer is left to the process's end\n");
    RunningInstance::Release();
    // The program's own streams only: flushing every stream takes each one's lock, and a library
    // reading a picture through one on a volume that does not answer holds its lock meanwhile.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  app.reset();
  Exiv2Support::Terminate();
  VolumeFacts::Reopen();
  return status;
}

}  // namespace

void LateStartup() {}

int Run(int& argc, char** argv, const Options& options) {
  std::unique_ptr<OrvelApp> app;
  std::optional<int> handedOver;
  try {
    app = EarlyStartup(argc, argv, options, handedOver);
    if (handedOver) return EndRun(std::move(app), *handedOver);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    ErrMng::Syslog(1003, failure);
    std::fprintf(stderr, "orvel: start-up failed: %s\n", qPrintable(ErrMng::ExceptionText(failure)));
    return EndRun(std::move(app), 1);
  }
  LateStartup();
  OrvelApp* const opened = app.get();
  QMetaObject::invokeMethod(
      opened,
      [opened, &options] {
        Record(options, QStringLiteral("Open"));
        opened->Open();
      },
      Qt::QueuedConnection);
  const int status = opened->exec();
  return EndRun(std::move(app), status);
}

}  // namespace StartUp
