#include "search/WinSearchResultList.h"

#include "core/Clock.h"
#include "core/LogMng.h"
#include "core/Math.h"
#include "core/MivoCallback.h"
#include "core/StringUtil.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "search/CrDirSearchProvider.h"
#include "search/HisSearchProvider.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kLabelIndent = 10;
constexpr int kLabelColumnWidth = 90;
constexpr int kMinRows = 3;
constexpr int kMaxRows = 20;

// Rows keep their index into rows_ here; the empty-result row keeps none.
constexpr int kRowRole = Qt::UserRole;

}  // namespace

// Paints a cell as the list would, with the group label small and grey, and the item's picture in
// front of its name. Pictures come only from what the item already holds: painting reads no file.
class WinSearchResultList::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(WinSearchResultList* owner) : QStyledItemDelegate(owner->list_), owner_(owner) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QVariant rowIndex = index.siblingAtColumn(0).data(kRowRole);
    const bool isItemRow = rowIndex.isValid();
    int indent = 0;
    if (index.column() == 0) {
      QFont font = painter->font();
      font.setPixelSize(11);
      painter->setFont(font);
      painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(128, 128, 128));
      if (isItemRow) indent = kLabelIndent;
    } else {
      painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      if (isItemRow) {
        const int s = std::max(8, kRowHeight - 2);
        indent = kRowHeight + 8;
        const QRect picture(cell.left() + 1, cell.top() + 1, s, s);
        const auto& item = owner_->rows_[rowIndex.toInt()].item;
        if (item) painter->drawImage(picture, Picture(*item, s));
      }
    }
    painter->drawText(cell.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - indent));
    painter->restore();
  }

 private:
  // The held preview of an existing file, else the item's icon.
  static QImage Picture(OrvelFile& item, int s) {
    if (item.Exists() && !FileFacts::IsFolder(item.FolderItem())) {
      const QImage preview = item.HeldPreview(s, true);
      if (!preview.isNull()) return preview.scaled(s, s, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return item.Icon(s, true);
  }

  WinSearchResultList* owner_;
};

WinSearchResultList::WinSearchResultList(QWidget* parent) : BorderlessFloatWindow(parent) {
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  // No 64 px minimum: a list of up to three rows is 54 px high.
  resize(kWidth, 197);

  list_ = new QTreeWidget(this);
  list_->setGeometry(0, 0, kWidth, 197);
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setIndentation(0);
  list_->setUniformRowHeights(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->header()->setStretchLastSection(true);
  list_->setColumnWidth(0, kLabelColumnWidth);
  list_->setItemDelegate(new Delegate(this));
  list_->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
    if (syncing_) return;
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    if (row != selected_) {
      selected_ = row;
      SelectionChanged();
    }
  });
  connect(list_, &QTreeWidget::itemClicked, this, [this] { DecideAndClose(); });

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { CheckTimeout(); });
  timer_->start();
}

WinSearchResultList::~WinSearchResultList() = default;

void WinSearchResultList::InitDefaultProvider(const std::shared_ptr<OrvelFolder>& folder) {
  if (IsClosed()) return;
  HistoryProvider = std::make_unique<HisSearchProvider>();
  CrDirProvider = std::make_unique<CrDirSearchProvider>(folder);
  HistoryProvider->SetMaxResult(10);
  CrDirProvider->SetMaxResult(20);
}

void WinSearchResultList::DoSearch(const QString& query) {
  if (IsClosed()) return;
  if (HistoryProvider) {
    HistoryProvider->SetQuery(query);
    OFHis = HistoryProvider->DoSearch();
  }
  if (CrDirProvider) {
    CrDirProvider->SetQuery(query);
    OFCrDir = CrDirProvider->DoSearch();
  }
  UpdateList();
}

void WinSearchResultList::UpdateList() {
  if (IsClosed()) return;
  const int before = selected_;
  syncing_ = true;
  list_->clear();
  rows_.clear();
  selected_ = -1;
  QString lastType;
  for (int64_t i = 0; i < TotalCount(); ++i) {
    auto item = OFAtIndex(i);
    const QString type = TypeAtIndex(i);
    // A skipped item leaves the group's label to its next shown item.
    if (type.isEmpty() || !item || !item->Exists()) continue;
    QString label;
    if (type != lastType) {
      label = TypeName(type);
      lastType = type;
    }
    auto* row = new QTreeWidgetItem(list_, {label, item->DisplayName()});
    row->setData(0, kRowRole, static_cast<int>(rows_.size()));
    rows_.push_back({std::move(item), type});
  }
  const int count = static_cast<int>(rows_.size());
  resize(kWidth, static_cast<int>(Math::BetweenInt(count, kMinRows, kMaxRows)) * kRowHeight);
  list_->setGeometry(rect());
  if (count == 0) {
    // After the height and the selection: the empty-result row is never selected at first.
    new QTreeWidgetItem(list_, {MC::SearchResult(), QStringLiteral("(") + MC::None() + QStringLiteral(")")});
    rows_.push_back({});
  }
  syncing_ = false;
  // Every refill is a change of the selected row (row 0 now holds another item), unless there
  // was and is none.
  if (count > 0)
    SelectRow(0);
  else if (before != -1)
    SelectionChanged();
  ProlongTimeout();
}

