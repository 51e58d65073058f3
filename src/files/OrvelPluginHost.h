#pragma once
// The program's side of the plug-in interface: loads the thumbnail plug-in library by absolute
// path at early start-up, records what it registers through the host entries, and binds the
// application's declared method "orvelGCD.bgQLThumbnailImageCreateWithCb" to the thumbnail
// bridge. A missing library, a failed load or an unbound method is logged and leaves file items
// on their direct thumbnail path. Main thread, before workers ask for thumbnails.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace OrvelPluginHost {

struct RegisteredMethod {
  void* function = nullptr;
  std::string declaration;
  uint32_t flags = 0;
};

struct RegisteredModule {
  int32_t version = 0;
  std::string name;
  std::vector<RegisteredMethod> methods;
};

// What one library registered while it was loaded.
struct LoadResult {
  bool loaded = false;
  int32_t pluginVersion = 0;  // 0 when the library did not call "RegisterPluginVersion"
  std::vector<RegisteredModule> modules;
};

// The application's declarations of the methods it binds: the thumbnail request, and the
// cancel of a request nobody waits for any more (optional).
QString ThumbnailMethodDeclaration();
QString CancelMethodDeclaration();

// <executable folder>/../lib/orvel/libOrvelGCD.so, the layout of the build tree and of the
// installation.
std::filesystem::path DefaultPluginPath();

// Loads a library by absolute path (never through the search path), calls its
// OrvelPluginMain with the host's resolver and returns what it registered. Failures are logged.
LoadResult LoadPlugin(const std::filesystem::path& library);

// The function registered for a declaration "module.method( ... )", or null.
void* FindMethod(const std::vector<RegisteredModule>& modules, const QString& declaration);

// Loads the thumbnail plug-in and binds its asynchronous method to OrvelGCDMng; true when bound.
bool LoadOrvelGCDPlugin(const std::filesystem::path& library = DefaultPluginPath());

}  // namespace OrvelPluginHost
