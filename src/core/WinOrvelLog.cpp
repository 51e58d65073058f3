/*
 * Shows log entries in a three-column list inside a single window that is created on first demand
 * and deleted when closed. AddMsgToView takes the waiting batch from LogMng, turns it into rows,
 * optionally copies it to the clipboard, and hands entries it did not reach back to LogMng. The
 * other controls set whether the log is shown, empty the list and choose the message to break on.
 * Positions come from one table of design rectangles, which LayOut applies again at each resize.
 */
#include "core/WinOrvelLog.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "core/Numbers.h"
#include "messages/MC.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

// A QPointer turns null by itself when the closed window is deleted, so the next Instance call
// makes a new one.
QPointer<WinOrvelLog> g_window;

std::mutex g_probeMutex;
WinOrvelLog::RowProbe g_probe;

// The window's content size as designed; controls keep their distances to the edges they are
// anchored to when the window is resized.
constexpr int kDesignWidth = 511;
constexpr int kDesignHeight = 408;

enum Anchor { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// Computes from the design rectangle, not the current one, so repeated resizes accumulate no
// error. At 611 x 508 both differences are 100: the list, anchored on all four sides, grows from
// 513 x 297 to 613 x 397, while PushButton1, anchored right and bottom, moves from (422, 380) to
// (522, 480).
QRect Anchored(const QRect& design, int anchors, const QSize& now) {
  const int dw = now.width() - kDesignWidth;
  const int dh = now.height() - kDesignHeight;
  QRect r = design;
  if ((anchors & kRight) && (anchors & kLeft))
    r.setWidth(design.width() + dw);
  else if (anchors & kRight)
    r.moveLeft(design.left() + dw);
  if ((anchors & kBottom) && (anchors & kTop))
    r.setHeight(design.height() + dh);
  else if (anchors & kBottom)
    r.moveTop(design.top() + dh);
  return r;
}

struct Placement {
  const char* name;
  QRect design;
  int anchors;
};

// The names must equal the object names given in BuildControls; LayOut skips an entry whose name
// it cannot find, without any message.
const Placement kPlacements[] = {
    {"ListBox1", QRect(-1, 48, 513, 297), kLeft | kTop | kRight | kBottom},
    {"CheckBox1", QRect(7, 357, 165, 20), kLeft | kBottom},
    {"CBCp", QRect(7, 380, 152, 20), kLeft | kBottom},
    {"PushButton1", QRect(422, 380, 69, 20), kRight | kBottom},
    {"PushButton2", QRect(262, 379, 151, 20), kRight | kBottom},
    {"TEBreak", QRect(184, 14, 307, 22), kLeft | kTop},
    {"Label1", QRect(7, 14, 173, 20), kLeft | kTop},
};

// One row of the list: its time (shown in milliseconds, formatted when first shown), sender,
// message and whether sender and message are bold. Keeps no log entry.
class LogRowItem : public QTreeWidgetItem {
 public:
  LogRowItem(double micros, QString sender, QString message, bool isError)
      : QTreeWidgetItem(UserType), micros_(micros), sender_(std::move(sender)), message_(std::move(message)),
        isError_(isError) {}

  // Answers the view from the item's own fields instead of stored per-column data. text() goes
  // through here as well, which is how TakeBreakMessage gets the message.
  QVariant data(int column, int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      switch (column) {
        case 0:
          // TimeText always ends in "ms", so a null string can only mean that the time has not
          // been formatted yet.
          if (time_.isNull()) time_ = WinOrvelLog::TimeText(micros_);
          return time_;
        case 1: return sender_;
        case 2: return message_;
        default: return {};
      }
    }
    // treeWidget() is null until the row has been inserted into a list.
    if (role == Qt::FontRole && isError_ && (column == 1 || column == 2) && treeWidget()) {
      QFont bold = treeWidget()->font();
      bold.setBold(true);
      return bold;
    }
    return QTreeWidgetItem::data(column, role);
  }

 private:
  double micros_;
  QString sender_;
  QString message_;
  bool isError_;
  mutable QString time_;
};

QFont PixelFont(int pixels) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

// Creates and shows the window if there is none. Closing the window deletes it, so callers should
// ask again rather than keep the pointer.
WinOrvelLog* WinOrvelLog::Instance() {
  if (!MainThread::IsMainThread())
    throw ThreadOperationUnsupportedException(QStringLiteral("The log window belongs to the main thread"));
  if (!g_window) {
    g_window = new WinOrvelLog();  // deletes itself when closed
    g_window->show();
  }
  return g_window;
}

