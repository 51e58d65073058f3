/*
 * Shows a small window that stays on top, with one row per task handed to it (name, state,
 * progress bar, stop button) above a line telling how many more wait. Update keeps the task list
 * in activeTasks_, fits the number of rows to it and fills each row through SetMsg. A row and its
 * task share an index, which is how a click on a stop button reaches the right task in CancelTask.
 * CloseAndRelease ends the window and has it deleted.
 */
#include "tasks/WinTaskViewer.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "messages/MC.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kWidth = 364;
constexpr int kHeight = 149;
constexpr int kRowPitch = 120;
// Distances from the bottom edge, 27 and 21 pixels, so that both controls follow the height: with
// two rows the window is 264 high, the separator sits at 237 and the waiting line at 243, below
// the second stop button, which ends at 232.
constexpr int kSeparatorFromBottom = kHeight - 122;
constexpr int kWaitFromBottom = kHeight - 128;

QFont SystemFont(int pixelSize, bool bold = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

template <class T>
T* At(const std::vector<T*>& controls, int row) {
  return row >= 0 && row < int(controls.size()) ? controls[size_t(row)] : nullptr;
}

// Turns the null that At gives for a bad row into an exception, so that SetMsg can chain its calls
// without testing each control.
template <class T>
T& Existing(T* control) {
  if (!control) throw OutOfBoundsException(QStringLiteral("WinTaskViewer: no such row"));
  return *control;
}

}  // namespace

WinTaskViewer::WinTaskViewer(QWidget* parent)
    : FadingWindow(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinimizeButtonHint) {
  // The window may appear while the user types elsewhere; it must not take the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  SetTitle(MC::Orvel());

  separator_ = new QFrame(this);
  separator_->setObjectName(QStringLiteral("Separator1"));
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);

  wait_ = new QLabel(MC::WaitToExec_c(), this);
  wait_->setObjectName(QStringLiteral("STWait"));
  wait_->setTextFormat(Qt::PlainText);
  wait_->setFont(SystemFont(12));

  // Row 0 has to exist before its label is used: STTaskName returns null for a missing row.
  AddRow(0);
  STTaskName(0)->setText(QStringLiteral("Task"));
  LayOutBottom();
}

// Adds one control to each of the four vectors, which must stay equally long because a row number
// indexes them all.
void WinTaskViewer::AddRow(int row) {
  const int top = row * kRowPitch;

  auto* name = new QLabel(this);
  name->setObjectName(QStringLiteral("STTaskName"));
  name->setTextFormat(Qt::PlainText);  // task names hold file names
  name->setFont(SystemFont(13, true));
  name->setWordWrap(true);
  name->setGeometry(20, 17 + top, 225, 15);
  names_.push_back(name);

  auto* info = new QLabel(MC::Waiting_r(), this);
  info->setObjectName(QStringLiteral("STTaskInfo"));
  info->setTextFormat(Qt::PlainText);
  info->setFont(SystemFont(11));
  info->setGeometry(20, 36 + top, 245, 19);
  infos_.push_back(info);

  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("PBarTaskProgress"));
  bar->setRange(0, 0);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setGeometry(20, 64 + top, 326, 12);
  bars_.push_back(bar);

  auto* stop = new QPushButton(MC::Stop(), this);
  stop->setObjectName(QStringLiteral("PBCancel"));
  stop->setFont(SystemFont(12));
  stop->setGeometry(277, 92 + top, 69, 20);
  // The button remembers its row, not a task: rows are reused, so the task is looked up at the
  // click.
  connect(stop, &QPushButton::clicked, this, [this, row] { ErrMng::Guarded([this, row] { CancelTask(row); }); });
  buttons_.push_back(stop);
}

void WinTaskViewer::LayOutBottom() {
  separator_->setGeometry(1, height() - kSeparatorFromBottom, width(), 4);
  wait_->setGeometry(20, height() - kWaitFromBottom, 163, 20);
}

QLabel* WinTaskViewer::STTaskName(int row) const { return At(names_, row); }
QLabel* WinTaskViewer::STTaskInfo(int row) const { return At(infos_, row); }
QProgressBar* WinTaskViewer::PBarTaskProgress(int row) const { return At(bars_, row); }
QPushButton* WinTaskViewer::PBCancel(int row) const { return At(buttons_, row); }

