#include "app/AppLifeCycle.h"

#include "app/App.h"
#include "app/AppStepSlots.h"
#include "app/RunningInstance.h"
#include "app/WinAboutOrvel.h"
#include "app/WinOrvelOpeningOption.h"
#include "browser/FolderViewerMngSettings.h"
#include "core/AppPref.h"
#include "core/AppVersion.h"
#include "core/Clock.h"
#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/MPicMng.h"
#include "core/ModMessage.h"
#include "core/RbExWinMng.h"
#include "core/TempDir.h"
#include "core/TempFolderItem.h"
#include "fileops/FileAction.h"
#include "fileops/VolumeWrite.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/SystemAppearance.h"
#include "picview/WinMPicViewer.h"
#include "tasks/AppQuitLocker.h"
#include "tasks/TaskMng.h"
#include "themes/OrvelThemeMng.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OpenFailures.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace AppLifeCycle {
namespace {

const QString kAppSender = QStringLiteral("OrvelApp");
const QString kQuitSender = QStringLiteral("App");

// The quit-lock wait: a 10 ms step, at most 8000 ms.
constexpr int64_t kQuitWaitStepMicros = 10'000;
constexpr int64_t kQuitWaitLimitMillis = 8000;
// How long the quit waits for the workers to end once asked to: a worker reading from a disk
// that does not answer would otherwise hold the quit, and the run lock, for good.
constexpr int64_t kWorkerWaitLimitMicros = 3'000'000;

// The migration of 4.7.6: the plug-in's preview threshold is capped at 128 KiB.
constexpr int64_t kFirstMigratedVersion = 476;
constexpr int64_t kLastUnmigratedVersion = 475;
constexpr int64_t kPreviewThreshold = 131072;

// Where the run stands. A quit let through (a quit choice of the start-up options, or
// RequestQuit) stops start-up and makes later requests be ignored.
enum class Phase {
  Starting,         // InitOrvel has not finished
  QuitBeforeStart,  // a quit was let through before start-up finished: nothing to stop
  Running,          // start-up finished
  DecidingQuit,     // RequestQuit asks the viewers (they may ask the user in a modal loop)
  QuitAccepted,     // a quit was let through after start-up; the quit procedure is due
  Quitting,         // the quit procedure runs
};

// Start-up finished, whatever came after it.
bool IsInited(Phase phase) { return phase != Phase::Starting && phase != Phase::QuitBeforeStart; }
// Start-up finished and no quit let through.
bool IsUp(Phase phase) { return phase == Phase::Running || phase == Phase::DecidingQuit; }

struct LifeState {
  Phase phase = Phase::Starting;
  // Activation comes and goes in every phase.
  bool isActive = false;
  bool spaceArgument = false;
  bool logArgument = false;
  std::vector<std::filesystem::path> documents;
  // Handed over by later starts before start-up finished.
  std::vector<std::filesystem::path> handedOver;
  // The settings were saved as the display went: Qt ends the process next, once.
  bool savedAsTheDisplayWent = false;
};

LifeState& State() {
  static LifeState state;
  return state;
}

OpeningOptionDialog& OptionDialogSlot() {
  static OpeningOptionDialog dialog;
  return dialog;
}

ExitFunction& ExitSlot() {
  static ExitFunction exit;
  return exit;
}

// Ends the process at once with status, its standard streams flushed and nothing torn down but
// the run lock, which a thread stuck on a volume would otherwise keep past the process's end.
void EndProcess(int status) {
  RunningInstance::Release();
  if (const ExitFunction exit = ExitSlot()) {
    exit(status);
    return;
  }
  // The program's own streams only: flushing every stream takes each one's lock, and a library
  // reading a picture through one on a volume that does not answer holds its lock meanwhile.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void ExitLoop(int status) {
  const ExitFunction exit = ExitSlot();
  if (exit) {
    exit(status);
    return;
  }
  // Queued: the caller may be inside a modal loop or the Open step itself.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

int64_t PictureViewerCount() { return PictureWindowsService::Get()->CountViewer(); }

bool IsViewerWindow(const QWidget* window) {
  if (dynamic_cast<const ViewerBaseWindow*>(window)) return true;
  return PictureWindowsService::Get()->IsPictureViewerWindow(window);
}

// ---- Start-up -------------------------------------------------------------------------------

bool SpaceHeldAtLaunch() { return State().spaceArgument || InputState::Current()->SpaceDown(); }

bool AltHeldAtLaunch() {
  return State().logArgument || InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier);
}

int64_t ShowOpeningOptionWindow() {
  WinOrvelOpeningOption window;
  window.exec();
  return window.GetResult();
}

// The program's own per-user data; the executable's folders belong to the package manager.
std::vector<std::filesystem::path> PerUserDataFolders() {
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  std::vector<std::filesystem::path> folders{SpFolders::AppPrefFolder()};
  if (!dataHome.isEmpty())
    folders.push_back(std::filesystem::path(QFile::encodeName(dataHome).toStdString()) / "orvel");
  return folders;
}

// Quits at once, before anything is set up or saved.
void QuitFromStartUp() {
  State().phase = Phase::QuitBeforeStart;
  RunningInstance::StopTaking();
  RunningInstance::StopListening();
  ExitLoop(0);
}

void Uninstall() {
  if (!ModMessage::Msg_ConfirmDestructive(MC::Msg_App_DeletePrefs(), MC::Msg_App_DeletePrefsDet(), MC::Execute(),
                                          MC::Cancel(), ModMessage::kErrorIcon))
    return;
  for (const std::filesystem::path& folder : PerUserDataFolders()) FileAction::MoveFilesToTrash({folder});
  // The program itself is removed by the package manager that installed it.
  ModMessage::Msg_ShowMessage(MC::Msg_App_DeletePrefs_FailDeleteApp(), QString(), MC::OK(), QString(), 2);
  ModMessage::Msg_ShowMessage(MC::Msg_App_DeleteFinished(), QString(), MC::OK(), QString(), 1);
  QuitFromStartUp();
}

void RunOpeningOption() {
  const OpeningOptionDialog dialog = OptionDialogSlot();
  const int64_t result = dialog ? dialog() : ShowOpeningOptionWindow();
  switch (result) {
    case 1:
      FileAction::DeleteFolder(SpFolders::AppPrefFolder(), false);
      break;
    case 2:
      Uninstall();
      break;
    case 3:
      LogMng::LogMng_ShouldShowLog = true;
      MPicMng::SetIsDebug(true);
      WinMPicViewer::Instance();
      break;
    case -1:
      QuitFromStartUp();
      break;
    default:
      break;
  }
}

void LogStartUp(const QString& message) { LogMng::AddToLog(kAppSender, message); }

// One component step in its own handler: a failure is logged and start-up goes on.
void RunCaughtStep(const QString& name) {
  const AppStepSlots::Step step = AppStepSlots::InitStep(name);
  if (!step) return;
  try {
    step();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("App.InitOrvel:") + name, e);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("App.InitOrvel:") + name, ErrMng::ExceptionText(std::current_exception()));
  }
}

