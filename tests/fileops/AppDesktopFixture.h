#pragma once
// A private desktop for the open-with tests: fixture applications in a temporary XDG data
// folder, their defaults in a mimeapps.list, the system's MIME database and no installed
// application of the system. GLib reads the XDG variables once per process, so the desktop is
// made once, before the process's first GIO call, and kept until the process ends.
//
// Every fixture application runs a small script that writes its arguments (NUL-separated) to
// Output(name) and exits; "Waiter" then waits until Release(name) exists before it writes
// Exited(name); "Broken" names an interpreter that does not exist, so it cannot start.
//
//   application (entry file)    types                         default for
//   Pale   (orvel-pale)         png                           png        (has an icon file)
//   beta   (orvel-a2)           png
//   Gamma  (orvel-a3)           png, jpeg
//   Alpha  (orvel-z-alpha)      png, jpeg, gif                jpeg, gif
//   Delta  (orvel-delta)        jpeg
//   Texter (orvel-texter)       text                          text
//   Waiter (orvel-waiter)       text
//   Broken (orvel-broken)       text
#include <QByteArray>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AppDesktop {

namespace fs = std::filesystem;

struct Desktop {
  fs::path Root;
  fs::path Apps;   // $XDG_DATA_HOME/applications
  fs::path Files;  // a browsed folder for the tests' files
  fs::path Work;   // the fixture programs' working folder

  // The entry file of a fixture application ("orvel-pale" -> Apps/orvel-pale.desktop).
  fs::path Entry(const std::string& id) const { return Apps / (id + ".desktop"); }
  // Where the application writes its arguments; removed by Fresh before a launch.
  fs::path Output(const std::string& name) const { return Root / "out" / name; }
  fs::path Release(const std::string& name) const { return Root / "out" / (name + ".release"); }
  fs::path Exited(const std::string& name) const { return Root / "out" / (name + ".exited"); }
  // Removes the application's earlier output and markers.
  void Fresh(const std::string& name) const;
  // A file below Files holding the content (its folder made when missing).
  fs::path MakeFile(const std::string& name, const QByteArray& content) const;
};

// Makes the desktop on the first call; later calls return the same.
const Desktop& Get();

// Bytes a MIME sniffer takes for each type.
QByteArray PngBytes();
QByteArray JpegBytes();
QByteArray GifBytes();

// Waits at most ten seconds for the file to exist; whether it does.
bool WaitForFile(const fs::path& file);

// The arguments the application wrote, waiting at most ten seconds for them; nothing when
// none came.
std::optional<std::vector<std::string>> WaitForArguments(const fs::path& output);

}  // namespace AppDesktop