int WinTaskViewer::GetCrCount() const { return int(names_.size()); }

void WinTaskViewer::SetTitle(const QString& title) { setWindowTitle(title); }

void WinTaskViewer::SetMsg(int row, const QString& name, const QString& info, int progress, bool cancelEnabled) {
  try {
    Existing(STTaskName(row)).setText(name);
    Existing(STTaskInfo(row)).setText(info);
    QProgressBar& bar = Existing(PBarTaskProgress(row));
    // A maximum of 0 makes Qt draw a busy bar, used while there is no progress to show; a progress
    // of 40 gives 40 out of 100.
    bar.setMaximum(progress > 0 ? 100 : 0);
    bar.setValue(progress);
    Existing(PBCancel(row)).setEnabled(cancelEnabled);
  } catch (...) {
    // A row that does not exist: what was done stays.
  }
}

void WinTaskViewer::ChangeCount(int rows) {
  // The height comes first, since LayOutBottom reads it: one row gives 144, three give 384.
  setFixedSize(width(), rows * kRowPitch + 24);
  LayOutBottom();
  const int existing = GetCrCount();
  for (int k = existing; k < rows; ++k) AddRow(k);
  // Surplus rows are hidden and kept for reuse, so going from three tasks to one hides rows 1 and
  // 2. New rows need the call too: a child added to a window already on screen stays hidden until
  // shown.
  for (int j = 0; j < GetCrCount(); ++j) {
    const bool visible = j < rows;
    names_[size_t(j)]->setVisible(visible);
    infos_[size_t(j)]->setVisible(visible);
    bars_[size_t(j)]->setVisible(visible);
    buttons_[size_t(j)]->setVisible(visible);
  }
}

void WinTaskViewer::Update(const std::vector<std::shared_ptr<Task>>& tasks, int64_t waitingCount) {
  // An empty list leaves the rows and activeTasks_ as they were.
  if (tasks.empty() || IsClosed()) return;
  try {
    activeTasks_ = tasks;
    ChangeCount(int(tasks.size()));
    for (size_t i = 0; i < tasks.size(); ++i) {
      const std::shared_ptr<Task>& task = tasks[i];
      if (!task) throw NilObjectException(QStringLiteral("WinTaskViewer.Update: nil task"));
      if (task->IsCanceled())
        SetMsg(int(i), task->TaskName(), MC::Msg_Task_WaitForStop_r(), task->GetProgress(), false);
      else
        SetMsg(int(i), task->TaskName(), task->GetStates(), task->GetProgress(), true);
    }
    wait_->setText(MC::WaitToExec_c() +
                   (waitingCount > 0 ? MC::FillMsg(MC::NItems(), QString::number(waitingCount)) : MC::None()));
  } catch (...) {
    ErrMng::LogError(QStringLiteral("WinTaskVewer"),
                     QStringLiteral("Error@Update: ") + ErrMng::ExceptionText(std::current_exception()));
    close();
  }
}

void WinTaskViewer::CancelTask(int row) {
  try {
    if (row < 0 || row >= int(activeTasks_.size())) return;
    // A copy, so that the task outlives a change of activeTasks_ during the request.
    const std::shared_ptr<Task> task = activeTasks_[size_t(row)];
    if (!task) return;
    task->ReqCancel();
    // Shown at once, with a busy bar; the next Update rewrites the row from the task's own state.
    SetMsg(row, task->TaskName(), MC::Msg_Task_WaitForStop_r(), 0, false);
  } catch (...) {
    // The stop request failed: the row stays as it is.
    ErrMng::LogError(QStringLiteral("WinTaskVewer"),
                     QStringLiteral("Error@CancelTask ") + ErrMng::ExceptionText(std::current_exception()));
  }
}

void WinTaskViewer::CloseAndRelease() {
  // A window already closed gets no further close to trigger WA_DeleteOnClose, so it is deleted
  // from the event loop. Either way the caller must not use the pointer afterwards.
  if (IsClosed()) {
    deleteLater();
    return;
  }
  setAttribute(Qt::WA_DeleteOnClose);
  close();
}