// The stage rows, each before the first step of its stage.
QString StageRowBefore(const QString& step) {
  if (step == QLatin1String("AppQuitLocker.Init")) return QStringLiteral("初期化：オルベル基本サービス");
  if (step == QLatin1String("InitOrvelThemeMng")) return QStringLiteral("初期化：オルベルサブシステム");
  if (step == QLatin1String("InitFolderViewerMng")) return QStringLiteral("初期化：オルベルビューア");
  if (step == QLatin1String("InitSystemReport")) return QStringLiteral("初期化：オルベルアプリケーション");
  return QString();
}

// The version-up handling after the preference store is there; the greeting shown, or null.
WinAboutOrvel* HandleVersionUp() {
  const int64_t last = AppPref::LastOpenVer();
  if (last >= AppVersion::VersionNum()) return nullptr;
  OnVersionUp(last);
  WinAboutOrvel* about = WinAboutOrvel::Instance();
  about->ShowWithVerInfo(last);
  return about;
}

void RunComponentSteps(QPointer<WinAboutOrvel>& about) {
  for (const QString& name : AppStepSlots::InitStepNames()) {
    if (const QString stage = StageRowBefore(name); !stage.isEmpty()) LogStartUp(stage);
    RunCaughtStep(name);
    if (name == QLatin1String("InitAppPref")) about = HandleVersionUp();
  }
}

