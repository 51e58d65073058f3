/*
 * Every refresh, from the button, the timer or a direct call, runs through Update(), which stores
 * one memory sample in a ring, rebuilds the class table from a fresh snapshot and redraws the
 * graph. The table doubles as the record of the previous refresh: its counts are parsed back out
 * of the cells before it is cleared. Drawing has two halves: DrawGraph() renders into backdrop_,
 * and the event filter copies that picture to the canvas on paint. Moving the mouse over the
 * canvas redraws the stored samples with another column highlighted and takes no new sample.
 */
#include "reports/WinMemChecker.h"

#include "browser/ControlAnchors.h"
#include "core/LiveObjects.h"
#include "core/Numbers.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr int kSamples = 100;
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 48, 16);

// Counts and changes sort as numbers, names as text.
class CountItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // An item outside a tree has no sort column and compares by name. Count cells are parsed first
  // because as text "10000" would sort before "9999".
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 0) return QTreeWidgetItem::operator<(other);
    return Numbers::Val(text(column)) < Numbers::Val(other.text(column));
  }
};

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(rect);
  return label;
}

}  // namespace

// The QPointer turns null when the window deletes itself on closing, which is how Instance() knows
// to build a new one.
QPointer<WinMemChecker>& WinMemChecker::Current() {
  static QPointer<WinMemChecker> current;
  return current;
}

WinMemChecker* WinMemChecker::Instance() {
  QPointer<WinMemChecker>& current = Current();
  if (!current) current = new WinMemChecker();  // deletes itself when closed
  return current;
}

