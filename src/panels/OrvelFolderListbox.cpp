/*
 * Fills and draws a one-column list of a folder's items. Setting or updating the folder changes
 * only the number of rows; a row's name and icon are fetched when the delegate paints it, through
 * PaintCellBackground and then PaintCellText. Both steps depend on rowHeight_ and the style's
 * colours, which are taken at the first show; until then the height is 0 and GetIcon answers a
 * null image. A changed selection comes out as Change, whether the user or SetListIndex made it.
 */
#include "panels/OrvelFolderListbox.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "osbridge/BasicFileInfo.h"
#include "panels/FolderListRows.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/ListRowsBelow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Hands the list's rows to the list's own two drawing steps.
class FolderListRowDelegate : public QStyledItemDelegate {
 public:
  explicit FolderListRowDelegate(OrvelFolderListbox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Each step gets its own saved state: the pill leaves a pen, a brush and antialiasing set,
    // which would otherwise carry over into the icon and text.
    painter->save();
    list_->PaintCellBackground(*painter, index.row(), option.rect, option.state.testFlag(QStyle::State_Selected));
    painter->restore();
    painter->save();
    list_->PaintCellText(*painter, index.row(), option.rect);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int64_t height = list_->RowHeight();
    // The height is 0 until Event_Open, which lays the items out again once it is known.
    if (height < 1) return QStyledItemDelegate::sizeHint(option, index);
    return QSize(1, int(height));
  }

 private:
  OrvelFolderListbox* list_;
};

}  // namespace

OrvelFolderListbox::OrvelFolderListbox(QWidget* parent) : QListView(parent), rows_(new FolderListRows(this)) {
  // The model must come before the connection below: setModel replaces the selection model, and a
  // connection made earlier would not see the new one.
  setModel(rows_);
  setItemDelegate(new FolderListRowDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (Change) Change();
  });
}

OrvelFolderListbox::~OrvelFolderListbox() = default;

// ---- The contract ----

bool OrvelFolderListbox::AcceptFile(const std::shared_ptr<OrvelFile>& /*file*/) {
  SetFile(nullptr);
  return true;
}

void OrvelFolderListbox::SetFile(const std::shared_ptr<OrvelFile>& file) {
  targetOF_ = file;
  if (FileChanged) FileChanged();
}

void OrvelFolderListbox::SetFolder(const std::shared_ptr<OrvelFolder>& folder) {
  AssignFolder(folder);
  // AssignFolder returns early for the folder already listed, so this call is what refreshes the
  // rows in that case.
  UpdateList();
  if (FolderChanged) FolderChanged();
}

void OrvelFolderListbox::UpdateFolder() {
  if (IsChanged()) UpdateList();
}

void OrvelFolderListbox::AssignFolder(const std::shared_ptr<OrvelFolder>& folder) {
  if (folder == folder_) return;
  folder_ = folder;
  if (folder_) folderTotalSecond_ = folder_->GetLastUpdateTime();
  UpdateList();
}

bool OrvelFolderListbox::IsChanged() const {
  return folder_ && folder_->GetLastUpdateTime() != folderTotalSecond_;
}

void OrvelFolderListbox::UpdateList() {
  LogMng::AddToLog(QStringLiteral("OrvelFolderListBox"), QStringLiteral("Update List"));
  const int64_t count = folder_ ? folder_->Count() : 0;
  rows_->Resize(count);
  // This covers the null folder too, which the next line would otherwise dereference. An empty
  // folder leaves the recorded time untouched.
  if (count == 0) return;
  folderTotalSecond_ = folder_->GetLastUpdateTime();
}

// ---- Rows ----