// Once the first window is open: the settings files found damaged while starting (the
// settings, the theme, the toolbar places of the first window, the favourites) are told in one
// notice, later ones as they come; and the swap files that killed runs left behind go.
void TidyAfterStartUp() {
  try {
    SpFolders::Favorite();
  } catch (const std::exception& e) {
    ErrMng::LogError(kAppSender, e);
  }
  DamagedFile::TellUser();
  DamagedFile::TellAsTheyCome(true);
  try {
    if (const int64_t swept = TempFolderItem::SweepStaleSwapFiles(); swept > 0)
      LogStartUp(QStringLiteral("Removed stale swap files: ") + QString::number(swept));
  } catch (const std::exception& e) {
    ErrMng::LogError(kAppSender, e);
  }
}

// Runs step once the start's first folder or picture window has painted (queued after that
// paint), so that what it writes (a first run's favourites, synced to the disk) holds neither the
// greeting nor the first picture; at the latest after a while when no such window paints (a start
// that opens none, a window minimised).
constexpr int kTidyAtLatestMs = 2000;

// The step waiting for the first paint, until it has run.
QPointer<QObject>& PendingAfterFirstPaint() {
  static QPointer<QObject> pending;
  return pending;
}

void AfterFirstPaint(std::function<void()> step) {
  class Watcher : public QObject {
   public:
    explicit Watcher(std::function<void()> step) : QObject(QCoreApplication::instance()), step_(std::move(step)) {
      QTimer::singleShot(kTidyAtLatestMs, this, [this] { Run(); });
      QCoreApplication::instance()->installEventFilter(this);
    }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window->isVisible() && IsViewerWindow(window)) {
          QCoreApplication::instance()->removeEventFilter(this);
          // After this paint has reached the screen, not within it.
          QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
        }
      }
      return false;
    }

   private:
    void Run() {
      if (!step_) return;
      QCoreApplication::instance()->removeEventFilter(this);
      const std::function<void()> step = std::move(step_);
      step_ = nullptr;
      deleteLater();
      step();
    }
    std::function<void()> step_;
  };
  PendingAfterFirstPaint() = new Watcher(std::move(step));  // owned by the application until it has run
}

// ---- Quit ---------------------------------------------------------------------------------------

void LogQuit(const QString& message) { LogMng::AddToLog(kQuitSender, message); }

// Every component's settings, then the file; the first failure, each one logged.
std::exception_ptr SaveSettings() {
  LogQuit(QStringLiteral("各モジュールに設定保存を要求します"));
  // Each component saves on its own: one failing loses neither the later ones nor the file.
  std::exception_ptr firstFailure;
  const auto note = [&firstFailure](const QString& name, const std::exception_ptr& failure) {
    if (!firstFailure) firstFailure = failure;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      ErrMng::LogError(QStringLiteral("App.SaveOrvel:") + name, e);
    } catch (...) {
      ErrMng::LogError(QStringLiteral("App.SaveOrvel:") + name, ErrMng::ExceptionText(std::current_exception()));
    }
  };
  for (const QString& name : AppStepSlots::SaveStepNames()) {
    const AppStepSlots::Step step = AppStepSlots::SaveStep(name);
    if (!step) continue;
    try {
      step();
    } catch (...) {
      note(name, std::current_exception());
    }
  }
  LogQuit(QStringLiteral("設定をファイルに保存します"));
  try {
    AppPref::SaveAppPref();
  } catch (...) {
    note(QStringLiteral("SaveAppPref"), std::current_exception());
  }
  return firstFailure;
}

void SaveOrvel() {
  if (const std::exception_ptr failure = SaveSettings()) ErrMng::Error(failure);
}