WinOrvelLog* WinOrvelLog::Existing() { return g_window; }

void WinOrvelLog::SetRowProbe(RowProbe probe) {
  std::lock_guard lock(g_probeMutex);
  g_probe = std::move(probe);
}

QString WinOrvelLog::TimeText(double micros) {
  // Rounds to whole milliseconds: 1234567 microseconds are 1234.567 and become 1235 before the
  // pattern is applied.
  return Numbers::Format(std::round(micros / 1000.0), QStringLiteral("000,000,000")) +
         QStringLiteral("ms");
}

WinOrvelLog::WinOrvelLog() : QWidget(nullptr, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Log"));
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  resize(kDesignWidth, kDesignHeight);
  // Has to come before LayOut, which dereferences ListBox1. The resize above does not get there
  // early, because a hidden widget receives its resize event only when it is shown.
  BuildControls();
  LayOut();
}

WinOrvelLog::~WinOrvelLog() { LogMng::DiscardPending(); }

void WinOrvelLog::BuildControls() {
  const QFont font12 = PixelFont(12);

  ListBox1 = new QTreeWidget(this);
  ListBox1->setColumnCount(3);
  ListBox1->setHeaderLabels({QStringLiteral("時間"), QStringLiteral("送信者"), QStringLiteral("内容")});
  ListBox1->setRootIsDecorated(false);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows stay in order of arrival; AddMsgToView relies on this when it takes the last row for the
  // newest.
  ListBox1->setSortingEnabled(false);
  ListBox1->setUniformRowHeights(true);  // every row one line: keeps long lists cheap
  ListBox1->setFont(font12);

  CheckBox1 = new QCheckBox(MC::RecAllMsg(), this);
  CheckBox1->setFont(font12);
  CheckBox1->setChecked(LogMng::LogMng_ShouldShowLog.load());

  CBCp = new QCheckBox(MC::OutputToClipboard(), this);
  CBCp->setFont(font12);

  PushButton1 = new QPushButton(MC::Clear(), this);
  PushButton1->setFont(font12);
  PushButton1->setAutoDefault(false);

  PushButton2 = new QPushButton(MC::BreakThisLog(), this);
  PushButton2->setAutoDefault(false);

  TEBreak = new QLineEdit(this);
  TEBreak->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));

  Label1 = new QLabel(MC::BreakThisMsg_c(), this);
  Label1->setTextInteractionFlags(Qt::NoTextInteraction);
  Label1->setTextFormat(Qt::PlainText);

  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CBCp->setObjectName(QStringLiteral("CBCp"));
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  TEBreak->setObjectName(QStringLiteral("TEBreak"));
  Label1->setObjectName(QStringLiteral("Label1"));

  setTabOrder(ListBox1, CheckBox1);
  setTabOrder(CheckBox1, CBCp);
  setTabOrder(CBCp, PushButton1);
  setTabOrder(PushButton1, PushButton2);
  setTabOrder(PushButton2, TEBreak);

  // Reacts to clicked, so a setChecked from code would not write the setting. The slot bodies here
  // run through ErrMng::Guarded, since Qt does not support exceptions leaving a slot.
  connect(CheckBox1, &QCheckBox::clicked, this, [](bool checked) {
    ErrMng::Guarded([checked] { LogMng::LogMng_ShouldShowLog.store(checked); });
  });
  connect(PushButton1, &QPushButton::clicked, this, [this] { ErrMng::Guarded([this] { ClearList(); }); });
  connect(PushButton2, &QPushButton::clicked, this,
          [this] { ErrMng::Guarded([this] { TakeBreakMessage(); }); });
  connect(TEBreak, &QLineEdit::textChanged, this,
          [this](const QString& text) { ErrMng::Guarded([this, text] { BreakFieldEdited(text); }); });
}

void WinOrvelLog::LayOut() {
  for (const Placement& p : kPlacements)
    if (auto* w = findChild<QWidget*>(QLatin1String(p.name), Qt::FindDirectChildrenOnly))
      w->setGeometry(Anchored(p.design, p.anchors, size()));
  // From the list's own width: its viewport follows only when the list lays itself out.
  const int listWidth = ListBox1->width() - 2 * ListBox1->frameWidth();
  // An inner width of 511 gives 102, 127 and 282. The last column takes the rest, and rounding
  // down keeps the sum from exceeding the width, which matters because the horizontal scroll bar
  // is off.
  ListBox1->setColumnWidth(0, listWidth * 20 / 100);
  ListBox1->setColumnWidth(1, listWidth * 25 / 100);
  ListBox1->setColumnWidth(2, listWidth - listWidth * 45 / 100);
}