WinMemChecker::WinMemChecker(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint),
      snapshot_(&LiveObjects::Snapshot),
      memory_(&LiveObjects::MemoryInUse) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("メモリ監視"));
  resize(519, 293);
  setMinimumSize(519, 293);
  setMaximumSize(32000, 32000);

  auto* anchors = new ControlAnchors(this);
  using E = ControlAnchors::Edge;

  staticText1_ = MakeLabel(this, QStringLiteral("オブジェクト総数の推移："), QRect(21, 7, 158, 20));

  canvas1_ = new QWidget(this);
  canvas1_->setObjectName(QStringLiteral("Canvas1"));
  canvas1_->setGeometry(23, 26, 200, 200);
  // Without tracking, Qt sends move events only while a button is held, so hovering would not move
  // the highlight.
  canvas1_->setMouseTracking(true);
  // The canvas is a plain QWidget; eventFilter() does its painting and mouse handling.
  canvas1_->installEventFilter(this);
  anchors->Anchor(canvas1_, E::Top | E::Bottom);

  staticText2_ = MakeLabel(this, QStringLiteral("最新の情報："), QRect(235, 7, 124, 20));
  anchors->Anchor(staticText2_, E::Top);

  listBox1_ = new QTreeWidget(this);
  listBox1_->setGeometry(235, 26, 265, 200);
  listBox1_->setColumnCount(3);
  listBox1_->setHeaderLabels({QStringLiteral("クラス名"), QStringLiteral("数"), QStringLiteral("増減")});
  listBox1_->setRootIsDecorated(false);
  listBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  listBox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  listBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont listFont = listBox1_->font();
  listFont.setPixelSize(12);
  listBox1_->setFont(listFont);
  QHeaderView* header = listBox1_->header();
  // FitColumns() alone sets the widths; a stretching last section would override the third one.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionsMovable(false);
  listBox1_->setSortingEnabled(true);
  // No sort column until the user clicks a heading: rows keep the order they were added in.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // The viewport is watched rather than the list because its width also changes when the vertical
  // scroll bar comes or goes.
  listBox1_->viewport()->installEventFilter(this);
  anchors->Anchor(listBox1_, E::Left | E::Top | E::Right | E::Bottom);

  auto* separator1 = new QFrame(this);
  separator1->setFrameShape(QFrame::HLine);
  separator1->setFrameShadow(QFrame::Sunken);
  separator1->setGeometry(0, 238, 520, 4);
  anchors->Anchor(separator1, E::Left | E::Right | E::Bottom);

  checkBox1_ = new QCheckBox(QStringLiteral("自動更新："), this);
  checkBox1_->setGeometry(218, 255, 80, 20);
  editField1_ = new QLineEdit(QStringLiteral("5"), this);
  editField1_->setGeometry(299, 254, 36, 21);
  staticText3_ = MakeLabel(this, QStringLiteral("秒毎"), QRect(342, 255, 43, 20));
  pushButton1_ = new QPushButton(QStringLiteral("今すぐ更新"), this);
  pushButton1_->setGeometry(396, 255, 102, 20);
  for (QWidget* control : {static_cast<QWidget*>(checkBox1_), static_cast<QWidget*>(editField1_),
                           static_cast<QWidget*>(staticText3_), static_cast<QWidget*>(pushButton1_)})
    anchors->Anchor(control, E::Right | E::Bottom);

  timer1_ = new QTimer(this);
  timer1_->setSingleShot(false);
  // 5000 ms agrees with the field's initial "5". The timer stays stopped until the box is ticked.
  timer1_->setInterval(period_);

  connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Action(); });
  connect(pushButton1_, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(checkBox1_, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
  connect(editField1_, &QLineEdit::textChanged, this, [this] { EditField1_TextChange(); });
  FitColumns();
}

WinMemChecker::~WinMemChecker() = default;

void WinMemChecker::SetReaders(SnapshotReader snapshot, MemoryReader memory) {
  snapshot_ = std::move(snapshot);
  memory_ = std::move(memory);
}

void WinMemChecker::Update() {
  backdrop_ = QImage();
  canvas1_->update();

  const uint64_t inUse = memory_();
  // Once 100 samples are stored this overwrites the oldest: with updateCount_ at 102, slot 2 is
  // written. The clamp keeps a huge reading from turning negative in the cast.
  graphValList_[updateCount_ % kSamples] =
      static_cast<int64_t>(std::min<uint64_t>(inUse, std::numeric_limits<int64_t>::max()));
  // From here updateCount_ mod 100 is the oldest slot, which DrawGraph() relies on as its starting
  // point.
  ++updateCount_;

  // The change compares with what the list shows now.
  QHash<QString, int64_t> previous;
  // This has to run before clear(), since the cells are the only store of the earlier counts.
  for (int i = 0, n = listBox1_->topLevelItemCount(); i < n; ++i) {
    const QTreeWidgetItem* item = listBox1_->topLevelItem(i);
    previous.insert(item->text(0), Numbers::ToInt64(Numbers::Val(item->text(1))));
  }
  listBox1_->clear();

  // Names in the order first seen; a name met again adds up.
  std::vector<std::pair<QString, int64_t>> current;
  // Maps a name to its position in current, not to a pointer, because a growing vector may move
  // its elements. The pairs A 2, B 1, A 3 end as A 5, B 1.
  QHash<QString, size_t> indexOf;
  for (const auto& [name, count] : snapshot_()) {
    const auto found = indexOf.constFind(name);
    if (found != indexOf.constEnd()) {
      current[*found].second += count;
    } else {
      indexOf.insert(name, current.size());
      current.emplace_back(name, count);
    }
  }

  QList<QTreeWidgetItem*> rows;
  for (const auto& [name, count] : current) {
    if (name.isEmpty()) continue;
    const auto before = previous.constFind(name);
    // A class that was not in the last list shows its whole count as the change; 12 before and 15
    // now gives 3. A class that has left the snapshot gets no row, so its loss is not shown.
    const int64_t change = before != previous.constEnd() ? count - *before : count;
    auto* item = new CountItem();
    item->setText(0, name);
    item->setText(1, Numbers::Format(static_cast<double>(count), QStringLiteral("0000")));
    // The formatter's "+" marks positive values only; a change of 0 shows "+0000" too.
    const QString changeText = Numbers::Format(static_cast<double>(change), QStringLiteral("+0000"));
    item->setText(2, change == 0 ? QStringLiteral("+") + changeText : changeText);
    rows.append(item);
  }
  // Added unsorted, in the snapshot's order; switching sorting on again sorts by the heading the
  // user clicked, and with none keeps that order.
  listBox1_->setSortingEnabled(false);
  listBox1_->addTopLevelItems(rows);  // the list owns them
  listBox1_->setSortingEnabled(true);

  // Highlights the newest sample, replacing a column the mouse had picked.
  DrawGraph(kSamples - 1);
}

void WinMemChecker::DrawGraph(int64_t highlight) {
  const int w = canvas1_->width();
  const int h = canvas1_->height();
  // A QImage with a zero side is null and cannot be painted on, so each side is at least 1.
  QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);

  // The ring starts as zeros, so largest can be 0; the fixed scale below then avoids a division by
  // zero.
  const int64_t largest = std::max<int64_t>(0, *std::max_element(graphValList_.begin(), graphValList_.end()));
  // Pixels per byte: the largest sample reaches 20 px below the top, leaving room for the text.
  const double scale = largest == 0 ? 5.0 : std::min(5.0, (h - 20) / static_cast<double>(largest));

  QPainter painter(&picture);
  for (int j = 0; j < kSamples; ++j) {
    // Walks from oldest to newest. With updateCount_ at 103, j = 0 reads slot 3, the oldest, and j
    // = 99 reads slot 2, written last.
    const int64_t sample = graphValList_[(updateCount_ + j) % kSamples];
    QColor colour = kGrey;
    if (j == highlight) {
      painter.setPen(kGrey);
      painter.drawText(5, 16, GetByte(static_cast<double>(sample)));
      colour = kRed;
    }
    // With h = 200 and a largest sample of 90,000,000 the scale is 0.000002, so a sample of
    // 45,000,000 is 90 px high and starts at 110. A zero sample gives top == h and draws nothing,
    // which leaves unfilled slots blank.
    const int64_t top = Numbers::ToInt64(h - sample * scale);
    if (top < h) painter.fillRect(QRect(2 * j, static_cast<int>(top), 2, static_cast<int>(h - top)), colour);
  }
  painter.end();

  backdrop_ = picture;
  canvas1_->update();
}

