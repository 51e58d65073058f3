#pragma once
// Where the window manager shows a real alert (a modal dialog, the program's QMessageBox as a
// rule): read from within the alert's own loop once it is exposed, framed at the size it asked
// for, on the screen and centred on the rectangle the test expects, or as it is once kPlacingMs
// have passed since it showed (a window manager slowed by a loaded machine frames and places it a
// while after it shows); then closed as its close button would. For the *X11 suites that run
// a WindowManager. Header only; main thread.
#include "support/WindowManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace TestSupport {

class AlertPlace {
 public:
  struct Seen {
    QRect place;  // without its frame
    QRect frame;   // none where the window manager never framed it
    QRect screen;  // the available area of its screen
    QWindow* owner = nullptr;  // the window it is kept above (its transient parent)
    QRect target;  // what it was to be centred on, as it was then
  };
  // Whether place is centred on on as far as screen lets it be: an alert wider than its window
  // stays on the screen. Centres are compared without the frames, whose margins Qt may keep from a
  // moment of the framing (a frame not yet sized) after the window manager is done.
  static bool Centred(const QRect& place, const QRect& on, const QRect& screen) {
    return (place.center() - CentredPlace(place.size(), on, screen).center()).manhattanLength() <= kCentredWithin;
  }
  // Where an alert of size centred on on lies, kept on the screen.
  static QRect CentredPlace(const QSize& size, const QRect& on, const QRect& screen) {
    QRect centred(QPoint(), size);
    centred.moveCenter(on.center());
    centred.moveLeft(std::clamp(centred.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - centred.width())));
    centred.moveTop(std::clamp(centred.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - centred.height())));
    return centred;
  }
  static std::string Text(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " to " + std::to_string(r.right()) + "," +
           std::to_string(r.bottom());
  }

  // target: the rectangle (without its frame) the alert is to be centred on, asked as it is read.
  explicit AlertPlace(std::function<QRect()> target) : target_(std::move(target)) {
    reader_.setInterval(10);
    QObject::connect(&reader_, &QTimer::timeout, [this] { Read(); });
    reader_.start();
  }

  const std::optional<Seen>& seen() const { return seen_; }

 private:
  static constexpr int kCentredWithin = 40;  // pixels, across and down together
  static constexpr int kPlacingMs = 20000;

  void Read() {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (seen_ || !box || !box->windowHandle()) return;
    // From the moment it is shown: a window manager that never maps it fails the test rather than
    // holding it in the alert's loop.
    if (placing_.isForever()) placing_.setRemainingTime(kPlacingMs);
    if (!box->windowHandle()->isExposed() && !placing_.hasExpired()) return;
    const QRect screen = box->screen()->availableGeometry();
    const QRect target = target_();
    // Where the X server has it: Qt's frame may be out of date.
    const std::optional<WindowManager::Place> place = WindowManager::PlaceOf(*box);
    const bool settled = place && place->window.size() == box->minimumSize() && screen.contains(place->frame) &&
                         Centred(place->window, target, screen);
    if (!settled && !placing_.hasExpired()) return;
    // Never framed: no frame, which no screen contains.
    const WindowManager::Place seen = place.value_or(WindowManager::Place{box->geometry(), QRect()});
    seen_ = Seen{seen.window, seen.frame, screen, box->windowHandle()->transientParent(), target};
    reader_.stop();
    box->close();
  }

  std::function<QRect()> target_;
  QTimer reader_;
  QDeadlineTimer placing_{QDeadlineTimer::Forever};  // set as the alert shows
  std::optional<Seen> seen_;
};

}  // namespace TestSupport
