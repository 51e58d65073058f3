#pragma once
// The developer's tween field window: many points, each drawn as a small circle on CanStage and
// moved by two tweens (X and Y) of one container. Each press on the canvas sends every point
// either to the pressed place or to a random place of the canvas, alternately; SlCount sets
// how many points there are (new ones appear at random places of the window's content, the
// last ones are dropped), SlDuration and PMEase the duration and easing of the run. The
// container calls the window's "Redraw" after every tick through a callback that holds the
// window weakly. Keeps no settings.
//
// Main thread only.
#include "core/CallbackTarget.h"
#include "sandbox/SandboxWindow.h"
#include "sandbox/TweenPointHost.h"

#include <QRandomGenerator>

#include <cstdint>
#include <memory>
#include <vector>

class MivoTweenContainer;
class SandboxCanvas;

class WinDebugSandBox_Tween2 : public SandboxWindow, public CallbackTarget {
  Q_OBJECT
 public:
  WinDebugSandBox_Tween2();
  ~WinDebugSandBox_Tween2() override;

  static WinDebugSandBox_Tween2* Instance() { return SandboxInstance<WinDebugSandBox_Tween2>(); }

  // "Redraw", without arguments.
  const MethodTable& CallbackMethods() const override;

  // Makes PArr hold exactly count points: the first ones stay, the ones beyond are dropped, new
  // ones are placed at random over the window's content.
  void ChangePointCount(int64_t count);
  // One run toward x, y of the canvas (a gathering) or toward random places (a scatter).
  void Run(int x, int y);
  // Repaints CanStage.
  void Redraw();

  // The source of the random numbers (a securely seeded one by default; tests seed their own).
  void SetRandom(const QRandomGenerator& random) { random_ = random; }

  MivoTweenContainer& TwC() const { return *twC_; }
  // The points, in canvas coordinates.
  const std::vector<std::shared_ptr<TweenPointHost>>& PArr() const { return pArr_; }
  // True after a scatter, false after a gathering.
  bool IsOut() const { return isOut_; }

 protected:
  // Takes the presses on CanStage.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CanStage_Paint(QPainter& g);
  // A number in [0, 1).
  double Random() { return random_.generateDouble(); }

  SandboxCanvas* canStage_ = nullptr;
  std::unique_ptr<MivoTweenContainer> twC_;
  std::vector<std::shared_ptr<TweenPointHost>> pArr_;
  bool isOut_ = true;
  QRandomGenerator random_;
};
