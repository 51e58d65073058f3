#pragma once
// The developer's log window: one row per logged message (time, sender, message; error rows
// in bold), the logging switch, copying of new rows to the clipboard, clearing, and the break
// message. At most one exists; it is deleted when closed, which drops its rows and the queue.
//
// Main thread only. Producers never touch it: they queue rows in LogMng, and a queued drain
// call on the main thread moves them in with AddMsgToView().
#include "core/LogMng.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class WinOrvelLog : public QWidget {
  Q_OBJECT

 public:
  // The one log window; made and shown when none is open. Throws
  // ThreadOperationUnsupportedException off the main thread.
  static WinOrvelLog* Instance();
  // The open log window, or nullptr.
  static WinOrvelLog* Existing();

  // Moves every queued row into the list, oldest first, selects the last one and, when CBCp is
  // ticked, appends each row to the clipboard's text. A failure is written to the system log
  // at level 1004 and ends the pass; rows not yet handled stay queued for the next drain.
  void AddMsgToView();

  // "000,005,000ms" for a clock reading in microseconds.
  static QString TimeText(double micros);

  // Called with each row just before it is shown; a throw there counts as a display failure.
  // For tests; nullptr removes it.
  using RowProbe = std::function<void(const LogMng::LogEntry&)>;
  static void SetRowProbe(RowProbe probe);

  ~WinOrvelLog() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  WinOrvelLog();
  void BuildControls();
  void LayOut();
  void ClearList();
  void TakeBreakMessage();
  void BreakFieldEdited(const QString& text);

  QTreeWidget* ListBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CBCp = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PushButton2 = nullptr;
  QLineEdit* TEBreak = nullptr;
  QLabel* Label1 = nullptr;
};
