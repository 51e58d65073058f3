#pragma once
// MivoSlideView shows one picture at a time and animates every change of picture with a
// transition. ChangeImage makes the file's picture at the view's size (its thumbnail fitted,
// never enlarged, centred on BackgroundColor), then plays Transition from the picture on show
// to the new one over TransitionLength seconds, driven by a tween of its "Time" value from 0 to
// 1 (decelerating). Each change that completes raises ImageChanged, also one cut short by the
// next change; a failed change is logged and raises nothing.
//
// The view knows nothing of slideshows: its owner sets BackgroundColor, Transition and
// TransitionLength before a change; they take effect at the next one. The owner may hand it a
// picture prepared off the main thread (SetPrepared); OpenImage uses it only for that very file
// object at the view's present size, and draws synchronously otherwise.
//
// The pictures are made at the view's size, so a view shown or resized after a change (a window
// going full screen once the show has begun) makes the picture on show and the target again for
// its new size, and a running transition goes on between them from where it was.
//
// Keys reach the owner through KeyDown; mouse presses are ignored, so they reach the window.
// The tween container and its callbacks hold the view weakly. Main thread only.
#include "core/CallbackTarget.h"
#include "coreimage/RbCITransition.h"
#include "coreimage/RbCITransitionApplier.h"
#include "tasks/TaskOutcome.h"
#include "widgets/NumericPropertyHost.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MivoTween;
class MivoTweenContainer;
class OrvelFile;
class QKeyEvent;

class MivoSlideView : public QWidget, public NumericPropertyHost, public CallbackTarget {
 public:
  explicit MivoSlideView(QWidget* parent = nullptr);
  ~MivoSlideView() override;

  // What the owner handles; unset ones do nothing (KeyDown: not handled).
  struct EventHandlers {
    // A change of picture has completed.
    std::function<void()> ImageChanged;
    // The view has made its starting picture.
    std::function<void()> Open;
    // A key as one character (PanelKeys' codes, Escape 27); true when handled.
    std::function<bool(const QString& key)> KeyDown;
  };
  EventHandlers Events;

  // Starts a transition from the picture on show to file's picture; null gives a plain
  // picture of BackgroundColor. A running transition completes first. Holding Alt closes the
  // view's window (the change still goes on). A picture file that gives no picture (damaged
  // data, unreadable) starts nothing and answers why, with the file: a blank frame would say
  // nothing. Otherwise Done, also for a change that failed and was logged.
  TaskOutcome ChangeImage(const std::shared_ptr<OrvelFile>& file);

  // A thumbnail of file made elsewhere for a view of size (a null one: the file has none), with
  // the decoder's words when it was made from a damaged file. Kept until the next one; used by a
  // change to that file object while the view has that size.
  void SetPrepared(const std::shared_ptr<OrvelFile>& file, const QSize& size, const QImage& thumbnail,
                   const QString& damage = {});
  // Whether a change to file now would use the prepared thumbnail.
  bool HasPreparedFor(const std::shared_ptr<OrvelFile>& file) const;

  QColor BackgroundColor = QColor(128, 128, 128);
  // Used by the next change; a change that finds none sets a new dissolve and keeps it.
  std::shared_ptr<RbCoreImage::RbCITransition> Transition;
  double TransitionLength = 3.0;  // seconds

  // The picture on show (the source of the next transition), the latest change's target, the
  // transition time and the tween's timer (null before the first change).
  const QImage& GetImage() const { return Image; }
  const QImage& GetImageNext() const { return ImageNext; }
  double GetTime() const { return Time; }
  MivoTweenContainer* GetTweener() const { return Tweener.get(); }
  // The decoder's words for why the latest change's target shows only what its damaged file
  // has, from the decode that made it; empty when it is whole.
  const QString& NextDamage() const { return nextDamage_; }

  // The key's one-character string (PanelKeys' codes); empty for a bare modifier, which is no
  // key of its own.
  static QString KeyOf(const QKeyEvent& event);

  const PropertyTable& NumericProperties() const override;
  const MethodTable& CallbackMethods() const override;

 protected:
  // The picture a change to file would show: the view's size at factor 1, filled with
  // BackgroundColor, the file's thumbnail on it; damage as NextDamage's, when given. Errors
  // reach the caller.
  virtual QImage OpenImage(const std::shared_ptr<OrvelFile>& file, QString* damage = nullptr);

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  QImage Image;
  QImage ImageNext;
  std::unique_ptr<RbCoreImage::RbCITransitionApplier> TransitionApplier;
  std::unique_ptr<MivoTweenContainer> Tweener;

 private:
  // The view's first show: the starting picture, then Open.
  void Event_Open();
  std::shared_ptr<MivoTween> TweenForTime();
  void Redraw();
  // The tween's end: the target becomes the picture on show, then the event.
  void ImageChanged();
  // Makes the pictures that are not at the view's size again for it.
  void LayOut();
  // Why file, drawn as picture, shows no picture of its own; Done when it does.
  TaskOutcome NoPictureOf(const std::shared_ptr<OrvelFile>& file, const QImage& picture);

  struct Prepared {
    std::weak_ptr<OrvelFile> file;
    QSize size;
    QImage thumbnail;
    QString damage;
  };

  double Time = 0;
  bool opened_ = false;
  // The files of Image and ImageNext (null: the plain starting picture).
  std::shared_ptr<OrvelFile> imageFile_;
  std::shared_ptr<OrvelFile> nextFile_;
  QString nextDamage_;
  std::optional<Prepared> prepared_;
};