void WinOrvelLog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void WinOrvelLog::AddMsgToView() {
  LogMng::Batch batch = LogMng::TakePending();
  if (batch.empty()) return;

  RowProbe probe;
  {
    // Copied under the lock but called after its release, so a probe that itself calls SetRowProbe
    // does not deadlock.
    std::lock_guard lock(g_probeMutex);
    probe = g_probe;
  }
  const bool copyToClipboard = CBCp->isChecked();

  // Rows are built first and inserted together; the list, its selection and the clipboard end
  // as if they had been added one by one.
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(batch.size()));
  QString clipboardLines;
  size_t handled = 0;
  QString failure;
  bool failed = false;
  try {
    // handled is declared outside the try so that after an exception it still names the entry that
    // failed; after a full pass it equals the batch size.
    for (; handled < batch.size(); ++handled) {
      LogMng::LogEntry& entry = batch[handled];
      if (probe) probe(entry);
      // Must precede the creation of the row, which moves Sender and Msg out of the entry. TimeMS
      // is treated as microseconds, whatever its name.
      if (copyToClipboard)
        clipboardLines += QLatin1Char('\r') + TimeText(entry.TimeMS) + QStringLiteral(" | ") + entry.Sender +
                          QStringLiteral(" | ") + entry.Msg;
      items.append(new LogRowItem(entry.TimeMS, std::move(entry.Sender), std::move(entry.Msg), entry.IsError));
    }
  } catch (const std::exception& e) {
    failed = true;
    failure = Exceptions::Message(e);
  } catch (...) {
    failed = true;  // not a std::exception: no message for the report below
  }

  try {
    if (!items.isEmpty()) {
      // Handed over before inserting: the list owns them even if inserting fails halfway.
      ListBox1->addTopLevelItems(std::exchange(items, {}));
      // Selects the newest row, so PushButton2 acts on the latest message unless the user picks
      // another.
      ListBox1->setCurrentItem(ListBox1->topLevelItem(ListBox1->topLevelItemCount() - 1));
    }
    if (!clipboardLines.isEmpty()) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      // Reads the clipboard back and appends, so text already there is kept, and does so once per
      // batch instead of once per entry.
      clipboard->setText(clipboard->text() + clipboardLines);
    }
  } catch (const std::exception& e) {
    // Rows built before a failure above are still inserted, and the first failure's message is the
    // one reported.
    if (!failed) failure = Exceptions::Message(e);
    failed = true;
  } catch (...) {
    failed = true;  // not a std::exception: no message for the report below
  }

  if (!failed) return;
  ErrMng::Syslog(1004, QStringLiteral("Failed to add log : ") + failure);
  // The row in hand is dropped; the ones after it wait for the next drain.
  if (handled + 1 < batch.size()) {
    // If entry 2 of 5 fails, rows 0 and 1 are in the list, entries 0 to 2 are erased here, and 3
    // and 4 go back. When only the insertion or the clipboard failed, handled equals the size and
    // nothing is returned, so no entry is shown twice.
    batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(handled) + 1);
    LogMng::ReturnPending(std::move(batch));
  }
}

void WinOrvelLog::ClearList() {
  ListBox1->clear();
  // The note goes through LogMng instead of being put into the list directly.
  LogMng::AddToLog(QStringLiteral("Log"), QStringLiteral("Log Cleared"));
}

void WinOrvelLog::TakeBreakMessage() {
  const QList<QTreeWidgetItem*> selected = ListBox1->selectedItems();
  if (selected.isEmpty()) return;
  const QString message = selected.first()->text(2);
  TEBreak->setText(message);
  // setText already triggers BreakFieldEdited, but that ignores a change of letter case alone and
  // does not run when the field's text stays the same. This call passes on the exact message
  // either way.
  LogMng::SetBreakMsg(message);
}

void WinOrvelLog::BreakFieldEdited(const QString& text) {
  // Called for edits by the user and for setText alike. With "Error" as the current break message,
  // a text of "error" counts as unchanged and is not stored.
  if (text.compare(LogMng::BreakMsg(), Qt::CaseInsensitive) != 0) LogMng::SetBreakMsg(text);
}
