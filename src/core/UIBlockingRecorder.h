#pragma once
// Measures how late the main thread's event loop serves a repeating timer and keeps the
// measurements in a ring, drawn as a strip of bars (grey on time, red for a stall). Lives and
// ticks on the main thread only; that is what makes a stalled event loop visible.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

class QPainter;

class UIBlockingRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UIBlockingRecorder(QObject* parent = nullptr);

  // Ticks every interval ms (at least 1) with a ring of count + 1 slots; slots that already
  // existed keep their values. Restarts the ring's index at 0.
  void Start(int64_t interval, int64_t count);
  // Stops the ticks; the ring stays and can still be drawn.
  void Stop();
  // Stores one value (milliseconds since the previous tick, or -1 per interval lost to a
  // stall) in the next slot of the ring; nothing when the ring has no slot.
  void RecValue(double value);
  // Draws one bar per slot, right-aligned on the painter's device, oldest value leftmost and
  // the newest on the right edge.
  void Plot(QPainter& g) const;

  const std::vector<double>& Rec() const { return rec_; }
  int64_t RecIndex() const { return recIndex_; }
  double Interval() const { return interval_; }
  bool IsRunning() const { return timer_.isActive(); }

 public slots:
  // The timer's action: records the time since the previous tick, then emits Action.
  void Tick();

 signals:
  void Action();

 private:
  QTimer timer_;
  double lastMS_ = 0;  // clock reading (microseconds) of the last tick or of the start
  std::vector<double> rec_;
  int64_t recIndex_ = 0;
  double interval_ = 0;
};
