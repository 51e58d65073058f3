/*
 * Plays the host for a plug-in under test and gathers what it hands back. Load passes the
 * plug-in's main function a resolver, and the functions that resolver gives out copy the
 * registration into a Registration. Tests then call the plug-in through the pointers kept there,
 * and results reach Callbacks::Receive, which stores them under a mutex until the test waits for
 * them. Environment writes the sample files and the thumbnailer scripts that such requests use.
 * The list of calls is shared by the whole process, so a test clears it with Reset before sending
 * requests.
 */
#include "PluginFixture.h"

#include <QFile>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace PluginFixture {
namespace {

// Set only while Load runs main. The record functions use it unchecked, so a plug-in has to
// register before its main returns.
Registration* recording = nullptr;

extern "C" void RecordVersion(int32_t version) { recording->versions.push_back(version); }

extern "C" void RecordModule(const OrvelPluginModuleDefinition* module) {
  ++recording->modules;
  recording->moduleVersion = module->version;
  recording->moduleName = module->name;
  for (uint32_t i = 0; i < module->methodCount; ++i) {
    const OrvelPluginMethodDefinition& m = module->methods[i];
    recording->methods.push_back({m.function, m.setter, m.declaration, m.flags, m.attributes});
  }
  recording->otherMembers = module->constantCount + module->propertyCount + module->structureCount + module->enumCount;
  recording->otherListsNull = !module->constants && !module->properties && !module->structures && !module->enums;
}

extern "C" void* RecordingResolver(const char* name) {
  recording->askedEntries.emplace_back(name);
  const std::string entry(name);
  if (entry == "RegisterPluginVersion") return reinterpret_cast<void*>(&RecordVersion);
  if (entry == "PluginRegisterModule") return reinterpret_cast<void*>(&RecordModule);
  // Any other name is still noted in askedEntries, then answered with null.
  return nullptr;
}

std::mutex callMutex;
std::condition_variable callArrived;
std::vector<Callbacks::Call> calls;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

}  // namespace

OrvelThumbnailCreateFn Registration::Blocking() const {
  // Methods are told apart by their order of registration alone. The size check keeps the index in
  // range and gives null for an empty Registration.
  return methods.size() == 3 ? reinterpret_cast<OrvelThumbnailCreateFn>(methods[0].function) : nullptr;
}

OrvelThumbnailCreateWithCbFn Registration::WithCb() const {
  return methods.size() == 3 ? reinterpret_cast<OrvelThumbnailCreateWithCbFn>(methods[1].function) : nullptr;
}

OrvelThumbnailCancelFn Registration::Cancel() const {
  return methods.size() == 3 ? reinterpret_cast<OrvelThumbnailCancelFn>(methods[2].function) : nullptr;
}

Registration Load(OrvelPluginMainFn main) {
  Registration result;
  recording = &result;
  main(&RecordingResolver);
  recording = nullptr;
  return result;
}

void Callbacks::Reset() {
  std::lock_guard lock(callMutex);
  calls.clear();
}

void Callbacks::Receive(int32_t id, void* image) {
  {
    std::lock_guard lock(callMutex);
    // The shared pointer takes ownership of the image, so copies returned by Calls keep it alive
    // after a Reset. A null image is stored as an empty pointer.
    calls.push_back({id, std::shared_ptr<QImage>(static_cast<QImage*>(image))});
  }
  callArrived.notify_all();
}

std::size_t Callbacks::WaitFor(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(callMutex);
  // On a time-out the count reached so far is returned, which may be below the one asked for.
  callArrived.wait_for(lock, limit, [&] { return calls.size() >= count; });
  return calls.size();
}

std::vector<Callbacks::Call> Callbacks::Calls() {
  std::lock_guard lock(callMutex);
  return calls;
}

Environment::SystemDataDirs::SystemDataDirs() : old(qgetenv("XDG_DATA_DIRS")) {
  qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

Environment::SystemDataDirs::~SystemDataDirs() {
  // An unset variable and an empty one both read as empty, so either ends up unset.
  if (old.isEmpty()) qunsetenv("XDG_DATA_DIRS");
  else qputenv("XDG_DATA_DIRS", old);
}

Environment::Environment() {
  const fs::path thumbnailers = data_.Path() / "thumbnailers";
  fs::create_directories(thumbnailers);
  const fs::path sample = Picture("sample-for-thumbnailer.png", 64, 48);
  // The input is ignored: every output is a copy of the 64 by 48 sample, a second late.
  WriteFile(files_.Path() / "slow.sh", "sleep 1\ncp '" + sample.string() + "' \"$2\"\n");
  // Each start appends one newline for HangsStarted to count. With exec the sleep replaces the
  // shell, so killing the process leaves no sleeping child behind.
  WriteFile(files_.Path() / "hang.sh", "echo >> '" + (files_.Path() / "hangs-started").string() + "'\nexec sleep 30\n");
  WriteFile(thumbnailers / "slow.thumbnailer", "[Thumbnailer Entry]\nExec=/bin/sh " +
                                                   (files_.Path() / "slow.sh").string() +
                                                   " %i %o\nMimeType=text/plain;\n");
  WriteFile(thumbnailers / "hang.thumbnailer", "[Thumbnailer Entry]\nExec=/bin/sh " +
                                                   (files_.Path() / "hang.sh").string() +
                                                   " %i %o\nMimeType=text/csv;\n");
}

int Environment::HangsStarted() const {
  // Before the first hang the file does not exist, and the unopened stream counts as 0.
  std::ifstream in(files_.Path() / "hangs-started");
  return int(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

fs::path Environment::Picture(const std::string& name, int width, int height, const char* format) const {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
  const fs::path path = files_.Path() / name;
  image.save(QString::fromStdString(path.string()), format, 95);
  return path;
}

fs::path Environment::TextFile(const std::string& name) const {
  const fs::path path = files_.Path() / name;
  WriteFile(path, "a,b,c\n1,2,3\n");
  return path;
}

}  // namespace PluginFixture
