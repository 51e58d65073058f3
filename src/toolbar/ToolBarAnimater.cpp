#include "toolbar/ToolBarAnimater.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kPeriodMs = 30;
constexpr double kRunMicros = 200000;
}  // namespace

ToolBarAnimater::ToolBarAnimater(std::weak_ptr<ToolBarDB> store) : store_(std::move(store)) {
  timer_.setInterval(kPeriodMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { ErrMng::Guarded([this] { Action(); }); });
}

ToolBarAnimater::Positions ToolBarAnimater::Record() const {
  Positions positions;
  if (const std::shared_ptr<ToolBarDB> store = store_.lock())
    for (const auto& item : store->Items)
      if (item) positions[item] = item->Left;
  return positions;
}

void ToolBarAnimater::SetStart() { StartP = Record(); }

void ToolBarAnimater::SetFinish() { FinishP = Record(); }

void ToolBarAnimater::Run(ToolBarView* view) {
  std::shared_ptr<ToolBarDB> store = store_.lock();
  if (!view || !store || !StartP || !FinishP) return;
  DB = std::move(store);
  View = view;
  DB->ShouldOrderAuto = false;
  StartMS = static_cast<double>(Clock::Microseconds());
  FinishMS = StartMS + kRunMicros;
  timer_.start();
}

void ToolBarAnimater::Action() {
  if (!DB || !StartP || !FinishP) return;
  // A view that closed mid-run has nothing left to show: the run ends rather than holding the
  // store for ever.
  if (!View) return Close();
  const double elapsed = static_cast<double>(Clock::Microseconds()) - StartMS;
  const float r = std::min(1.0f, static_cast<float>(elapsed / (FinishMS - StartMS)));
  for (const auto& item : DB->Items) {
    const auto start = StartP->find(item);
    const auto finish = FinishP->find(item);
    if (start == StartP->end() || finish == FinishP->end()) continue;
    const double s = static_cast<double>(start->second);
    const double f = static_cast<double>(finish->second);
    item->Left = static_cast<int64_t>(std::trunc((1.0 - double(r)) * s + double(r) * f));
  }
  DB->Update(View);
  if (r == 1.0f) Close();
}

void ToolBarAnimater::Close() {
  timer_.stop();
  if (DB) DB->ShouldOrderAuto = true;
  View = nullptr;
  StartP.reset();
  FinishP.reset();
  // Let the store go once this call is over: dropping the last reference here would destroy the
  // store, and with it this object, in the middle of a step.
  if (DB) QTimer::singleShot(0, [store = std::move(DB)] {});
  DB.reset();
}
