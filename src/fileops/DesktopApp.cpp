// GLib's headers use "signals" as a name, which Qt defines as a keyword macro: lifted for them,
// then put back for the code compiled after them in the same unit.
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#define signals Q_SIGNALS

#include "fileops/DesktopApp.h"

#include "core/TextFileIO.h"
#include "osbridge/FileFacts.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace DesktopApp {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

fs::path Normal(const fs::path& item) {
  std::error_code ec;
  return fs::absolute(item, ec).lexically_normal();
}

// The applications folders GIO reads, from GLib's own view of the XDG variables (read once per
// process by GLib, so that this agrees with what GIO lists).
std::vector<fs::path> ApplicationFolders() {
  std::vector<fs::path> folders;
  folders.push_back(Normal(fs::path(g_get_user_data_dir()) / "applications"));
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir)
    folders.push_back(Normal(fs::path(*dir) / "applications"));
  return folders;
}

bool IsInside(const fs::path& item, const fs::path& folder) {
  auto [stop, rest] = std::mismatch(folder.begin(), folder.end(), item.begin(), item.end());
  // An empty last component stands for a trailing "/" of the folder.
  return (stop == folder.end() || (std::next(stop) == folder.end() && stop->empty())) && rest != item.end();
}

// The entry as GIO reads it; null for anything that is no application entry.
AppInfoPtr Load(const fs::path& entry) {
  if (!IsApplicationEntry(entry)) return nullptr;
  return AppInfoPtr(g_desktop_app_info_new_from_filename(Normal(entry).c_str()));
}

QIcon FromGIcon(GIcon* icon) {
  if (!icon) return {};
  if (G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    for (const gchar* const* name = names; name && *name; ++name) {
      const QString themeName = QString::fromUtf8(*name);
      if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    }
    return {};
  }
  if (G_IS_FILE_ICON(icon)) {
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))), &g_free);
    if (!path) return {};
    const QImage picture(QFile::decodeName(path.get()));
    if (picture.isNull()) return {};
    return QIcon(QPixmap::fromImage(picture));
  }
  return {};
}

// Why the kernel would refuse to start the program, or "" when nothing stands in the way: a
// program that is missing or not executable, or a script whose "#!" interpreter is. GIO starts
// every program through its gio-launch-desktop helper, so such a failure would otherwise
// happen after the launch had already been reported as a success.
QString CannotStart(GAppInfo* info) {
  // The program is the first word of the Exec line, unquoted as GIO does.
  const char* commandLine = g_app_info_get_commandline(info);
  gchar** words = nullptr;
  if (!commandLine || !g_shell_parse_argv(commandLine, nullptr, &words, nullptr))
    return QStringLiteral("the entry names no program");
  const std::unique_ptr<gchar*, decltype(&g_strfreev)> argv(words, &g_strfreev);
  const QString name = QFile::decodeName(argv.get()[0]);
  std::unique_ptr<char, decltype(&g_free)> found(g_find_program_in_path(argv.get()[0]), &g_free);
  if (!found) return QStringLiteral("Failed to find program \u201c%1\u201d").arg(name);
  // The kernel reads the "#!" line from the first bytes only.
  char head[256] = {};
  std::ifstream program(found.get(), std::ios::binary);
  program.read(head, sizeof head - 1);
  const std::string first(head, static_cast<size_t>(program.gcount()));
  const std::string line = first.substr(0, first.find('\n'));
  if (line.rfind("#!", 0) != 0) return {};
  const size_t start = line.find_first_not_of(" \t", 2);
  if (start == std::string::npos) return {};
  const std::string interpreter = line.substr(start, line.find_first_of(" \t\r", start) - start);
  if (interpreter.empty() || interpreter.front() != '/' || ::access(interpreter.c_str(), X_OK) == 0) return {};
  const QString reason = TextFileIO::ErrnoText(errno);
  return QStringLiteral("Failed to execute child process \u201c%1\u201d: interpreter \u201c%2\u201d: %3")
      .arg(QFile::decodeName(found.get()), QFile::decodeName(interpreter.c_str()), reason);
}

}  // namespace

bool IsApplicationEntry(const fs::path& entry) {
  if (entry.empty() || entry.extension() != ".desktop") return false;
  std::error_code ec;
  if (!fs::is_regular_file(entry, ec)) return false;
  const fs::path normal = Normal(entry);
  const std::vector<fs::path> folders = ApplicationFolders();
  return std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) { return IsInside(normal, folder); });
}

QString DisplayName(const fs::path& entry) {
  if (const AppInfoPtr info = Load(entry)) {
    if (const char* name = g_app_info_get_display_name(G_APP_INFO(info.get()))) return QString::fromUtf8(name);
  }
  if (entry.empty()) return {};
  return FileFacts::Exists(entry) ? FileFacts::DisplayName(entry) : FileFacts::Name(entry);
}

QIcon Icon(const fs::path& entry) {
  const AppInfoPtr info = Load(entry);
  return info ? FromGIcon(g_app_info_get_icon(G_APP_INFO(info.get()))) : QIcon();
}

bool Launch(const fs::path& entry, const std::vector<fs::path>& files, QString& error) {
  const AppInfoPtr info = Load(entry);
  if (!info) {
    error = QStringLiteral("not an application: ") + QFile::decodeName(entry.c_str());
    return false;
  }
  if (const QString problem = CannotStart(G_APP_INFO(info.get())); !problem.isEmpty()) {
    error = problem;
    return false;
  }
  GList* list = nullptr;
  for (const fs::path& file : files) list = g_list_prepend(list, g_file_new_for_path(file.c_str()));
  list = g_list_reverse(list);
  GError* failure = nullptr;
  // GIO expands the Exec line into an argument list and spawns it without a shell; the call
  // returns once the program has started (its start-up errors come back here).
  const bool started = g_app_info_launch(G_APP_INFO(info.get()), list, nullptr, &failure);
  g_list_free_full(list, g_object_unref);
  if (!started) {
    error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("the application could not be started");
    if (failure) g_error_free(failure);
    return false;
  }
  return true;
}

}  // namespace DesktopApp
