/*
 * Each timer tick runs Action, which has Update advance a copy of the tween list and uses the
 * answer to decide whether the timer stops before OnUpdate runs. TwDic is the shared state:
 * TweenFor and Add fill it, while Remove and, with RemovedFinished set, Update empty it. Adding a
 * tween does not start the timer, so a caller also has to call Start.
 */
#include "widgets/MivoTweenContainer.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MivoCallback.h"

#include <algorithm>

namespace {

const QString kTweenSender = QStringLiteral("MivoTWC");

}  // namespace

MivoTweenContainer::MivoTweenContainer(int periodMs) {
  timer_.setInterval(periodMs);
  // The timer is both sender and context, and it is a member, so the connection ends with the
  // container and the captured this cannot dangle.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { ErrMng::Guarded([this] { Action(); }); });
}

void MivoTweenContainer::Action() {
  const bool running = Update();
  // Stopping comes before OnUpdate, so a callback that starts a tween and calls Start finds the
  // timer idle and its restart is kept.
  if (StopAfterFinishAll && !running) Stop();
  // The local copy keeps the callback alive if running it replaces OnUpdate.
  if (std::shared_ptr<MivoCallback> onUpdate = OnUpdate) onUpdate->Execute(false);
}

void MivoTweenContainer::Add(const std::shared_ptr<MivoTween>& tween) {
  if (!tween) return;
  if (std::find(TwDic.begin(), TwDic.end(), tween) == TwDic.end()) TwDic.push_back(tween);
}

void MivoTweenContainer::Remove(const std::shared_ptr<MivoTween>& tween) {
  auto it = std::find(TwDic.begin(), TwDic.end(), tween);
  if (it != TwDic.end()) TwDic.erase(it);
}

bool MivoTweenContainer::Update() {
  // The snapshot keeps its tweens alive while an OnEnd removes entries.
  const std::vector<std::shared_ptr<MivoTween>> snapshot = TwDic;
  bool anyRunning = false;
  for (const std::shared_ptr<MivoTween>& tween : snapshot) {
    // Called on a line of its own: inside the || below it would be skipped once one tween was
    // found running.
    const bool running = tween->UpdateValue();
    anyRunning = anyRunning || running;
    if (!running && RemovedFinished) Remove(tween);
  }
  return anyRunning;
}

std::shared_ptr<MivoTween> MivoTweenContainer::TweenFor(const TweenTargetRef& target,
                                                        const QString& propName) {
  for (const std::shared_ptr<MivoTween>& tween : TwDic) {
    if (tween->GetTarget().IsSameObject(target) &&
        tween->GetPropName().compare(propName, Qt::CaseInsensitive) == 0)
      return tween;
  }
  auto tween = std::make_shared<MivoTween>(target, propName);
  // A tween is built with 300 ms; the container's default, 500 unless changed, replaces that here.
  tween->DurationMiliSec = static_cast<double>(DefaultDuration);
  tween->TweenType = DefaultTweenType;
  Add(tween);
  return tween;
}

void MivoTweenContainer::Start(int periodMs) {
  if (timer_.isActive()) return;
  timer_.setInterval(periodMs);
  timer_.start();
  LogMng::AddToLog(kTweenSender, QStringLiteral("Start"));
}

void MivoTweenContainer::Stop() {
  timer_.stop();
  LogMng::AddToLog(kTweenSender, QStringLiteral("Stop"));
}

void MivoTweenContainer::SetAllDuration(int64_t durationMiliSec) {
  for (const std::shared_ptr<MivoTween>& tween : TwDic)
    tween->DurationMiliSec = static_cast<double>(durationMiliSec);
}

void MivoTweenContainer::SetAllTweenType(int64_t tweenType) {
  for (const std::shared_ptr<MivoTween>& tween : TwDic) tween->TweenType = tweenType;
}

TimerMode MivoTweenContainer::Mode() const {
  return timer_.isActive() ? TimerMode::Multiple : TimerMode::Off;
}
