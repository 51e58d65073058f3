/*
 * Builds a throwaway XDG desktop on disk and points the process's environment at it. Get fills in
 * the paths of one static Desktop and has MakeDesktop write the scripts, entry files, type index
 * and defaults, then set the XDG variables. After that, tests and launched programs meet through
 * files under Root/out: Fresh clears an application's files, its script writes the arguments it
 * got, and WaitForArguments polls for them and splits them.
 */
#include "AppDesktopFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace AppDesktop {
namespace {

void Write(const fs::path& file, const std::string& content, bool executable = false) {
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so no script is still open for writing
  // when it is launched.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  if (executable)
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

// Quoted for an Exec line; the temporary folder's path holds no character that needs escaping.
std::string Quoted(const fs::path& path) {
  const std::string text = path.string();
  if (text.find_first_of("\"`$\\") != std::string::npos) throw std::runtime_error("unexpected character in " + text);
  return "\"" + text + "\"";
}

struct App {
  std::string id;
  std::string name;
  // Each type must end in ';': the split in MakeDesktop drops a last one without it.
  std::string types;
  std::string exec;
};

void MakeDesktop(Desktop& desktop) {
  const fs::path bin = desktop.Root / "bin";
  // The first argument is the output path, the rest are recorded. Writing to .tmp and renaming
  // means a poll for $out finds either nothing or the whole list. Started without files, printf
  // still runs its format once, so one empty string is recorded, not an empty list.
  Write(bin / "record.sh",
        "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n", true);
  // Writes its arguments, then stays until released (at most 20 s) and marks that it ended.
  Write(bin / "wait.sh",
        "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n"
        "n=0\nwhile [ ! -e \"$out.release\" ] && [ $n -lt 200 ]; do sleep 0.1; n=$((n+1)); done\n"
        ": > \"$out.exited\"\n",
        true);
  Write(bin / "broken.sh", "#!/nonexistent/orvel-interpreter\nexit 0\n", true);
  fs::create_directories(desktop.Root / "out");
  fs::create_directories(desktop.Work);
  fs::create_directories(desktop.Files);

  const fs::path icon = desktop.Root / "icons" / "pale.png";
  fs::create_directories(icon.parent_path());
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  picture.save(QFile::decodeName(icon.c_str()), "PNG");

  auto record = [&](const std::string& name) {
    return Quoted(bin / "record.sh") + " " + Quoted(desktop.Output(name)) + " %F";
  };
  // This order becomes the order in the type index: image/png lists Pale, beta, Gamma, Alpha,
  // sorted neither by name nor by id.
  const std::vector<App> apps = {
      {"orvel-pale", "Pale", "image/png;", record("Pale")},
      {"orvel-a2", "beta", "image/png;", record("beta")},
      {"orvel-a3", "Gamma", "image/png;image/jpeg;", record("Gamma")},
      {"orvel-z-alpha", "Alpha", "image/png;image/jpeg;image/gif;", record("Alpha")},
      {"orvel-delta", "Delta", "image/jpeg;", record("Delta")},
      {"orvel-texter", "Texter", "text/plain;", record("Texter")},
      {"orvel-waiter", "Waiter", "text/plain;",
       Quoted(bin / "wait.sh") + " " + Quoted(desktop.Output("Waiter")) + " %F"},
      {"orvel-broken", "Broken", "text/plain;", Quoted(bin / "broken.sh") + " %F"},
  };
  std::map<std::string, std::string> byType;
  for (const App& app : apps) {
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + app.name + "\nExec=" + app.exec +
                        "\nPath=" + desktop.Work.string() + "\nMimeType=" + app.types + "\n";
    if (app.id == "orvel-pale") entry += "Icon=" + icon.string() + "\n";
    Write(desktop.Entry(app.id), entry);
    size_t start = 0;
    for (size_t end; (end = app.types.find(';', start)) != std::string::npos; start = end + 1)
      byType[app.types.substr(start, end - start)] += app.id + ".desktop;";
  }
  // The index of types to applications, as update-desktop-database writes it.
  std::string cache = "[MIME Cache]\n";
  for (const auto& [type, ids] : byType) cache += type + "=" + ids + "\n";
  Write(desktop.Apps / "mimeinfo.cache", cache);

  const fs::path config = desktop.Root / "config";
  Write(config / "mimeapps.list",
        "[Default Applications]\nimage/png=orvel-pale.desktop;\nimage/jpeg=orvel-z-alpha.desktop;\n"
        "image/gif=orvel-z-alpha.desktop;\ntext/plain=orvel-texter.desktop;\n");
  const fs::path dataDirs = desktop.Root / "data-dirs";
  fs::create_directories(dataDirs);
  // The system's MIME database, without the system's applications.
  if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", dataDirs / "mime");
  fs::create_directories(desktop.Root / "config-dirs");

  // All four are set because GLib falls back to the user's or the system's folders for an unset
  // one, which would let the machine's own applications and defaults in.
  qputenv("XDG_DATA_HOME", QByteArray((desktop.Root / "data-home").c_str()));
  qputenv("XDG_DATA_DIRS", QByteArray(dataDirs.c_str()));
  qputenv("XDG_CONFIG_HOME", QByteArray(config.c_str()));
  qputenv("XDG_CONFIG_DIRS", QByteArray((desktop.Root / "config-dirs").c_str()));
}

}  // namespace

const Desktop& Get() {
  // QTemporaryDir deletes its tree when destroyed, so it is static like the desktop whose paths
  // point into it.
  static std::unique_ptr<QTemporaryDir> folder;
  static Desktop desktop;
  if (!folder) {
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) throw std::runtime_error("no temporary folder");
    desktop.Root = fs::path(QFile::encodeName(folder->path()).toStdString());
    desktop.Apps = desktop.Root / "data-home" / "applications";
    desktop.Files = desktop.Root / "browsed";
    desktop.Work = desktop.Root / "work";
    MakeDesktop(desktop);
  }
  return desktop;
}

// A leftover output would make WaitForArguments return the previous launch's arguments at once.
// Removing a missing file is no error.
void Desktop::Fresh(const std::string& name) const {
  for (const fs::path& file : {Output(name), Release(name), Exited(name)}) fs::remove(file);
}

fs::path Desktop::MakeFile(const std::string& name, const QByteArray& content) const {
  const fs::path file = Files / name;
  Write(file, content.toStdString());
  return file;
}

// The length is given because the literals hold zero bytes; without it this array would stop after
// 8 of its 16 bytes.
QByteArray PngBytes() { return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }
QByteArray JpegBytes() { return QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11); }
QByteArray GifBytes() { return QByteArray("GIF89a\x01\0\x01\0", 10); }

bool WaitForFile(const fs::path& file) {
  for (int waited = 0; !fs::exists(file); waited += 10) {
    // Counts sleeps, not the clock: it gives up after 1000 sleeps of 10 ms and one last look. The
    // thread is blocked meanwhile and handles no Qt events.
    if (waited >= 10000) return false;
    QThread::msleep(10);
  }
  return true;
}

std::optional<std::vector<std::string>> WaitForArguments(const fs::path& output) {
  if (!WaitForFile(output)) return std::nullopt;
  std::ifstream in(output, std::ios::binary);
  std::vector<std::string> arguments;
  // An argument cannot contain NUL, so names with spaces or newlines survive; the final NUL ends
  // the last argument and adds no empty one.
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

}  // namespace AppDesktop
