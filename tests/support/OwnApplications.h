#pragma once
// The desktop's applications as a test process sees them: none of those the machine has
// installed, only the ones given. XDG_DATA_DIRS and XDG_CONFIG_DIRS are pointed at folders under
// the given one that link to everything the system's folders hold (the MIME database, icons,
// fonts' settings, ...) but their applications and their MIME defaults; the given applications
// stand in their place, the first of each type its default. GLib reads these variables once, at
// the process's first look at the applications, so this is called in main, before any thread
// starts. The folder stays until the process ends. The user's own folders (XDG_DATA_HOME,
// XDG_CONFIG_HOME) are the tests' to set.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

struct OwnApplication {
  std::string id;     // the entry file's name without ".desktop"
  std::string name;   // Name=
  std::string types;  // MimeType=, "image/jpeg;image/png;"
  std::string exec;   // Exec=
};

namespace OwnApplicationsDetail {

inline std::vector<std::filesystem::path> Folders(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  const std::string list = value && *value ? value : fallback;
  std::vector<std::filesystem::path> folders;
  size_t start = 0;
  for (size_t end; start <= list.size(); start = end + 1) {
    end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.emplace_back(list.substr(start, end - start));
  }
  return folders;
}

// Links each entry of the folders into mirror, the first folder's entry winning as it wins in
// the XDG search, all but those left out.
template <class LeftOut>
void Mirror(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& mirror, LeftOut leftOut) {
  std::filesystem::create_directories(mirror);
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().native();
      std::error_code exists;
      if (leftOut(name) || std::filesystem::symlink_status(mirror / name, exists).type() != std::filesystem::file_type::not_found)
        continue;
      std::filesystem::create_symlink(entry.path(), mirror / name, exists);
    }
  }
}

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace OwnApplicationsDetail

inline void UseOwnApplications(const std::filesystem::path& folder, const std::vector<OwnApplication>& apps = {}) {
  namespace fs = std::filesystem;
  namespace d = OwnApplicationsDetail;
  const fs::path data = folder / "xdg-data";
  const fs::path config = folder / "xdg-config";
  d::Mirror(d::Folders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), data,
            [](const std::string& name) { return name == "applications"; });
  d::Mirror(d::Folders("XDG_CONFIG_DIRS", "/etc/xdg"), config,
            [](const std::string& name) { return d::EndsWith(name, "mimeapps.list"); });
  fs::create_directories(data / "applications");
  std::map<std::string, std::string> byType;
  for (const OwnApplication& app : apps) {
    std::ofstream(data / "applications" / (app.id + ".desktop"), std::ios::trunc)
        << "[Desktop Entry]\nType=Application\nName=" << app.name << "\nExec=" << app.exec
        << "\nMimeType=" << app.types << "\n";
    size_t start = 0;
    for (size_t end; (end = app.types.find(';', start)) != std::string::npos; start = end + 1)
      byType[app.types.substr(start, end - start)] += app.id + ".desktop;";
  }
  // The index of types to applications, as update-desktop-database writes it, and the defaults.
  std::ofstream cache(data / "applications" / "mimeinfo.cache", std::ios::trunc);
  std::ofstream defaults(config / "mimeapps.list", std::ios::trunc);
  cache << "[MIME Cache]\n";
  defaults << "[Default Applications]\n";
  for (const auto& [type, ids] : byType) {
    cache << type << "=" << ids << "\n";
    defaults << type << "=" << ids.substr(0, ids.find(';') + 1) << "\n";
  }
  ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
}

}  // namespace TestSupport