int64_t OrvelFolderListbox::ListIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// A row outside the list, such as -1 or Count, clears the selection. Change follows from the
// selection model's signal, so choosing the row already selected raises nothing.
void OrvelFolderListbox::SetListIndex(int64_t row) {
  if (row < 0 || row >= rows_->Count()) {
    clearSelection();
    return;
  }
  const QModelIndex index = rows_->index(int(row));
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

QImage OrvelFolderListbox::GetIcon(const std::shared_ptr<OrvelFile>& file) {
  const int side = int(rowHeight_ - 2);
  if (!file || side < 1) return {};
  try {
    if (BasicFileInfo::FInfo_IsImageFile(file->FolderItem())) {
      // The grid's preview, when the item holds one large enough, costs one scaling; anything
      // else is a thumbnail made here, on the main thread.
      if (file->IsPreviewLoaded(side, true)) {
        const QImage held = file->Preview(side, true, false);
        if (!held.isNull()) {
          QImage icon = MPicMng::NewMPicture(side, side, 32, 1, 1, true);
          // Keeps the proportions and centres the result: a 400 x 200 preview in a square of 26
          // becomes 26 x 13, drawn at x 0 and y (26 - 13) / 2 = 6.
          const QSize fitted = held.size().scaled(side, side, Qt::KeepAspectRatio);
          QPainter p(&icon);
          p.setRenderHint(QPainter::SmoothPixmapTransform);
          p.drawImage(QRect(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted), held);
          return icon;
        }
      }
      const QImage thumbnail = file->Preview(side, side, true);
      if (!thumbnail.isNull()) return thumbnail;
    }
    QImage icon = MPicMng::NewMPicture(side, side, 32, 1, 1);
    Graphics g(&icon);
    file->PlotIcon(g, 0, 0, side, 0);
    return icon;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFolderListBox"), e);
    return {};
  }
}

std::shared_ptr<OrvelStyleGraphics> OrvelFolderListbox::StyleGraphics() {
  if (!SG) SG = std::make_shared<OrvelStyleGraphics>(kStylePackage);
  return SG;
}

void OrvelFolderListbox::showEvent(QShowEvent* event) {
  if (!opened_) {
    // Set before the call, so that an Open handler which shows the list again cannot run
    // Event_Open twice.
    opened_ = true;
    Event_Open();
  }
  QListView::showEvent(event);
}

void OrvelFolderListbox::Event_Open() {
  const std::shared_ptr<OrvelStyle> style = StyleGraphics()->Style();
  if (style) {
    fillColor_ = style->PropColor(QStringLiteral("fillColor"));
    textColor_ = style->PropColor(QStringLiteral("textColor"));
    setFont(StyleGraphics()->TextFont(QApplication::font()));
  }
  const int64_t textSize = style ? style->PropInteger(QStringLiteral("textSize")) : 0;
  // A text size of 16 gives rows of 16 + 12 = 28 and icons of 26. Without a positive size from the
  // style the font's height is used, so setFont has to come first.
  rowHeight_ = (textSize > 0 ? textSize : QFontMetrics(font()).height()) + 12;
  // Uniform rows keep the first row's size: ask again for the new height.
  doItemsLayout();
  if (Open) Open();
}

void OrvelFolderListbox::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  QPainter g(viewport());
  ListRowsBelow::Paint(*this, event->rect(), int(rowHeight_), [&](int64_t row, const QRect& rect) {
    g.save();
    PaintCellBackground(g, row, rect, false);
    g.restore();
  });
}

void OrvelFolderListbox::PaintCellBackground(QPainter& g, int64_t row, const QRect& rect, bool selected) {
  g.fillRect(rect, fillColor_);
  if (!selected || row < 0) return;
  // A pill right of the icon; the icon's square keeps the list's colour.
  const double height = rect.height() - 2;
  const QRectF pill(rect.left() + rowHeight_ + 4, rect.top() + 1, rect.width() - (rowHeight_ + 4) - 4, height);
  if (pill.width() <= 0 || height <= 0) return;
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(Qt::NoPen);
  g.setBrush(palette().color(QPalette::Window));
  g.drawRoundedRect(pill, height / 2, height / 2);
}

void OrvelFolderListbox::PaintCellText(QPainter& g, int64_t row, const QRect& rect) {
  if (row < 0 || row >= rows_->Count()) return;
  // Row 0 shows item 1. When the folder has no item at that number, the stored text is emptied and
  // nothing is drawn.
  const std::shared_ptr<OrvelFile> item = folder_ ? folder_->GetContentsAtNum(row + 1) : nullptr;
  if (!item) {
    rows_->SetText(row, QString());
    return;
  }
  QString name;
  try {
    name = item->DisplayName();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFolderListBox"), e);
  }
  rows_->SetText(row, name);
  // Read before the icon is made and stored with it, so a change arriving meanwhile leaves the
  // icon marked with the older number.
  const uint64_t changes = item->Changes();
  if (!rows_->HasIconFor(row, item, changes)) rows_->SetIcon(row, GetIcon(item), item, changes);

  const QImage icon = rows_->Icon(row);
  if (!icon.isNull()) g.drawImage(QPoint(rect.left() + 1, rect.top() + 1), icon);

  const int64_t textX = 2 * rowHeight_ + 1;
  const int64_t textWidth = rect.width() - textX - 1;
  if (textWidth <= 0 || name.isEmpty()) return;
  g.setFont(font());
  g.setPen(textColor_);
  const QFontMetrics metrics(font());
  // Centres the text's full height, not its baseline: with height 28, ascent 12 and descent 4 the
  // baseline lies 18 down, leaving 6 above and 6 below.
  const int baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;
  g.drawText(QPoint(rect.left() + int(textX), baseline), metrics.elidedText(name, Qt::ElideRight, int(textWidth)));
}