// The workers end: those holding a quit-lock token are waited for a bounded time, then every
// worker for a bounded time (a write already begun a few seconds more); one that has not ended
// then is left to the process's end, and no other thread but the main one runs on.
void StopWorkers() {
  // Frees the thumbnails still waiting for the plug-in, and with them their tokens.
  OrvelGCDMng::TerminateOrvelGCDMng();
  if (AppQuitLocker::Count() > 0) {
    const int64_t start = Clock::Microseconds();
    LogStartUp(QStringLiteral("終了を妨げている処理の完了を待っています..."));
    while (AppQuitLocker::Count() > 0) {
      if ((Clock::Microseconds() - start) / 1000 > kQuitWaitLimitMillis) {
        LogStartUp(QStringLiteral("終了を妨げている処理が完了しないため、強制的に終了します"));
        break;
      }
      // The workers run in parallel; the main thread only sleeps between checks.
      Clock::SleepMicros(kQuitWaitStepMicros);
    }
  }
  // No worker runs on, and no timer keeps a manager, while the program tears down.
  if (TaskMng::ShutdownAll(kWorkerWaitLimitMicros) > 0)
    LogStartUp(QStringLiteral("終了しない処理を残して終了します"));
  // A change asked of a volume that never began it is withdrawn, and told with any still held
  // there: no ask is dropped without a word.
  VolumeWrite::TellLeftAtQuit();
}

void QuitOrvel() {
  if (!PrIsInited()) return;
  LogStartUp(QStringLiteral("終了手続きを開始します"));
  State().phase = Phase::Quitting;
  if (FileInfoService::Get()->QuickLook_IsShown()) FileInfoService::Get()->QuickLook_Hide();
  FolderViewerMng::TerminateFolderViewerMng();
  StopWorkers();
  LogStartUp(QStringLiteral("終了手続きを完了しました"));
  LogStartUp(QStringLiteral("関連情報の破棄完了を待って終了します"));
}

// ---- The display's end --------------------------------------------------------------------------

// Qt's X11 platform ends the process with exit(1) when its connection to the display breaks (a
// log-out without the session's word, a remote display lost, the server restarted), right after
// it warns about it on the main thread: that warning is the last moment the application is whole.
// The settings a quit saves are saved then, as the windows stand, with no viewer asked and no
// window shown (none can show), and the workers end as at a quit, within its bound. The process
// then ends here, as a quit does, with status 0: the settings are written whole, a write begun
// has ended, and nothing else would be written by Qt's exit but its own teardown, which would run
// under a worker left stuck on a disk that does not answer. The run lock goes with the process.
std::atomic<QtMessageHandler> previousMessageHandler{nullptr};

bool SaysTheDisplayIsGone(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void SaveAsTheDisplayGoes() {
  LifeState& state = State();
  if (state.savedAsTheDisplayWent || !MainThread::IsMainThread() || !IsUp(state.phase)) return;
  state.savedAsTheDisplayWent = true;
  LogQuit(QStringLiteral("ディスプレイとの接続が切れました。設定を保存して終了します"));
  RunningInstance::StopTaking();
  SaveSettings();
  StopWorkers();
  RunningInstance::StopListening();
  EndProcess(0);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Any thread; one that comes while the handler is being installed is dropped.
  if (const QtMessageHandler previous = previousMessageHandler.load()) previous(type, context, message);
  if (SaysTheDisplayIsGone(type, message)) SaveAsTheDisplayGoes();
}

void WatchForTheDisplaysEnd() {
  static std::once_flag installed;
  std::call_once(installed, [] { previousMessageHandler = qInstallMessageHandler(&OnQtMessage); });
}

// ---- Wiring of a real run -----------------------------------------------------------------------

// SIGTERM and SIGINT reach the loop through a pipe: the handler only writes one byte.
int quitSignalPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &byte, 1);
}

void InstallQuitSignals() {
  if (quitSignalPipe[0] >= 0) return;
  if (::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    ErrMng::LogError(kAppSender, QStringLiteral("no pipe for the quit signals"));
    return;
  }
  auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char bytes[16];
    while (::read(quitSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    App::RequestQuit();
  });
  struct sigaction action = {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Quits when the last folder or picture viewer window has closed after start-up; dialogs,
// the about window, the log and tool windows do not keep the program running or end it.
class LastViewerWindowWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A close that the window refuses leaves it visible, and the check finds it.
    if (event->type() == QEvent::Close) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->isWindow() && IsViewerWindow(widget))
        QMetaObject::invokeMethod(this, &LastViewerWindowWatch::Check, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Check() {
    if (!IsUp(State().phase)) return;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && IsViewerWindow(window)) return;
    if (PictureViewerCount() > 0) return;
    App::RequestQuit();
  }
};

