/*
 * Runs the go-to-folder dialog as a chain that starts at the text field. A text change reaches
 * Refill, which empties the list, asks Answer for paths, adds those that exist and selects the
 * first; the selection change passes through OnSelectionChange, which disables OK, to
 * SelectionChanged, which stores Result and enables OK again. Answer and SelectionChanged are
 * virtual, so a derived form can replace the source and the preview while Form carries its other
 * differences. Result is the shared answer: OK leaves it, Cancel clears it and Browse replaces it
 * before the dialog hides.
 */
#include "search/WinHisSearch.h"

#include "core/DialogService.h"
#include "fileops/OrvelFileView.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "panels/PanelKeys.h"
#include "search/HistorySearch.h"

#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kShortHeight = 96;
constexpr int kTallHeight = 196;
constexpr int kButtonsBottomMargin = 8;
constexpr int kListToButtons = 12;
constexpr int kPathRole = Qt::UserRole;
constexpr QSize kCanvasSize(128, 123);

QString Decoded(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

}  // namespace

// Window form, the one that creates Canvas1. FitButtons has to come before HideList, because
// LayOut places the buttons by their final heights.
WinHisSearch::WinHisSearch(QWidget* parent) : WinHisSearch(parent, Form{QSize(447, kTallHeight), false, false, 0.40}) {
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(MC::Move());
  StaticText1 = new QLabel(MC::FolderName_c(), this);
  StaticText1->setGeometry(20, 15, 68, 20);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(300, 15, kCanvasSize.width(), kCanvasSize.height());
  Canvas1->setFocusPolicy(Qt::NoFocus);
  EditField1->setGeometry(87, 14, 206, 22);
  ListBox1->setGeometry(87, 35, 206, 103);
  PBOK->setGeometry(358, 158, 69, 20);
  PBcan->setGeometry(266, 158, 80, 20);
  PBBr->setGeometry(87, 158, 69, 20);
  setTabOrder(EditField1, ListBox1);
  FitButtons();
  HideList();
}

WinHisSearch::WinHisSearch(QWidget* parent, const Form& form) : QDialog(parent), form_(form) { Build(form); }

WinHisSearch::~WinHisSearch() = default;

void WinHisSearch::Build(const Form& form) {
  setMinimumSize(64, 64);
  resize(form.size);
  QFont font = this->font();
  font.setPointSize(12);
  setFont(font);

  EditField1 = new QLineEdit(this);
  EditField1->installEventFilter(this);
  ListBox1 = new QTreeWidget(this);
  ListBox1->setColumnCount(2);
  ListBox1->setHeaderHidden(true);
  ListBox1->setRootIsDecorated(false);
  ListBox1->setIndentation(0);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PBOK = new QPushButton(MC::Move(), this);
  PBcan = new QPushButton(MC::Cancel(), this);
  PBBr = new QPushButton(MC::Brows(), this);
  PBOK->setDefault(true);
  PBOK->setAutoDefault(true);
  PBcan->setAutoDefault(false);
  PBBr->setAutoDefault(false);

  connect(EditField1, &QLineEdit::textChanged, this, [this] { Refill(); });
  connect(ListBox1, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
  // OK has nothing to store: Result was set when the row was selected.
  connect(PBOK, &QPushButton::clicked, this, [this] { hide(); });
  connect(PBcan, &QPushButton::clicked, this, [this] { reject(); });
  connect(PBBr, &QPushButton::clicked, this, [this] { Browse(); });
}

void WinHisSearch::reject() {
  Result.clear();
  hide();
}

void WinHisSearch::HideList() {
  ListBox1->hide();
  LayOut(false);
}

void WinHisSearch::ShowList() {
  ListBox1->show();
  LayOut(true);
}

// Buttons grow but never shrink. Example for the window form: OK at x 358, 69 wide, with a hint
// width of 90 keeps its right edge and starts at 337. Cancel, 80 wide and ending at 345, would
// then be too close and moves to 337 - 12 - 80 = 245.
void WinHisSearch::FitButtons() {
  for (QPushButton* button : {PBOK, PBcan, PBBr}) {
    const QSize hint = button->sizeHint();
    QRect frame = button->geometry();
    frame.setHeight(std::max(frame.height(), hint.height()));
    // Browse keeps its left edge, the other two their right edge.
    if (button == PBBr)
      frame.setWidth(std::max(frame.width(), hint.width()));
    else
      frame.setLeft(frame.right() + 1 - std::max(frame.width(), hint.width()));
    button->setGeometry(frame);
  }
  if (PBcan->geometry().right() + kListToButtons > PBOK->x())
    PBcan->move(PBOK->x() - kListToButtons - PBcan->width(), PBcan->y());
}

void WinHisSearch::LayOut(bool listShown) {
  // Null in a form without a canvas, whose field keeps its width. Here the field starts at 87: 206
  // wide it ends before the canvas at 300, 340 wide it reaches OK's right edge.
  if (Canvas1) {
    Canvas1->setVisible(listShown);
    EditField1->resize(listShown ? 206 : 340, EditField1->height());
  }
  // Placed from the height asked for, never moved by the height the window has: a window manager
  // that answers a resize late must not shift the buttons twice, onto the list.
  const int height = listShown ? kTallHeight : kShortHeight;
  // A button 20 high goes to y 196 - 8 - 20 = 168 with the list, 68 without it.
  for (QPushButton* button : {PBOK, PBcan, PBBr})
    button->move(button->x(), height - kButtonsBottomMargin - button->height());
  // Needs the buttons in place, as it fills the space down to 12 above OK: 168 - 12 - 35 = 121 for
  // a list at y 35. The lower bound of 0 covers buttons tall enough to leave no room.
  ListBox1->resize(ListBox1->width(), std::max(0, PBOK->y() - kListToButtons - ListBox1->y()));
  resize(width(), height);
}

std::vector<fs::path> WinHisSearch::Answer(const QString& text) { return HistorySearch::Search(text, QStringLiteral("auto")); }

void WinHisSearch::Refill() {
  {
    // Removing the rows is one change to "no row", whatever the list reports on the way.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
  }
  // The blocked list did not report its change, so it is reported here. This turns OK off until a
  // row is selected again.
  OnSelectionChange();
  const std::vector<fs::path> answer = Answer(EditField1->text());
  if (answer.empty()) {
    HideList();
    return;
  }
  for (const fs::path& path : answer) {
    if (!BasicFileInfo::IsFolderItemExist(path)) continue;
    // The name the user knows the folder by: the root's and a volume's have no file name part.
    auto* row = new QTreeWidgetItem(ListBox1, {FileFacts::DisplayName(path), Decoded(path)});
    // The raw bytes are kept beside the shown text because decoding a name that is not valid text
    // cannot be undone.
    row->setData(1, kPathRole, QByteArray::fromStdString(path.native()));
  }
  ShowList();
  const int width = ListBox1->viewport()->width();
  ListBox1->setColumnWidth(0, static_cast<int>(width * form_.nameColumnShare));
  // In single selection mode this also selects the row, which sets Result and enables OK. The
  // count is tested because every path of the answer may have been skipped above.
  if (ListBox1->topLevelItemCount() > 0) ListBox1->setCurrentItem(ListBox1->topLevelItem(0));
}

fs::path WinHisSearch::RowPath(int row) const {
  if (row < 0 || row >= ListBox1->topLevelItemCount()) return {};
  return ListBox1->topLevelItem(row)->data(1, kPathRole).toByteArray().toStdString();
}

int WinHisSearch::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListBox1->selectedItems();
  return selected.isEmpty() ? -1 : ListBox1->indexOfTopLevelItem(selected.first());
}

