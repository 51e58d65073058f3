/*
 * Each timer tick measures the time since the tick before it and appends that to a fixed-size
 * ring, which Plot turns into one-pixel columns. Start sizes the ring and takes the first clock
 * reading that the ticks measure from. The clock is read in microseconds, while the interval and
 * the recorded values are in milliseconds.
 */
#include "core/UIBlockingRecorder.h"

#include "core/Clock.h"
#include "core/Math.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

UIBlockingRecorder::UIBlockingRecorder(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &UIBlockingRecorder::Tick);
}

void UIBlockingRecorder::Start(int64_t interval, int64_t count) {
  interval = std::clamp<int64_t>(interval, 1, Math::INTMAX);
  count = std::max<int64_t>(count, 0);
  timer_.setInterval(static_cast<int>(interval));
  interval_ = static_cast<double>(interval);
  rec_.resize(static_cast<size_t>(count) + 1, 0.0);
  lastMS_ = static_cast<double>(Clock::Microseconds());
  recIndex_ = 0;
  timer_.setSingleShot(false);
  timer_.start();
}

void UIBlockingRecorder::Stop() { timer_.stop(); }

void UIBlockingRecorder::RecValue(double value) {
  const auto size = static_cast<int64_t>(rec_.size());
  if (size == 0) return;
  rec_[static_cast<size_t>(recIndex_ % size)] = value;
  ++recIndex_;
}

void UIBlockingRecorder::Tick() {
  const auto now = static_cast<double>(Clock::Microseconds());
  double elapsed = (now - lastMS_) / 1000;
  // With an interval of 100 and 350 ms elapsed, this stores -1 twice and leaves 150 for the entry
  // after the loop.
  while (elapsed > 2 * interval_) {
    RecValue(-1);
    elapsed -= interval_;
  }
  RecValue(elapsed);
  lastMS_ = now;
  emit Action();
}

void UIBlockingRecorder::Plot(QPainter& g) const {
  const auto size = static_cast<int64_t>(rec_.size());
  if (size == 0 || !g.device()) return;
  const double period = timer_.interval();
  const int width = g.device()->width();
  const int height = g.device()->height();
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  for (int64_t i = 0; i < size; ++i) {
    // Slot recIndex_ holds the oldest value, so the newest one lands on the right edge.
    const double v = rec_[static_cast<size_t>((i + recIndex_) % size)];
    // Lateness on a scale of 0 to 1: with a period of 100, a value of 150 gives t = 0.5 and the
    // colour (229, 102, 102).
    const double t = Math::BetweenDbl(v / period - 1, 0, 1);
    const int red = static_cast<int>(204 * (1 - t) + 255 * t);
    const int greenBlue = static_cast<int>(204 * (1 - t));
    const int x = static_cast<int>(width - size + i);
    // i + recIndex_ stays the same for a given sample as the ring advances, so the marks travel
    // left together with their bars.
    if ((i + recIndex_ + 1) % 50 == 0) {
      g.setPen(QColor(128, 128, 128));
      g.drawLine(x, 0, x, 20);
    }
    g.setPen(QColor(red, greenBlue, greenBlue));
    g.drawLine(x, 20, x, height);
  }
  g.restore();
}
