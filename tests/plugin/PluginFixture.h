#pragma once
// Loads a plug-in entry through a recording resolver and collects its callbacks; a private set
// of XDG folders with fixture thumbnailers.
#include "files/OrvelPluginInterface.h"
#include "support/TestSupport.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PluginFixture {

struct Registration {
  std::vector<std::string> askedEntries;
  std::vector<int32_t> versions;
  int modules = 0;
  int32_t moduleVersion = 0;
  std::string moduleName;
  struct Method {
    void* function;
    void* setter;
    std::string declaration;
    uint32_t flags;
    const char* attributes;
  };
  std::vector<Method> methods;
  uint32_t otherMembers = 0;  // sum of the other lists' counts
  bool otherListsNull = true;

  OrvelThumbnailCreateFn Blocking() const;
  OrvelThumbnailCreateWithCbFn WithCb() const;
  OrvelThumbnailCancelFn Cancel() const;
};

// Calls main with a resolver that records everything the plug-in registers.
Registration Load(OrvelPluginMainFn main);

// Callbacks in arrival order; images are owned here.
class Callbacks {
 public:
  static void Reset();
  static void Receive(int32_t id, void* image);
  // Waits until count callbacks came (at most limit); returns how many came.
  static std::size_t WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  struct Call {
    int32_t id;
    std::shared_ptr<QImage> image;  // null for none
  };
  static std::vector<Call> Calls();
};

// XDG cache/data/runtime folders of their own, with thumbnailers: text/plain after a one-second
// pause copies a 64x48 PNG, text/csv hangs (each start of it adds a line to a file).
class Environment {
 public:
  Environment();
  std::filesystem::path Folder() const { return files_.Path(); }
  // A picture file of the given size.
  std::filesystem::path Picture(const std::string& name, int width, int height, const char* format = "PNG") const;
  std::filesystem::path TextFile(const std::string& name) const;
  // How many times the hanging thumbnailer has started.
  int HangsStarted() const;

 private:
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  // The system's MIME database stays reachable; the data home's thumbnailers come first.
  struct SystemDataDirs {
    SystemDataDirs();
    ~SystemDataDirs();
    QByteArray old;
  } dataDirs_;
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir files_;
};

}  // namespace PluginFixture
