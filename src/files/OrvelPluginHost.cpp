/*
 * Loads a plug-in library, lets it register its modules through C callbacks, and looks up the
 * wanted functions by the text of their declarations. LoadPlugin points a shared variable at its
 * local result, runs the library's main function, and clears the variable again; the host entries
 * write through it in between. LoadOrvelGCDPlugin then searches that result and hands the
 * functions found to OrvelGCDMng. A library that was loaded successfully is kept for the rest of
 * the run, even when the method wanted from it is missing.
 */
#include "files/OrvelPluginHost.h"

#include "core/ErrMng.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelPluginInterface.h"

#include <QFile>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace OrvelPluginHost {
namespace {

const QString kSender = QStringLiteral("OrvelPluginHost");

// What the library being loaded registers; filled by the host entries during OrvelPluginMain.
std::mutex loadingMutex;
// The host entries are plain C functions with no context argument, so they find their result here.
// Null outside a load, which makes a late registration do nothing.
LoadResult* loading = nullptr;  // guarded by loadingMutex while a load runs

// Loaded libraries stay loaded for the rest of the run: their functions are bound.
std::vector<std::unique_ptr<QLibrary>>& Libraries() {
  static std::vector<std::unique_ptr<QLibrary>> libraries;
  return libraries;
}

extern "C" void HostRegisterPluginVersion(int32_t version) {
  if (loading) loading->pluginVersion = version;
}

// Copies the names and declarations into strings, because the plug-in's definition may be gone
// after the call. Null texts become empty ones, and a null method list counts as no methods
// whatever methodCount says.
extern "C" void HostRegisterModule(const OrvelPluginModuleDefinition* module) {
  if (!loading || !module) return;
  RegisteredModule copy;
  copy.version = module->version;
  copy.name = module->name ? module->name : "";
  for (uint32_t i = 0; module->methods && i < module->methodCount; ++i) {
    const OrvelPluginMethodDefinition& m = module->methods[i];
    copy.methods.push_back({m.function, m.declaration ? m.declaration : "", m.flags});
  }
  loading->modules.push_back(std::move(copy));
}

// Names must match exactly; an unknown one gives null, so the plug-in can tell that the host lacks
// that entry.
extern "C" void* HostResolve(const char* name) {
  if (!name) return nullptr;
  const std::string entry(name);
  if (entry == "RegisterPluginVersion") return reinterpret_cast<void*>(&HostRegisterPluginVersion);
  if (entry == "PluginRegisterModule") return reinterpret_cast<void*>(&HostRegisterModule);
  return nullptr;
}

QString FromNative(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

}  // namespace

QString ThumbnailMethodDeclaration() {
  // FindMethod compares this text character by character after the first dot, so even the space
  // before the first comma must agree with what the plug-in registers.
  return QStringLiteral(
      "orvelGCD.bgQLThumbnailImageCreateWithCb( url as Ptr , width as Integer, height as Integer, id as Integer, "
      "callback as Ptr )");
}

QString CancelMethodDeclaration() { return QStringLiteral("orvelGCD.bgQLThumbnailCancel( id as Integer )"); }

fs::path DefaultPluginPath() {
  // The plug-in is bound before the application object exists, so the executable's place comes
  // from the kernel rather than from QCoreApplication (which answers "" that early).
  std::error_code ec;
  // With the error code overload a failed read gives an empty path instead of throwing; LoadPlugin
  // later refuses and logs that empty path.
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (executable.empty()) return {};
  // For /opt/app/bin/orvel this gives /opt/app/lib/orvel/libOrvelGCD.so; the ".." is resolved in
  // the text alone, without touching the disk.
  return (executable.parent_path() / ".." / "lib" / "orvel" / "libOrvelGCD.so").lexically_normal();
}

LoadResult LoadPlugin(const fs::path& library) {
  LoadResult result;
  if (library.empty() || !library.is_absolute()) {
    ErrMng::LogError(kSender, QStringLiteral("Plug-in path is not absolute: ") + FromNative(library));
    return result;
  }
  auto lib = std::make_unique<QLibrary>(FromNative(library));
  if (!lib->load()) {
    ErrMng::LogError(kSender, QStringLiteral("Cannot load plug-in: ") + lib->errorString());
    return result;
  }
  const auto main = reinterpret_cast<OrvelPluginMainFn>(lib->resolve("OrvelPluginMain"));
  if (!main) {
    ErrMng::LogError(kSender, QStringLiteral("No OrvelPluginMain in ") + FromNative(library));
    return result;
  }
  {
    // Held for the whole of the plug-in's main function. The host entries called from it must not
    // take this mutex themselves: it is not recursive and they would deadlock.
    std::lock_guard lock(loadingMutex);
    loading = &result;
    main(&HostResolve);
    // Cleared before returning, as the pointer refers to a local variable.
    loading = nullptr;
  }
  // Says that the main function ran, not that it registered anything; callers still have to look
  // for their methods.
  result.loaded = true;
  Libraries().push_back(std::move(lib));
  return result;
}

// Splits at the first dot: "orvelGCD.f( a )" looks for "f( a )" in modules named "orvelGCD". A
// missing dot (-1) or an empty module name (0) gives null. Modules sharing a name are all
// searched, and a matching entry with a null function is passed over.
void* FindMethod(const std::vector<RegisteredModule>& modules, const QString& declaration) {
  const qsizetype dot = declaration.indexOf(u'.');
  if (dot <= 0) return nullptr;
  const std::string moduleName = declaration.left(dot).toStdString();
  const std::string rest = declaration.mid(dot + 1).toStdString();
  for (const RegisteredModule& module : modules) {
    if (module.name != moduleName) continue;
    for (const RegisteredMethod& method : module.methods)
      if (method.declaration == rest && method.function) return method.function;
  }
  return nullptr;
}

bool LoadOrvelGCDPlugin(const fs::path& library) {
  const LoadResult result = LoadPlugin(library);
  if (!result.loaded) return false;
  const auto method =
      reinterpret_cast<OrvelThumbnailCreateWithCbFn>(FindMethod(result.modules, ThumbnailMethodDeclaration()));
  if (!method) {
    ErrMng::LogError(kSender, QStringLiteral("Plug-in method not bound: ") + ThumbnailMethodDeclaration());
    return false;
  }
  // LoadPlugin appends the library on success, so the last one is the library just loaded; no
  // other load may come in between.
  QLibrary& lib = *Libraries().back();
  const auto shutdown = reinterpret_cast<OrvelPluginShutdownFn>(lib.resolve("OrvelPluginShutdown"));
  // A plug-in without it leaves the jobs of abandoned requests to run to their end.
  const auto cancel = reinterpret_cast<OrvelThumbnailCancelFn>(FindMethod(result.modules, CancelMethodDeclaration()));
  // Only the thumbnail method is sure to be non-null here; shutdown and cancel are null when the
  // plug-in does not provide them.
  OrvelGCDMng::BindPlugin(method, shutdown, cancel);
  return true;
}

}  // namespace OrvelPluginHost
