#pragma once
// WinMivoSlideshowController is the floating bar of a running slideshow: back, stop/resume,
// forward, the pickup and Trash marks of the picture on show, and the end of the show. It
// answers the show window's keys too.
//
// The bar keeps out of the way: it rests hidden (not shown at all) just below the main screen and
// slides up (500 ms, decelerating) when a check every 250 ms sees the pointer move outside the
// bar; it slides back down (accelerating) once the pointer has stayed still outside it for 3 s,
// and is hidden again at the slide's end. While the pointer is over the bar nothing moves it. Its
// background drags it.
//
// The slideshow binds it (Init), tells it of every change (StatusChanged), shows it after the
// show window (it comes on the screen with its first slide in) and closes it at the first request
// to end the show. While no slideshow is bound (before Init, during StatusChanged, once closing)
// buttons do nothing and keys are not handled.
// Positions come from the primary screen; while the show runs in a window the bar belongs to that
// window: centred on it, shown on its bottom edge. The pointer comes from InputState, time from
// Clock.
//
// Deletes itself once closed. Main thread only.
#include "core/CallbackTarget.h"
#include "core/Coordinates.h"
#include "core/FadingWindow.h"
#include "widgets/NumericPropertyHost.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>

class DragableCanvas;
class MivoSlideshow;
class MivoTweenContainer;
class QTimer;
class QToolButton;

class WinMivoSlideshowController : public FadingWindow, public NumericPropertyHost, public CallbackTarget {
 public:
  WinMivoSlideshowController();
  ~WinMivoSlideshowController() override;

  // Binds the bar to the slideshow, keeps it above the show window and parks it hidden.
  void Init(const std::shared_ptr<MivoSlideshow>& slideshow);
  // The slideshow's show: the bar comes on the screen now if it is in, else with its next slide in.
  void Show() override;
  // Brings every button in line with the slideshow; changes no mark and no setting.
  void StatusChanged();
  // Closes at once, without a fade, and lets go of the slideshow.
  void Close();

  // Slide in (unless in already) and out (only when in).
  void AppearWindow();
  void DisppearWindow();
  // The one tween container that slides the bar.
  MivoTweenContainer* TwCont();
  // Where the bar rests shown and hidden: on the primary screen, or for a show in a window
  // centred on the window, shown on its bottom edge and hidden below the screen.
  QPoint PosOnVsible() const;
  QPoint PosOnInvisible() const;
  // The same for a screen's geometry, its available area and a bar's size: centred across the
  // screen; shown with its bottom on the available area's bottom, hidden 20 px below the screen.
  static QPoint PosOnVsible(const QRect& screen, const QRect& available, QSize bar);
  static QPoint PosOnInvisible(const QRect& screen, QSize bar);

  // One check of the pointer (the 250 ms timer's action).
  void CheckVisibility();

  bool IsAppeared() const { return IsAppeared_; }
  QTimer* TimerVisibleChecker() const { return TimerVisibleChecker_; }
  QToolButton* BGoPrev() const { return BGoPrev_; }
  QToolButton* BStop() const { return BStop_; }
  QToolButton* BGoNext() const { return BGoNext_; }
  QToolButton* BPickup() const { return BPickup_; }
  QToolButton* BDelete() const { return BDelete_; }
  QToolButton* BClose() const { return BClose_; }
  DragableCanvas* CBack() const { return CBack_; }

  const PropertyTable& NumericProperties() const override;
  const MethodTable& CallbackMethods() const override;

 protected:
  void OnClose() override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The show window's area while the show runs in a shown window; empty otherwise.
  QRect ShowWindowArea() const;
  QToolButton* MakeButton(const QRect& frame, bool toggle);
  void SlideTo(int top, int64_t curve);
  // A slide's end: out, the bar leaves the screen.
  void SlideEnded();
  void BGoPrev_Action();
  void BGoNext_Action();
  void BStop_Action(bool pressed);
  void BPickup_Action(bool pressed);
  void BDelete_Action(bool pressed);
  void BClose_Action();
  bool KeyDown(const QString& key);

  std::shared_ptr<MivoSlideshow> SlideshowController;
  Coordinates::sPoint MousePos;
  double MousePosStopMS = 0;  // Clock microseconds
  bool IsAppeared_ = false;
  bool ShowRequested_ = false;  // the slideshow has shown its windows
  std::unique_ptr<MivoTweenContainer> TC;

  DragableCanvas* CBack_ = nullptr;
  QToolButton* BGoPrev_ = nullptr;
  QToolButton* BStop_ = nullptr;
  QToolButton* BGoNext_ = nullptr;
  QToolButton* BPickup_ = nullptr;
  QToolButton* BDelete_ = nullptr;
  QToolButton* BClose_ = nullptr;
  QTimer* TimerVisibleChecker_ = nullptr;
};
