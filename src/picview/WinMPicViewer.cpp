/*
 * Shows one status window that lists the picture records given by MPicMng, with totals and a
 * preview of the selected picture. Instance creates the window on demand; the constructor builds
 * the controls and then fills them through UpdateView, which the timer and the push button run
 * again. Each refresh replaces all the rows and carries the selection across by record pointer.
 * The canvas stores no record of its own: it asks GetFocusRef for one at each paint.
 */
#include "picview/WinMPicViewer.h"

#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/MPictureRef.h"
#include "core/MainThread.h"
#include "core/Numbers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Becomes null by itself when the window is destroyed, so the next Instance call builds a new one
// instead of returning a dangling pointer.
QPointer<WinMPicViewer> g_mpicViewer;

constexpr int kMPicViewerWidth = 704;
constexpr int kMPicViewerHeight = 400;
// The canvas at the window's starting size of 704 by 400. resizeEvent adds the difference from
// that size, so a window of 804 by 500 gives a canvas of 310 by 341.
const QRect kCaViewDesign(474, 139, 210, 241);
// One share per column, adding up to 100; the count must match the seven columns that
// SetColumnWidths loops over.
constexpr int kColumnPercents[] = {15, 15, 20, 20, 10, 10, 10};

// One row of LBRefs; its tag is the record (none for the "Nil" row).
class MPicRefRow : public QTreeWidgetItem {
 public:
  explicit MPicRefRow(std::shared_ptr<MPictureRef> record) : record_(std::move(record)) {}
  const std::shared_ptr<MPictureRef>& Record() const { return record_; }

 private:
  // A shared owner, so a listed record stays valid until its row is deleted, even if the other
  // owners let go of it.
  std::shared_ptr<MPictureRef> record_;
};

// The preview canvas: paints the picture of the record that focus() gives, if it still lives.
class MPicPreviewCanvas : public QWidget {
 public:
  MPicPreviewCanvas(QWidget* parent, std::function<std::shared_ptr<MPictureRef>()> focus)
      : QWidget(parent), focus_(std::move(focus)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.eraseRect(rect());
    const std::shared_ptr<MPictureRef> record = focus_();
    if (!record) return;
    // Held in a local pointer for the whole paint, so the picture cannot be freed while it is
    // being drawn.
    const std::shared_ptr<const QImage> picture = record->Value();
    if (!picture || picture->isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(WinMPicViewer::PreviewRect(size(), picture->size()), *picture);
  }

 private:
  std::function<std::shared_ptr<MPictureRef>()> focus_;
};

QString MPicShortTime(const std::optional<QDateTime>& when) {
  // A missing or invalid time leaves the cell empty.
  if (!when || !when->isValid()) return {};
  return QLocale::system().toString(when->time(), QLocale::ShortFormat);
}

}  // namespace

WinMPicViewer* WinMPicViewer::Instance() {
  if (!MainThread::IsMainThread())
    throw ThreadOperationUnsupportedException(QStringLiteral("The picture memory window belongs to the main thread"));
  if (!g_mpicViewer) {
    g_mpicViewer = new WinMPicViewer();  // deletes itself when closed
    g_mpicViewer->show();
  }
  return g_mpicViewer;
}

WinMPicViewer::WinMPicViewer()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Picture memory status"));
  setMinimumSize(64, 64);
  // The window is not shown yet, so Qt holds the resize event back until show(). By then
  // BuildControls has run and resizeEvent finds its controls.
  resize(kMPicViewerWidth, kMPicViewerHeight);
  BuildControls();
  UpdateView();
}

WinMPicViewer::~WinMPicViewer() = default;