void WinSearchResultList::ShowAt(int x, int y, QWidget* field) {
  if (IsClosed()) return;
  parentInputRef_ = field;
  // Under the field, on its screen: near the screen's right edge the list moves left.
  const int top = field ? field->mapToGlobal(QPoint(0, 0)).y() : y;
  PlaceUnder(QRect(QPoint(x, top), QPoint(x, y - 1)));
  Show();
  timeoutMS_ = static_cast<double>(Clock::Microseconds() + kTimeoutMicros);
}

void WinSearchResultList::SelUp() {
  if (IsClosed() || selected_ - 1 < 0) return;
  SelectRow(selected_ - 1);
}

void WinSearchResultList::SelDown() {
  if (IsClosed() || selected_ + 1 > list_->topLevelItemCount() - 1) return;
  SelectRow(selected_ + 1);
}

void WinSearchResultList::DecideAndClose() { End(OnSelect); }

void WinSearchResultList::CancelAndClose() { End(OnCancel); }

void WinSearchResultList::End(const std::shared_ptr<MivoCallback>& callback) {
  if (IsClosed()) return;
  ending_ = true;
  timer_->stop();
  // Gone from the screen as the choice is made: what the choice opens (a viewer, a notice about
  // its picture) comes up without the list over it. The selection stays readable.
  hide();
  // The callback may wait in a modal notice, whose loop may close this window meanwhile (a quit
  // closes every window): it is not deleted under the callback, which runs from its own handlers.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const QPointer<WinSearchResultList> self(this);
  if (callback) callback->Execute(false);
  if (!self) return;
  setAttribute(Qt::WA_DeleteOnClose, true);
  close();
}

std::shared_ptr<OrvelFile> WinSearchResultList::GetSelected() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[selected_].item;
}

QString WinSearchResultList::GetSelectedType() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size()) || !rows_[selected_].item) return {};
  return rows_[selected_].type;
}

void WinSearchResultList::CheckTimeout() {
  if (IsClosed()) return;
  if (timeoutMS_ > 0 && static_cast<double>(Clock::Microseconds()) > timeoutMS_) CancelAndClose();
}

bool WinSearchResultList::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !IsClosed()) {
    if (!isFirstActivated_) {
      // The window system gave us the activation: hand it back so the field keeps typing.
      if (parentInputRef_ && parentInputRef_->window()) {
        parentInputRef_->window()->raise();
        parentInputRef_->window()->activateWindow();
      }
      isFirstActivated_ = true;
    } else if (GetSelected()) {
      // The user clicked into the popup.
      DecideAndClose();
    }
  }
  return BorderlessFloatWindow::event(e);
}

void WinSearchResultList::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return && !IsClosed()) DecideAndClose();
  BorderlessFloatWindow::keyPressEvent(e);
}

void WinSearchResultList::closeEvent(QCloseEvent* e) {
  if (!closed_) {
    closed_ = true;
    timer_->stop();
    LogMng::AddToLog(QStringLiteral("WinSearchResultList.Close"), QStringLiteral("Search Closed"));
  }
  BorderlessFloatWindow::closeEvent(e);
}

bool WinSearchResultList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_->viewport() && e->type() == QEvent::MouseMove && !IsClosed()) {
    // Hovering selects; below the last row nothing is selected.
    const QModelIndex at = list_->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
    SelectRow(at.isValid() ? at.row() : -1);
  }
  return BorderlessFloatWindow::eventFilter(watched, e);
}

int64_t WinSearchResultList::TotalCount() const {
  return static_cast<int64_t>(OFCrDir.size() + OFHis.size() + OFSpotLight.size());
}

std::shared_ptr<OrvelFile> WinSearchResultList::OFAtIndex(int64_t i) const {
  if (i < 0) return nullptr;
  for (const auto* group : {&OFCrDir, &OFHis, &OFSpotLight}) {
    if (i < static_cast<int64_t>(group->size())) return (*group)[i];
    i -= static_cast<int64_t>(group->size());
  }
  return nullptr;
}

QString WinSearchResultList::TypeAtIndex(int64_t i) const {
  if (i < 0) return {};
  const std::pair<const SearchProvider::Results*, const char*> groups[] = {
      {&OFCrDir, "crdir"}, {&OFHis, "history"}, {&OFSpotLight, "spotlight"}};
  for (const auto& [group, type] : groups) {
    if (i < static_cast<int64_t>(group->size())) return QString::fromLatin1(type);
    i -= static_cast<int64_t>(group->size());
  }
  return {};
}

QString WinSearchResultList::TypeName(const QString& type) {
  if (StringUtil::Equals(type, QStringLiteral("crdir"))) return MC::ThisFolder();
  if (StringUtil::Equals(type, QStringLiteral("history"))) return MC::History();
  if (StringUtil::Equals(type, QStringLiteral("spotlight"))) return MC::ThisMac();
  return {};
}

void WinSearchResultList::ProlongTimeout() {
  if (timeoutMS_ > 0) timeoutMS_ = static_cast<double>(Clock::Microseconds() + kTimeoutMicros);
}

void WinSearchResultList::SelectRow(int row) {
  if (row < -1 || row >= list_->topLevelItemCount()) return;
  syncing_ = true;
  if (row < 0) {
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
  } else {
    list_->setCurrentItem(list_->topLevelItem(row));
    list_->scrollToItem(list_->topLevelItem(row));
  }
  syncing_ = false;
  if (row != selected_) {
    selected_ = row;
    SelectionChanged();
  }
}

void WinSearchResultList::SelectionChanged() {
  if (OnFocus) OnFocus->Execute(false);
  ProlongTimeout();
}
