#pragma once
// The memory checker, a developer window (Option > show the object watch window, with Alt
// held): each refresh samples the memory in use into a graph of the last 100 samples and lists
// every class with live objects, its count and the change since the list showed it last.
// Refreshes come from the button or, with automatic refresh on, from a repeating timer every
// N seconds (N typed, fractions allowed). It changes nothing outside itself.
//
// One window at a time (Instance()); closing deletes it with its samples and timer. Main
// thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

class WinMemChecker : public QWidget {
 public:
  using SnapshotReader = std::function<std::vector<std::pair<QString, int64_t>>()>;
  using MemoryReader = std::function<uint64_t()>;

  // The open window, or a new one (not shown) when none is open.
  static WinMemChecker* Instance();

  explicit WinMemChecker(QWidget* parent = nullptr);
  ~WinMemChecker() override;

  // Where refreshes read the live objects and the memory in use; by default LiveObjects.
  void SetReaders(SnapshotReader snapshot, MemoryReader memory);

  // One refresh: a sample, the class table, the graph with the newest sample highlighted.
  void Update();
  // Draws the graph, highlighting column `highlight` (0 oldest .. 99 newest; other values
  // highlight nothing) with its value in the top left corner, and makes it the canvas's
  // backdrop.
  void DrawGraph(int64_t highlight);
  // A byte count as a short text with its unit ("1023 Byte", "1.5 MB").
  static QString GetByte(double bytes);

  // Handlers.
  void Timer1_Action();
  void PushButton1_Action();
  // Takes the period from the field and switches the timer on or off with the box.
  void CheckBox1_Action();
  // While the timer runs: a number below 1 becomes "1", then the period follows the field.
  void EditField1_TextChange();
  void Canvas1_MouseMove(int x, int y);

  // The controls, for tests.
  QLabel* StaticText1() const { return staticText1_; }
  QWidget* Canvas1() const { return canvas1_; }
  QLabel* StaticText2() const { return staticText2_; }
  QTreeWidget* ListBox1() const { return listBox1_; }
  QCheckBox* CheckBox1() const { return checkBox1_; }
  QLineEdit* EditField1() const { return editField1_; }
  QLabel* StaticText3() const { return staticText3_; }
  QPushButton* PushButton1() const { return pushButton1_; }
  QTimer* Timer1() const { return timer1_; }
  // The canvas's backdrop picture; null before the first graph and during a refresh.
  const QImage& Backdrop() const { return backdrop_; }
  // The period last set, in ms (the timer runs every 1000 ms while it is below 1).
  int Period() const { return period_; }
  int64_t UpdateCount() const { return updateCount_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPeriod(const QString& text);
  void FitColumns();

  static QPointer<WinMemChecker>& Current();

  QLabel* staticText1_;
  QWidget* canvas1_;
  QLabel* staticText2_;
  QTreeWidget* listBox1_;
  QCheckBox* checkBox1_;
  QLineEdit* editField1_;
  QLabel* staticText3_;
  QPushButton* pushButton1_;
  QTimer* timer1_;

  // Ring of memory samples in bytes; the next goes to UpdateCount mod 100.
  std::array<int64_t, 100> graphValList_{};
  int64_t updateCount_ = 0;
  int period_ = 5000;
  QImage backdrop_;
  SnapshotReader snapshot_;
  MemoryReader memory_;
};