void WinMPicViewer::BuildControls() {
  LBRefs = new QTreeWidget(this);
  LBRefs->setObjectName(QStringLiteral("LBRefs"));
  LBRefs->setGeometry(20, 14, 442, 366);
  LBRefs->setColumnCount(7);
  LBRefs->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("status"), QStringLiteral("init"),
                           QStringLiteral("release"), QStringLiteral("W"), QStringLiteral("H"),
                           QStringLiteral("depth")});
  LBRefs->setRootIsDecorated(false);
  LBRefs->setSelectionMode(QAbstractItemView::SingleSelection);
  // Otherwise the header would stretch the last column and override the width set for it.
  LBRefs->header()->setStretchLastSection(false);

  // Capturing this is sound because the canvas is a child of the window and is destroyed with it.
  CaView = new MPicPreviewCanvas(this, [this] { return GetFocusRef(); });
  CaView->setObjectName(QStringLiteral("CaView"));
  CaView->setGeometry(kCaViewDesign);

  auto label = [this](const char* name, const QString& text, const QRect& place, Qt::Alignment alignment) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);  // never markup, whatever text comes here later
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
  };
  Label1 = label("Label1", QStringLiteral("Count :"), QRect(474, 14, 100, 20), Qt::AlignLeft);
  Label2 = label("Label2", QStringLiteral("Momory :"), QRect(474, 46, 100, 20), Qt::AlignLeft);
  LaCount = label("LaCount", QStringLiteral("0"), QRect(584, 14, 100, 20), Qt::AlignRight);
  LaMem = label("LaMem", QStringLiteral("0"), QRect(584, 46, 100, 20), Qt::AlignRight);

  CBShowReleased = new QCheckBox(QStringLiteral("ShowReleased"), this);
  CBShowReleased->setObjectName(QStringLiteral("CBShowReleased"));
  CBShowReleased->setGeometry(474, 75, 118, 20);
  CBShowReleased1 = new QCheckBox(QStringLiteral("AutoUpdate"), this);
  CBShowReleased1->setObjectName(QStringLiteral("CBShowReleased1"));
  CBShowReleased1->setGeometry(474, 107, 108, 20);
  // Ticked before its signal is connected, so AutoUpdateToggled does not run here; the timer is
  // started directly below to match.
  CBShowReleased1->setChecked(true);
  PushButton1 = new QPushButton(QStringLiteral("UpdateNow"), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(584, 107, 100, 20);

  TUpdate = new QTimer(this);
  TUpdate->setObjectName(QStringLiteral("TUpdate"));
  TUpdate->setInterval(3000);
  TUpdate->setSingleShot(false);
  TUpdate->start();

  connect(TUpdate, &QTimer::timeout, this, &WinMPicViewer::UpdateView);
  connect(PushButton1, &QPushButton::clicked, this, &WinMPicViewer::UpdateView);
  connect(CBShowReleased1, &QCheckBox::toggled, this, &WinMPicViewer::AutoUpdateToggled);
  connect(LBRefs, &QTreeWidget::itemSelectionChanged, CaView, qOverload<>(&QWidget::update));
  SetColumnWidths();
}

void WinMPicViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The canvas follows the window on every side; the list keeps its place and size.
  CaView->setGeometry(kCaViewDesign.adjusted(0, 0, width() - kMPicViewerWidth, height() - kMPicViewerHeight));
  SetColumnWidths();
}

void WinMPicViewer::SetColumnWidths() {
  const int total = LBRefs->width();
  // Integer division rounds down: a list 442 wide gives columns of 66, 88 and 44, together 440, so
  // they do not exceed the list's width.
  for (int column = 0; column < 7; ++column) LBRefs->setColumnWidth(column, total * kColumnPercents[column] / 100);
}

void WinMPicViewer::AutoUpdateToggled(bool on) {
  if (on) {
    // Starting begins a full interval, so the first automatic refresh comes three seconds after
    // the box is ticked, not at once.
    TUpdate->start();
  } else {
    TUpdate->stop();
  }
}

std::shared_ptr<MPictureRef> WinMPicViewer::GetFocusRef() const {
  const QList<QTreeWidgetItem*> selected = LBRefs->selectedItems();
  if (selected.isEmpty()) return nullptr;
  // The cast relies on AddRow being the one place that adds rows, each an MPicRefRow. The "Nil"
  // row yields null, the same answer as no selection.
  return static_cast<MPicRefRow*>(selected.first())->Record();
}

