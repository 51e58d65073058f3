#pragma once
// The real program run as a process on a display of the test's own (OwnDisplay), and where the X
// server shows its windows. For the app's *X11 suites. Header only; main thread.
#include "support/OwnDisplay.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace AppTest {

// The favourites file in the settings folder, which appears once start-up has finished with its
// first window painted.
inline bool HasFavourites(const std::filesystem::path& settings) {
  std::error_code none;
  for (const auto& entry : std::filesystem::directory_iterator(settings, none))
    if (entry.path().extension() == ".pickup") return true;
  return false;
}

// The program on the display with Qt's X11 platform, killed with the object while it runs. Its
// standard error is kept (Errors): the marks ORVEL_SHOWN_MARK asks for come there.
class ProgramOnDisplay {
 public:
  ProgramOnDisplay(const TestSupport::OwnDisplay& display, const QStringList& arguments) {
    QProcessEnvironment environment = TestSupport::ProgramEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.Name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(ORVEL_EXECUTABLE_PATH), arguments);
  }
  ~ProgramOnDisplay() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(60000);
  }
  ProgramOnDisplay(const ProgramOnDisplay&) = delete;
  ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

  QProcess& Process() { return process_; }
  // What it has written to its standard error so far.
  const QByteArray& Errors() {
    errors_ += process_.readAllStandardError();
    return errors_;
  }

 private:
  QProcess process_;
  QByteArray errors_;
};

using Place = TestSupport::WindowManager::Place;

// xdotool on the display: the user's keys and pointer. Whether it ran and succeeded.
inline bool Xdo(const TestSupport::OwnDisplay& display, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display.Name());
  QProcess xdotool;
  xdotool.setProcessEnvironment(environment);
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
}

inline std::string Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.left()) + "," +
         std::to_string(r.top());
}

// Every place at which the window whose title isIt accepts is seen on the screen, from the moment
// it shows (mapped and framed), read from the server at each turn of the test's loop until done()
// holds once it has shown; a place is listed again only where it changed.
inline std::vector<Place> PlacesUntil(const TestSupport::OwnDisplay& display,
                                      const std::function<bool(const QString&)>& isIt,
                                      const std::function<bool()>& done) {
  std::vector<Place> places;
  TestSupport::PumpUntil(
      [&] {
        for (const TestSupport::OwnDisplay::Client& client : display.Clients()) {
          if (!isIt(client.title)) continue;
          const std::optional<Place> place = display.ShownPlaceOf(client.id);
          if (!place) continue;
          if (places.empty() || places.back().window != place->window || places.back().frame != place->frame)
            places.push_back(*place);
        }
        return !places.empty() && done();
      },
      60000);
  return places;
}

}  // namespace AppTest
