/*
 * Runs window fades through WindowTransparentAnimater and keeps the running ones in a map from
 * window to animator. AppearWindow and DisappearWindow start a fade; _Open enters an animator in
 * the map and _Close takes it out, which drops the map's reference.
 */
#include "core/RbExWinMng.h"

#include "core/ErrMng.h"
#include "core/FadingWindow.h"
#include "core/WindowTransparentAnimater.h"

#include <QCoreApplication>
#include <QWidget>

#include <map>
#include <optional>

namespace RbExWinMng {
namespace {

const QString kSender = QStringLiteral("RbExWindow");

using Registry = std::map<const QWidget*, std::shared_ptr<WindowTransparentAnimater>>;

// Absent until the first animator registers.
std::optional<Registry>& DicWindowTransTimer() {
  // The optional tells "no animator has registered yet" from "none is running": once made, the map
  // stays, even when empty, until ResetRegistryForTests.
  static std::optional<Registry> registry;
  return registry;
}

bool& AppQuitting() {
  static bool quitting = false;
  return quitting;
}

}  // namespace

void SetWindowAlpha(QWidget* window, float alpha) {
  if (window) window->setWindowOpacity(double(alpha));
}

void AppearWindow(QWidget* window) {
  if (!window) return;
  // Must come before the show, or the window could appear at its old opacity before the fade
  // starts.
  SetWindowAlpha(window, 0.0f);
  if (auto* fading = dynamic_cast<FadingWindow*>(window))
    fading->Show();
  else
    window->show();
  WindowTransparentAnimater::Start(window, 0.0f, 1.0f, 1.0f, false);
}

void DisappearWindow(QWidget* window) {
  if (!window) return;
  WindowTransparentAnimater::Start(window, 1.0f, 0.0f, 1.0f, true);
}

void On_WindowTransparentAnimator_Open(const std::shared_ptr<WindowTransparentAnimater>& animator,
                                       QWidget* window) {
  if (!animator || !window) return;
  auto& registry = DicWindowTransTimer();
  if (!registry) registry.emplace();
  // Move the replaced animator out before it is destroyed, so that the registry is consistent
  // while it goes.
  std::shared_ptr<WindowTransparentAnimater> replaced = std::move((*registry)[window]);
  (*registry)[window] = animator;
}

void On_WindowTransparentAnimator_Close(WindowTransparentAnimater* animator, QWidget* window) {
  auto& registry = DicWindowTransTimer();
  if (!registry) {
    ErrMng::LogError(kSender, QStringLiteral("@On_WindowTransAnimator_Close -- "
                                             "_Open呼び出しがない状態で_Closeが呼び出されました。不正な処理です"));
    return;
  }
  if (!animator || !window) return;
  const auto found = registry->find(window);
  if (found == registry->end()) {
    ErrMng::LogError(kSender, QStringLiteral("@On_WindowTransAnimator_Close -- 未登録のウインドウ(ID=%1)"
                                             "の_Closeが要求されました。")
                                  .arg(quint64(window->winId())));
    return;
  }
  // Holds the animator past the erase: if this is the last reference, it is destroyed on return,
  // when the map no longer lists it.
  std::shared_ptr<WindowTransparentAnimater> removed = std::move(found->second);
  registry->erase(found);
}

std::shared_ptr<WindowTransparentAnimater> AnimatorFor(const QWidget* window) {
  const auto& registry = DicWindowTransTimer();
  if (!registry || !window) return nullptr;
  const auto found = registry->find(window);
  return found == registry->end() ? nullptr : found->second;
}

void OrderFront(QWidget* window) {
  if (!window) return;
  // Set before show(), which reads the attribute to decide on activation.
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->show();
  window->raise();
}

void OrderOut(QWidget* window) {
  if (window) window->hide();
}

void SetAppQuitting(bool quitting) { AppQuitting() = quitting; }

bool IsAppQuitting() { return AppQuitting() || QCoreApplication::closingDown(); }

void ResetRegistryForTests() {
  // Moving from an optional leaves it engaged, so the reset below is needed to bring back the
  // absent state.
  std::optional<Registry> old = std::move(DicWindowTransTimer());
  DicWindowTransTimer().reset();
}

}  // namespace RbExWinMng