void WinMPicViewer::AddRow(const std::shared_ptr<MPictureRef>& record) {
  auto* row = new MPicRefRow(record);
  if (!record) {
    row->setText(0, QStringLiteral("Nil"));
  } else {
    row->setText(0, QString::number(record->GetId()));
    row->setText(1, record->IsAlive() ? QStringLiteral("Alive") : QStringLiteral("Released"));
    row->setText(2, MPicShortTime(record->ConstructDate));
    row->setText(3, MPicShortTime(record->DestructDate()));
    row->setText(4, QString::number(record->Width));
    row->setText(5, QString::number(record->Height));
    row->setText(6, QString::number(record->Depth));
  }
  LBRefs->addTopLevelItem(row);
}

void WinMPicViewer::UpdateView() {
  MPicMng::Update();
  const std::vector<std::shared_ptr<MPictureRef>> live = MPicMng::GetPictures();
  const std::vector<std::shared_ptr<MPictureRef>> released = MPicMng::GetReleased();
  // Must be taken before clear(), which deletes the rows and the selection with them. The shared
  // pointer also keeps the record alive until it has been compared with the new rows.
  const std::shared_ptr<MPictureRef> focus = GetFocusRef();

  LBRefs->clear();
  auto addAll = [&](const std::vector<std::shared_ptr<MPictureRef>>& records) {
    for (const auto& record : records) {
      AddRow(record);
      // Matched by identity, not by ID or contents. The row just added is the last one, hence the
      // index. If the record is no longer listed, nothing is selected and the preview goes blank.
      if (focus && record == focus) {
        LBRefs->setCurrentItem(LBRefs->topLevelItem(LBRefs->topLevelItemCount() - 1));
      }
    }
  };
  addAll(live);
  int64_t total = 0;
  for (const auto& record : live) {
    // Width times height times depth in bits, divided by eight for bytes: 1024 by 1024 at depth 32
    // adds 4194304, shown further down as 4096 KB.
    total = Numbers::ToInt64(static_cast<double>(total) +
                             static_cast<double>(record->Width * record->Height * record->Depth) * 0.125);
  }
  // Released records come after the live ones and add rows only; the count and the memory total
  // cover the live list alone. The box is read here, so a change to it shows at the next refresh.
  if (CBShowReleased->isChecked()) addAll(released);

  LaCount->setText(QString::number(live.size()));
  LaMem->setText(Numbers::Format(static_cast<double>(total) / 1024.0, QStringLiteral("###,###.0")) +
                 QStringLiteral("KB"));
  // The picture is read only while painting, so a repaint is requested even when the selection
  // stayed the same.
  CaView->update();
}

// Fits the picture into the canvas with its proportions kept, and centres it. For a canvas of 210
// by 241, a picture of 420 by 300 has scales 0.5 and about 0.8; the smaller gives 210 by 150 at
// (0, 45).
QRect WinMPicViewer::PreviewRect(const QSize& canvasSize, const QSize& pictureSize) {
  // Also keeps a zero width or height out of the divisions below.
  if (pictureSize.isEmpty()) return {};
  float scale = std::min(static_cast<float>(canvasSize.width()) / static_cast<float>(pictureSize.width()),
                         static_cast<float>(canvasSize.height()) / static_cast<float>(pictureSize.height()));
  // Small pictures are not enlarged: 100 by 50 keeps its size and sits at (55, 95) in a canvas of
  // 210 by 241.
  scale = std::min(scale, 1.0f);
  const int w = static_cast<int>(static_cast<float>(pictureSize.width()) * scale);
  const int h = static_cast<int>(static_cast<float>(pictureSize.height()) * scale);
  return QRect((canvasSize.width() - w) / 2, (canvasSize.height() - h) / 2, w, h);
}
