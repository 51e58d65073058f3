#pragma once
// The program's life from process entry to the end of the event loop, in a fixed order:
//   1. high resolution: nothing to do (Qt 6 scales by itself); the threads share a few allocator
//      arenas, so that pictures one thread released serve the others (MemoryUtil::ShareArenas);
//   2. every library's registration, in the order of building (the table the entry passes);
//   3. the thumbnail plug-in is loaded and bound;
//   4. the file types: the picture save types, then the default types;
//   5. the one application object, with its version data, Qt's translations for the language of
//      the program's texts and its menu bar, is made and registered (Options::handOver runs as
//      soon as the object exists, and may end the run there; then Options::applicationMade);
//   6. the application-level menu handlers, in table order;
// then the event loop, whose first event is the application's Open. Each step runs only when
// the one before it returned normally; steps 2-4 run before any QApplication exists. An
// exception out of steps 1-6 is written to the system log (1003) and stderr, and the loop is
// not entered: the run ends with status 1. However the run ends, the plug-in's threads stop,
// the application object goes and libexiv2's XMP state is released, in that order.
// Main thread, once per process.
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace StartUp {

// One library's start-up registration.
struct Registration {
  const char* name;  // e.g. "FileOpsRegistration::Register"
  void (*run)();
};

// Sees each step's name just before the step runs: "Register:<name>", "LoadOrvelGCDPlugin",
// "OrvelImgSaveFileTypes", "DefaultFileTypes", "NewAppInstance", "HandOver", "MenuBar",
// "AddMenuHandler:<item>" and "Open". An exception it throws fails that step (tests).
using Recorder = std::function<void(const QString& step)>;

struct Options {
  std::vector<Registration> registrations;
  std::filesystem::path pluginPath;  // empty: OrvelPluginHost::DefaultPluginPath()
  Recorder recorder;
  // Runs once the application object exists, before its icon and menu bar are made: work that
  // a worker can do while the windows are being built starts here.
  std::function<void()> applicationMade;
  // Runs first once the application object exists: an exit status when a program already
  // running took this start's documents (or did not answer); the run then ends with it and
  // nothing else is made.
  std::function<std::optional<int>()> handOver;
};

// Runs the program; returns the process exit status (the event loop's, or 1 when start-up
// failed). argc must outlive the call, as QApplication requires.
int Run(int& argc, char** argv, const Options& options);

// The step that Qt's initialisation would call at its end; nothing to do.
void LateStartup();

}  // namespace StartUp