// A folder that a window shows already (one the last quit kept, or one opened by an earlier
// document) comes forward in that window: a folder named on the command line gets one window.
// False for anything else.
bool ShowFolderWindowOf(std::filesystem::path document) {
  if (!document.has_filename()) document = document.parent_path();  // "/a/b/" is "/a/b"
  if (!FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(document)) return false;
  const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::ViewerMng_GetViewerFromFolder(document);
  QWidget* window = viewer ? viewer->ViewerWindow() : nullptr;
  if (!window) return false;
  WindowOrder::ShowInFront(window);
  return true;
}

void QueueOpening(std::vector<std::filesystem::path> documents) {
  if (documents.empty()) return;
  MainThread::Post([documents = std::move(documents)] {
    // What none of them opens is told in one alert, however many there are.
    OpenFailures failures;
    // What is certainly not there is refused as the opening would refuse it, without a lookup of
    // each name; a failure here leaves every document to the opening.
    std::vector<TaskOutcome> notThere(documents.size());
    ErrMng::Guarded([&] { notThere = OrvelViewersMng::WhyNotThere(documents); });
    for (size_t i = 0; i < documents.size(); ++i)
      ErrMng::Guarded([&document = documents[i], &refused = notThere[i]] {
        if (refused.IsFailed())
          OrvelViewersMng::TellCannotOpen(refused);
        else if (!ShowFolderWindowOf(document))
          OrvelViewersMng::OpenFolderItem(document);
      });
    ErrMng::Guarded([&failures] { failures.Tell(); });
  });
}

void QueueDocuments() {
  LifeState& state = State();
  std::vector<std::filesystem::path> documents = state.documents;
  documents.insert(documents.end(), std::make_move_iterator(state.handedOver.begin()),
                   std::make_move_iterator(state.handedOver.end()));
  state.handedOver.clear();
  QueueOpening(std::move(documents));
}

// Brings the window forward once no modal window is open: while one is (a dialog the user is
// in), a window raised over it would hide the dialog that still holds every click, and the
// window manager keeps a window it may not activate behind the one in use.
class ForwardAfterModal : public QObject {
 public:
  ForwardAfterModal(QWidget* modal, QWidget* window) : QObject(modal), window_(window) { modal->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Hide) {
      const QPointer<QWidget> window = window_;
      deleteLater();
      // Once the modal loop has let go, so that the window can be activated.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [window] { ErrMng::Guarded([&window] { BringForward(window); }); },
          Qt::QueuedConnection);
    }
    return false;
  }

 public:
  static void BringForward(QWidget* window) {
    if (!window || !window->isVisible()) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      new ForwardAfterModal(modal, window);  // owned by the modal window
      return;
    }
    WindowOrder::ShowInFront(window);
  }

 private:
  QPointer<QWidget> window_;
};

// The front window that no modal one is: the window the documents just opened in, or the one
// the user was in.
QWidget* FrontDocumentWindow() {
  for (QWidget* window : WindowOrder::FrontToBack())
    if (!window->isModal()) return window;
  return nullptr;
}

// Where the switches end: at "--", after which every argument is a document (a name starting with
// "-" too), else at the end.
std::vector<QByteArray>::const_iterator EndOfSwitches(const std::vector<QByteArray>& arguments) {
  return std::find(arguments.begin(), arguments.end(), QByteArray("--"));
}

// A later start: the window that opened its documents, or with nothing to open the program,
// comes forward.
void ComeForward() {
  const std::vector<QWidget*> windows = WindowOrder::FrontToBack();
  if (windows.empty()) {
    Event_Activate();
    return;
  }
  if (QWidget* window = FrontDocumentWindow())
    ForwardAfterModal::BringForward(window);
  else
    WindowOrder::ShowInFront(windows.front());
}

}  // namespace

std::vector<std::filesystem::path> Documents(const QStringList& arguments) {
  std::vector<QByteArray> bytes;
  for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
  return Documents(bytes);
}