void WinHisSearch::OnSelectionChange() {
  // Off first, so a SelectionChanged that returns early leaves OK disabled; an override has to
  // enable it itself.
  PBOK->setEnabled(false);
  SelectionChanged(SelectedRow());
}

void WinHisSearch::SelectionChanged(int row) {
  if (row < 0) {
    Canvas1->hide();
    return;
  }
  Canvas1->show();
  const fs::path item = RowPath(row);
  // Asked again, since the folder may have gone after Refill listed it.
  if (!BasicFileInfo::IsFolderItemExist(item)) return;
  // Paths compare exactly: "/x/Foo" and "/x/foo" are two folders.
  if (!Result.empty() && Result == item) {
    // The same folder is first again, as often happens while typing on: OK is enabled without
    // drawing the picture anew.
    PBOK->setEnabled(true);
    return;
  }
  // Stored before the folder object is made, so a null object costs the picture, not the answer.
  Result = item;
  PBOK->setEnabled(true);
  const auto folder = OrvelFolderMng::NewOrvelFolder(item, nullptr);
  if (!folder) return;
  folder->SetSelect(true);
  canvasPicture_ = OrvelFileView::GetDefaultImgView(kCanvasSize.width(), kCanvasSize.height(), folder);
  Canvas1->setPixmap(QPixmap::fromImage(canvasPicture_));
}

bool WinHisSearch::EditField1_KeyDown(const QString& key) {
  const int rows = ListBox1->topLevelItemCount();
  if (rows == 0 || key.isEmpty()) return false;
  const int selected = SelectedRow();
  switch (key.at(0).unicode()) {
    case PanelKeys::kUp:
    case PanelKeys::kDown: {
      const int step = key.at(0).unicode() == PanelKeys::kUp ? -1 : 1;
      // Stops at both ends without wrapping: with 5 rows, Down on row 4 gives min(4, 5) = 4.
      // Without a selection either arrow picks row 0.
      const int target = selected < 0 ? 0 : std::max(0, std::min(rows - 1, selected + step));
      if (target != selected) ListBox1->setCurrentItem(ListBox1->topLevelItem(target));
      // The row has moved in both cases; the form decides whether the field also receives the
      // arrow.
      return form_.arrowsHandled;
    }
    case u'\t': {
      if (!form_.takesTab || selected < 0) return false;
      fs::path path = RowPath(selected);
      QString text = Decoded(path);
      if (FileFacts::IsFolder(path)) text += QLatin1Char('/');
      // Fires textChanged, so Refill replaces the rows before this returns. The path and text are
      // copies taken beforehand, and selected must not be used afterwards.
      EditField1->setText(text);
      EditField1->deselect();
      EditField1->setCursorPosition(static_cast<int>(text.size()));
      return true;
    }
    default: return false;
  }
}

bool WinHisSearch::eventFilter(QObject* watched, QEvent* e) {
  // The filter sees the key before the field does, which lets Tab be caught before it moves the
  // focus.
  if (watched == EditField1 && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    QString text = key->key() == Qt::Key_Tab ? QStringLiteral("\t") : PanelKeys::KeyString(*key);
    // Return, Enter and Escape belong to the dialog's buttons.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape &&
        EditField1_KeyDown(text))
      return true;
  }
  return QDialog::eventFilter(watched, e);
}

void WinHisSearch::Browse() {
  const fs::path chosen = DialogService::Current()->AskFolder(fs::path(), this);
  // No folder chosen: the dialog stays open with Result unchanged.
  if (chosen.empty()) return;
  Result = chosen;
  hide();
}