// The unit is the largest one the count reaches, so 1536 becomes 1.5 KB while 1023 stays in bytes.
QString WinMemChecker::GetByte(double bytes) {
  constexpr double kKB = 1024.0;
  constexpr double kMB = kKB * 1024.0;
  constexpr double kGB = kMB * 1024.0;
  const QString mask = QStringLiteral("#.0");
  if (bytes >= kGB) return Numbers::Format(bytes / kGB, mask) + QStringLiteral(" GB");
  if (bytes >= kMB) return Numbers::Format(bytes / kMB, mask) + QStringLiteral(" MB");
  if (bytes >= kKB) return Numbers::Format(bytes / kKB, mask) + QStringLiteral(" KB");
  return QString::number(bytes, 'g', 16) + QStringLiteral(" Byte");
}

void WinMemChecker::Timer1_Action() { Update(); }

void WinMemChecker::PushButton1_Action() { Update(); }

void WinMemChecker::CheckBox1_Action() {
  // Edits made while the timer was stopped were ignored by EditField1_TextChange(), so the field
  // is read before the timer starts.
  SetPeriod(editField1_->text());
  if (checkBox1_->isChecked())
    timer1_->start();
  else
    timer1_->stop();
}

void WinMemChecker::EditField1_TextChange() {
  // With the timer stopped the field is left alone, so it can be empty or half typed.
  if (!timer1_->isActive()) return;
  // Replacing the text comes back here with "1", which sets the same period.
  if (Numbers::Val(editField1_->text()) < 1) editField1_->setText(QStringLiteral("1"));
  SetPeriod(editField1_->text());
}

void WinMemChecker::SetPeriod(const QString& text) {
  // The field holds seconds, so "2.5" gives 2500 ms. period_ keeps the computed value even when
  // the timer falls back to 1000.
  period_ = Numbers::ToInt32(Numbers::Val(text) * 1000);
  // A period below 1 ms would tick the main thread without pause.
  timer1_->setInterval(period_ < 1 ? 1000 : period_);
}

// Columns are 2 px wide, so half of x is the column: x = 120 highlights column 60.
void WinMemChecker::Canvas1_MouseMove(int x, int /*y*/) { DrawGraph(Numbers::ToInt64(x * 0.5)); }

void WinMemChecker::FitColumns() {
  const int width = listBox1_->viewport()->width();
  QHeaderView* header = listBox1_->header();
  const int first = width * 60 / 100;
  const int second = width * 20 / 100;
  header->resizeSection(0, first);
  header->resizeSection(1, second);
  // The last column takes what the integer divisions drop: a width of 263 splits into 157, 52 and
  // 54, leaving nothing to scroll sideways.
  header->resizeSection(2, width - first - second);
}

bool WinMemChecker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas1_) {
    if (event->type() == QEvent::Paint) {
      if (!backdrop_.isNull()) {
        QPainter painter(canvas1_);
        // Drawn at the picture's own size; after the canvas changes height, the next refresh or
        // mouse move fits the graph to it.
        painter.drawImage(0, 0, backdrop_);
      }
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      Canvas1_MouseMove(at.x(), at.y());
      return true;
    }
  } else if (watched == listBox1_->viewport() && event->type() == QEvent::Resize) {
    // The event is passed on afterwards, because the list still has to handle its own resize.
    FitColumns();
  }
  return QWidget::eventFilter(watched, event);
}