std::vector<std::filesystem::path> Documents(const std::vector<QByteArray>& arguments) {
  std::vector<std::filesystem::path> documents;
  const auto switchesEnd = EndOfSwitches(arguments);
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    const QByteArray& argument = *it;
    if (it == switchesEnd || argument.isEmpty() || (it < switchesEnd && argument.startsWith('-'))) continue;
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::absolute(argument.toStdString(), failed);
    if (!failed) documents.push_back(path.lexically_normal());
  }
  return documents;
}

void OpenHandedOver(std::vector<std::filesystem::path> documents) {
  LifeState& state = State();
  if (!PrIsInited()) {
    // Start-up queues them with its own documents.
    state.handedOver.insert(state.handedOver.end(), std::make_move_iterator(documents.begin()),
                            std::make_move_iterator(documents.end()));
    return;
  }
  if (!IsUp(state.phase)) return;
  QueueOpening(std::move(documents));
  // The window that opened them, in front of whatever the user was in.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { ErrMng::Guarded(&ComeForward); }, Qt::QueuedConnection);
}

RunningInstance::Taking TakesHandedOver() {
  switch (State().phase) {
    case Phase::Starting:
    case Phase::Running:
      return RunningInstance::Taking::Yes;
    case Phase::DecidingQuit:
      return RunningInstance::Taking::Later;
    default:
      return RunningInstance::Taking::No;
  }
}

namespace {

// Install with the arguments read: the documents and the two switches.
void InstallRead(std::vector<std::filesystem::path> documents, bool startupOptions, bool log) {
  LifeState& state = State();
  state.documents = std::move(documents);
  state.spaceArgument = state.spaceArgument || startupOptions;
  state.logArgument = state.logArgument || log;
  App::SetQuitProcedure(&RequestQuit);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The application's wiring is made once; a later call only reads the arguments again.
  static QPointer<QApplication> wired;
  if (!app || wired == app) return;
  wired = app;
  WindowOrder::Install();
  app->setQuitOnLastWindowClosed(false);
  app->installEventFilter(new LastViewerWindowWatch(app));
  InstallQuitSignals();
  WatchForTheDisplaysEnd();
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, [] { App::RequestQuit(); });
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState applicationState) {
    if (applicationState == Qt::ApplicationActive)
      Event_Activate();
    else
      Event_Deactivate();
  });
  QObject::connect(SystemAppearance::Instance(), &SystemAppearance::Notifier::AppearanceChanged, app,
                   [] { OrvelThemeMng::OnOSAppearanceChanged(); });
}

void OpenInstalled() {
  FolderViewerMng::OpenHomeWhenNoneSaved = State().documents.empty();
  InitOrvel();
}

}  // namespace

void Install(const QStringList& arguments) {
  const QStringList switches = arguments.mid(0, arguments.indexOf(QLatin1String("--")));
  InstallRead(Documents(arguments), switches.contains(QLatin1String("--startup-options")),
              switches.contains(QLatin1String("--log")));
}

void Open(const QStringList& arguments) {
  Install(arguments);
  OpenInstalled();
}

void Open(const std::vector<QByteArray>& arguments) {
  const auto has = [&arguments](const char* argument) {
    const auto end = EndOfSwitches(arguments);
    return std::find(arguments.begin(), end, QByteArray(argument)) != end;
  };
  InstallRead(Documents(arguments), has("--startup-options"), has("--log"));
  OpenInstalled();
}

