#pragma once
// The developer's tween test window: a press on the window's background moves Button1 so that
// its centre comes to the pressed point, by tweening its "Left" and "Top" with the easing chosen
// in PMEase and the duration set on SlDuration. The tween container is made at the first press,
// runs with a 50 ms period and stops by itself once both tweens have ended. A press while the
// button moves restarts both tweens from where it is. Keeps no settings.
//
// Main thread only.
#include "sandbox/SandboxWindow.h"
#include "widgets/NumericPropertyHost.h"

#include <QPushButton>

#include <memory>

class MivoTweenContainer;

class WinDebugSandBox_Tween : public SandboxWindow {
  Q_OBJECT
 public:
  // A bevel button whose place in its parent a tween can move by name: "Left" and "Top" (and
  // "Width" and "Height"); a fractional value is cut toward zero and saturated.
  class TweenButton : public QPushButton, public NumericPropertyHost {
   public:
    TweenButton(const QString& caption, QWidget* parent);
    const PropertyTable& NumericProperties() const override { return WindowGeometryProperties(); }
  };

  WinDebugSandBox_Tween();
  ~WinDebugSandBox_Tween() override;

  static WinDebugSandBox_Tween* Instance() { return SandboxInstance<WinDebugSandBox_Tween>(); }

  // The window's tween container; null before the first press.
  MivoTweenContainer* TwC() const { return twC_.get(); }

 protected:
  // Takes the presses that reach the content itself (none that a control took).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A press at x, y of the content; the press is left unclaimed.
  void Event_MouseDown(int x, int y);

  TweenButton* button1_ = nullptr;  // a child of the content
  std::unique_ptr<MivoTweenContainer> twC_;
};
