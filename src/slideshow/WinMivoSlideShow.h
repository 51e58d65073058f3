#pragma once
// WinMivoSlideShow is the window a slideshow shows in: one slide view filling it and the timer
// of automatic play. It belongs to one MivoSlideshow, which makes it, binds it (Init), tells
// it of every change of state (StatusChanged), presents it and closes it.
//
// StatusChanged hands the slideshow's current file to the view whenever it is another file
// object than the one shown last. Each completed change arms the single-shot automatic-play
// timer (Interval seconds, the fraction of a millisecond dropped) while automatic play is on;
// its tick moves on, or ends the show after the last picture. Left goes back, Return stops or
// resumes automatic play, Escape ends the show, any other key goes forward; a mouse press ends
// the show. Every close request goes through the slideshow's Close.
//
// The next picture is decoded ahead on a worker of the window's own, once a change has
// completed; a result that no longer fits (another picture wanted, another size) is not used.
// The window cancels and waits for that work when it closes.
//
// A picture the view cannot show (damaged data) is passed over in the direction the show went;
// one it shows with only what its damaged file has (a cut GIF) is shown. Both are told once, in
// one alert, when the window closes.
//
// Deletes itself once closed. Main thread only.
#include "core/FadingWindow.h"
#include "tasks/TaskOutcome.h"

#include <QMenuBar>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class MivoSlideView;
class MivoSlideshow;
class OrvelFile;
class QTimer;
class Task;
class TaskMng;

class WinMivoSlideShow : public FadingWindow {
 public:
  // Opens at once: the view makes its starting picture and the window fades in.
  WinMivoSlideShow();
  ~WinMivoSlideShow() override;

  // Binds the window to the slideshow and takes its background colour.
  void Init(const std::shared_ptr<MivoSlideshow>& slideshow);
  // Shows the slideshow's current picture if it is another file object than the last one.
  void StatusChanged();
  // Full screen with the application's menus in a hidden bar of its own (their shortcuts
  // work), or a plain window without a bar.
  void SetFullScreen(bool on);

  // The slideshow shown; null once the window has closed.
  const std::shared_ptr<MivoSlideshow>& Slideshow() const { return SlideshowController; }
  MivoSlideView* SlideView() const { return SlideView_; }
  QTimer* TimerAutoPlay() const { return TimerAutoPlay_; }
  // The hidden bar while full screen, else null.
  QMenuBar* FullScreenMenuBar() const { return menuBar_.data(); }
  // True while the window is asking its slideshow whether it may close.
  bool IsAskingToClose() const { return askingToClose_; }

 protected:
  bool CancelClose() override;
  void OnClose() override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SlideView_ImageChanged();
  bool SlideView_KeyDown(const QString& key);
  void TimerAutoPlay_Action();
  void Event_MouseDown();
  // Decodes the picture that going forward would show, for the view's present size.
  void PrepareNext();
  void StopPreparing();
  // Moves the show past the picture that why names, remembered to be told at the close.
  void SkipUnreadable(const TaskOutcome& why);
  // Keeps why, once for its file, to be told at the close.
  void Remember(const TaskOutcome& why);

  std::shared_ptr<MivoSlideshow> SlideshowController;
  std::shared_ptr<OrvelFile> LastFile;
  MivoSlideView* SlideView_ = nullptr;
  QTimer* TimerAutoPlay_ = nullptr;
  QPointer<QMenuBar> menuBar_;
  std::shared_ptr<TaskMng> prepareTM_;
  std::shared_ptr<Task> preparing_;
  bool askingToClose_ = false;
  // The index of LastFile; -1 before the first picture.
  int64_t lastIndex_ = -1;
  int64_t skipsInARow_ = 0;
  std::vector<TaskOutcome> unreadable_;
};