void InitOrvel() {
  QPointer<WinAboutOrvel> about;
  std::exception_ptr failure;
  try {
    if (SpaceHeldAtLaunch()) {
      LogStartUp(QStringLiteral("起動オプションを表示します"));
      RunOpeningOption();
      if (State().phase == Phase::QuitBeforeStart) return;
    }
    if (AltHeldAtLaunch()) LogMng::LogMng_ShouldShowLog = true;
    LogStartUp(QStringLiteral("起動処理を開始します"));
    RunComponentSteps(about);
    LogStartUp(QStringLiteral("初期化処理を完了しました"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (about) about->AppInited();
  // A quit let through meanwhile (from a modal loop of a step) stays let through.
  Phase& phase = State().phase;
  if (phase == Phase::Starting) phase = Phase::Running;
  else if (phase == Phase::QuitBeforeStart) phase = Phase::QuitAccepted;
  // The documents asked for open first, so that the activation below finds their windows.
  QueueDocuments();
  // No window manager activates a program that has no window: the fallback runs once here.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { ErrMng::Guarded(&Event_Activate); }, Qt::QueuedConnection);
  AfterFirstPaint([] { ErrMng::Guarded(&TidyAfterStartUp); });
  if (failure) std::rethrow_exception(failure);
}

bool PrIsInited() { return IsInited(State().phase); }
bool PrIsQuitting() { return State().phase == Phase::Quitting; }
bool IsActive() { return State().isActive; }

void Event_Activate() {
  State().isActive = true;
  if (!IsUp(State().phase)) return;
  if (FolderViewerMng::ViewerMng_CountViewer() != 0) return;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) return;
  FolderViewerMng::OpenNewFolderViewer(FolderViewerMng::ViewerMng_HomeFolder());
}

void Event_Deactivate() { State().isActive = false; }

void OnVersionUp(int64_t lastOpenVersion) {
  if (AppVersion::VersionNum() < kFirstMigratedVersion || lastOpenVersion > kLastUnmigratedVersion) return;
  const std::shared_ptr<Dictionary> folderSettings = AppPref::AppPref_GetDict(QStringLiteral("Class:OrvelFolder"));
  if (!folderSettings) return;
  const QString key = QStringLiteral("LoadPreviewWithGCDMinSize");
  const int64_t old = DictionaryServices::GetValue(folderSettings, key, int64_t{0}).ToInt64();
  if (old <= kPreviewThreshold) return;
  LogMng::AddToLog(QStringLiteral("App.OnVersionUp"), QStringLiteral("Update LoadPreviewWithGCDMinSize ") +
                                                          QString::number(old) + QStringLiteral(" to ") +
                                                          QString::number(kPreviewThreshold));
  folderSettings->SetValue(key, kPreviewThreshold);
  AppPref::AppPref_SetDict(QStringLiteral("Class:OrvelFolder"), folderSettings);
}

bool Event_CancelClose() {
  if (!PrIsInited()) return false;
  LogQuit(QStringLiteral("アプリケーションの終了が要求されました"));
  const int64_t count = PictureViewerCount();
  for (int64_t i = count - 1; i >= 0; --i) {
    if (!PictureWindowsService::Get()->CloseViewerAt(i)) {
      LogQuit(QStringLiteral("アプリケーションの終了はユーザーによってキャンセルされました"));
      return true;
    }
  }
  LogQuit(QStringLiteral("アプリケーションの終了要求を受理しました"));
  SaveOrvel();
  return false;
}

void Event_Close() { QuitOrvel(); }

void RequestQuit() {
  Phase& phase = State().phase;
  if (phase == Phase::Starting) {
    // Before start-up has finished there is nothing to ask or save.
    phase = Phase::QuitBeforeStart;
  } else {
    if (phase != Phase::Running) return;
    // Back to running when the quit is cancelled or the asking throws.
    QScopedValueRollback deciding(phase, Phase::DecidingQuit);
    if (Event_CancelClose()) return;
    phase = Phase::QuitAccepted;
    deciding.commit();
  }
  // A later start is not handed over to a program that ends: it waits until the settings are
  // written, then runs on its own.
  RunningInstance::StopTaking();
  RbExWinMng::SetAppQuitting(true);
  // The settings are saved: a failure while stopping is reported and the quit still ends the run.
  ErrMng::Guarded(&Event_Close);
  RunningInstance::StopListening();
  ExitLoop(0);
}

void SetOpeningOptionDialog(OpeningOptionDialog dialog) { OptionDialogSlot() = std::move(dialog); }

void SetExitFunction(ExitFunction exit) { ExitSlot() = std::move(exit); }

void ResetForTesting() {
  // A run's tidying still waiting for its first paint is that run's: it would otherwise come in
  // the next, with the next one's settings folder (its favourites written there by this process).
  delete PendingAfterFirstPaint().data();
  State() = LifeState{};
  // A start on documents left it off: a new run opens the home again when nothing is saved.
  FolderViewerMng::OpenHomeWhenNoneSaved = true;
  RbExWinMng::SetAppQuitting(false);
  DamagedFile::TellAsTheyCome(false);
}

}  // namespace AppLifeCycle
