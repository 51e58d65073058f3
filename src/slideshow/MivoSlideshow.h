#pragma once
// MivoSlideshow is one running slideshow: made on settings that carry the pictures, it opens
// the show window and the controller bar, keeps the index of the picture on show (the settings'
// ImageIndex), answers navigation from both windows and ends the show. When the show window has
// closed it acts on the marks: pictures marked for pickup go into a new pickup file, opened in
// a new folder window; pictures marked for the Trash go there after the user agrees.
//
// Ownership: the two windows hold the slideshow (std::shared_ptr) until they close; it holds
// them by QPointer. Nothing else keeps it, so it goes once the show has ended.
//
// Ending: the first Close closes the controller bar at once and lets the show window fade out;
// when that window has closed, OnFinish runs, once. A Close during the fade closes the window
// at once. The window's own close requests come through Close too.
//
// Main thread only: window events, the show window's timer and menu commands.
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class MivoSlideshowSettings;
class OFList;
class OrvelFile;
class QWidget;
class WinMivoSlideShow;
class WinMivoSlideshowController;

class MivoSlideshow : public std::enable_shared_from_this<MivoSlideshow> {
 public:
  enum class State {
    Made,      // both windows exist and are bound
    Running,   // presented
    Ending,    // the bar is closed; the show window fades out
    Finished,  // the show window has closed and the marks were acted on
  };

  // Uses settings as they are (new default settings for null) and makes both windows; the
  // show window starts fading in.
  static std::shared_ptr<MivoSlideshow> Create(std::shared_ptr<MivoSlideshowSettings> settings);
  ~MivoSlideshow();
  MivoSlideshow(const MivoSlideshow&) = delete;
  MivoSlideshow& operator=(const MivoSlideshow&) = delete;

  // Switch automatic play on or off, then refresh both windows.
  void Start();
  void Stop();
  // Move to the next or previous picture (wrapping when the settings repeat); false when
  // there is none, and then nothing changes.
  bool GoNext();
  bool GoPrev();
  bool HasNext() const;
  bool HasPrev() const;
  // Shows the picture at index (0-based) and refreshes both windows; false, changing nothing,
  // outside the list.
  bool GoAtIndex(int64_t index);
  const std::shared_ptr<MivoSlideshowSettings>& Settings() const { return _Settings; }
  // The show window; null once it has closed.
  WinMivoSlideShow* View() const;
  // The controller bar; null once it has been closed.
  WinMivoSlideshowController* Controller() const;
  // Ends the show (see above); true when the show window is gone.
  bool Close();
  // True when there is no show window any more (or there never was one).
  bool IsClosed() const;
  // A key of either window, as one character: Left goes back, Return stops automatic play or
  // resumes it and goes forward, Escape ends the show, any other key goes forward. False only
  // for no key.
  bool KeyDown(const QString& key);
  // The picture at the index; null when the index lies outside the list.
  std::shared_ptr<OrvelFile> CurrentFile() const;
  // Full screen (with the application's menus, hidden) or a plain window, then the first
  // picture changes in and both windows come to the front.
  void Show();

  State CurrentState() const { return state_; }

 protected:
  explicit MivoSlideshow(std::shared_ptr<MivoSlideshowSettings> settings);

  // Tells both windows that the state changed.
  void UpdateView();
  // Registers the pictures marked for pickup in a new pickup file shown in a new folder window,
  // then asks before moving those marked for the Trash, over the show's window (still on the
  // screen as it closes; null: the window in front). A failing pickup step is logged and the
  // question still comes.
  void OnFinish(QWidget* showWindow);

 private:
  friend class WinMivoSlideShow;
  // The show window has closed: the show is over.
  void ViewClosed();
  void CloseController();
  // The pickup half of OnFinish; errors reach the caller.
  void RegisterPickups(const std::shared_ptr<OFList>& files);

  std::shared_ptr<MivoSlideshowSettings> _Settings;
  QPointer<WinMivoSlideShow> _View;
  QPointer<WinMivoSlideshowController> _ContView;
  State state_ = State::Made;
};
