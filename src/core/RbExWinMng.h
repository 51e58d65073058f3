#pragma once
// Window opacity, fade-in, fade-out-and-close, and ordering a floating window front or out
// without activating it. The registry of running fades holds the only lasting reference to each
// animator: registering a second one for a window drops the first, which stops where it stands.
//
// Main thread only. Opacity is setWindowOpacity: without a compositor it shows no change, but
// the timing and the closing at the end are the same.
#include <memory>

class QWidget;
class WindowTransparentAnimater;

namespace RbExWinMng {

// Nil: nothing.
void SetWindowAlpha(QWidget* window, float alpha);

// Opacity 0, the window's own Show (a FadingWindow's Show, else show()), then a one-second
// fade to 1. Nil: nothing.
void AppearWindow(QWidget* window);
// A one-second fade from 1 to 0 (whatever the opacity is now), then the window is closed.
// Nil: nothing.
void DisappearWindow(QWidget* window);

// The animator's start and end; misuse is logged under "RbExWindow".
void On_WindowTransparentAnimator_Open(const std::shared_ptr<WindowTransparentAnimater>& animator,
                                       QWidget* window);
void On_WindowTransparentAnimator_Close(WindowTransparentAnimater* animator, QWidget* window);

// The animator running on the window, or null.
std::shared_ptr<WindowTransparentAnimater> AnimatorFor(const QWidget* window);

// Shows a floating window without activating it and raises it within its level.
void OrderFront(QWidget* window);
// Hides the window; it stays open and OrderFront brings it back.
void OrderOut(QWidget* window);

// Set by the application shell while it quits; also true once Qt itself is closing down.
// Windows closed then close at once instead of fading out.
void SetAppQuitting(bool quitting);
bool IsAppQuitting();

// Forgets the registry as if no animator had ever registered. For tests.
void ResetRegistryForTests();

}  // namespace RbExWinMng
