/*
 * Runs a modal list dialog and returns one of the paths given to it. ShowDialogWithApplications
 * copies the paths into AppArr, has SetList rebuild the rows, blocks in exec and then takes the
 * answer from GetResult. Row n of the list stands for AppArr[n]; the row delegate and GetResult
 * both index by that, so rows must not be sorted or filtered on their own. IsOk is cleared before
 * each run and set by the Open button, so a cancelled run gives an empty path.
 */
#include "fileops/WinOpenerSelecter.h"

#include "fileops/DesktopApp.h"
#include "messages/MC.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int kListWidth = 330;
constexpr int kListHeight = 260;
constexpr int kRowHeight = 20;

// Draws a row as the icon (the 32-pixel picture scaled into 16 x 16 at (2, 2)) and the text at
// 22. The icon is read afresh at every paint; the dialog keeps none.
class AppRowDelegate : public QStyledItemDelegate {
 public:
  // Keeps a reference to the vector, not a copy, so rows painted after AppArr is assigned anew
  // take their icons from the new paths.
  AppRowDelegate(const std::vector<std::filesystem::path>& apps, QObject* parent)
      : QStyledItemDelegate(parent), apps_(apps) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    // Text and icon are taken out of the option so that the style paints just the row's background
    // and selection; otherwise both would be drawn a second time below.
    const QString text = background.text;
    background.text.clear();
    background.icon = QIcon();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    const QRect cell = option.rect;
    const int row = index.row();
    // AppArr is replaced before SetList clears the old rows, so a row number may lie beyond the
    // new vector.
    if (row >= 0 && row < static_cast<int>(apps_.size())) {
      const QIcon icon = DesktopApp::Icon(apps_[static_cast<size_t>(row)]);
      if (!icon.isNull())
        painter->drawPixmap(QRect(cell.x() + 2, cell.y() + 2, 16, 16), icon.pixmap(QSize(32, 32)));
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A row 300 pixels wide leaves 278 for the text; a longer name is cut with an ellipsis at its
    // right end.
    const QRect textArea = cell.adjusted(22, 0, 0, 0);
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textArea.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

 private:
  const std::vector<std::filesystem::path>& apps_;
};

}  // namespace

WinOpenerSelecter::WinOpenerSelecter(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
  setWindowTitle(MC::SelectApp());
  resize(kListWidth, kListHeight);
  setMinimumSize(kListWidth, kListHeight);

  StaticText1 = new QLabel(MC::Msg_SelectApp_c(), this);
  StaticText1->setGeometry(20, 14, 291, 20);
  StaticText1->setTextFormat(Qt::PlainText);

  LBApps = new QListWidget(this);
  LBApps->setSelectionMode(QAbstractItemView::SingleSelection);
  LBApps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LBApps->setUniformItemSizes(true);
  // setItemDelegate does not take ownership, so the list is also made the delegate's parent.
  LBApps->setItemDelegate(new AppRowDelegate(AppArr, LBApps));

  PBOpen = new QPushButton(MC::Open(), this);
  PBOpen->setDefault(true);
  PushButton2 = new QPushButton(MC::Cancel(), this);

  connect(LBApps, &QListWidget::itemSelectionChanged, this, [this] { PBOpen->setEnabled(SelectedRow() >= 0); });
  connect(LBApps, &QListWidget::itemDoubleClicked, this, [this] {
    // Goes through the button so that a double click sets IsOk just as Open does.
    if (SelectedRow() >= 0 && PBOpen->isEnabled()) PBOpen->click();
  });
  connect(PBOpen, &QPushButton::clicked, this, [this] {
    // GetResult tests this flag, not the dialog's result code, so accept alone would yield an
    // empty path.
    IsOk = true;
    accept();
  });
  connect(PushButton2, &QPushButton::clicked, this, &QDialog::reject);
  Arrange();
}

void WinOpenerSelecter::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Arrange();
}

void WinOpenerSelecter::Arrange() {
  // The list keeps its margins on all four sides; the buttons keep theirs to the right and
  // bottom edges; the label stays where it is.
  const int w = width();
  const int h = height();
  // At the starting 330 x 260 the list is 291 x 151, leaving 19 pixels at the right and 63 below
  // for the buttons; at 430 wide it grows to 391.
  LBApps->setGeometry(20, 46, w - 20 - (kListWidth - 311), h - 46 - (kListHeight - 197));
  PBOpen->setGeometry(w - (kListWidth - 230), h - (kListHeight - 220), 80, 20);
  PushButton2->setGeometry(w - (kListWidth - 138), h - (kListHeight - 220), 80, 20);
}

WinOpenerSelecter::Path WinOpenerSelecter::ShowDialogWithApplications(const std::vector<Path>& apps, QWidget* parent) {
  AppArr = apps;
  IsOk = false;
  SetList();
  if (parent) {
    // The flags are passed again because setParent without them would turn the dialog into a child
    // embedded in the parent.
    if (parentWidget() != parent) setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
  } else {
    setWindowModality(Qt::ApplicationModal);
  }
  exec();
  return GetResult();
}

void WinOpenerSelecter::SetList() {
  LBApps->clear();
  PBOpen->setEnabled(false);
  for (size_t i = 0; i < AppArr.size(); ++i) {
    QString text = DesktopApp::DisplayName(AppArr[i]);
    // The list comes default first.
    if (i == 0) text += QStringLiteral(" (") + MC::Default() + QLatin1Char(')');
    LBApps->addItem(text);
  }
  // Selecting the row fires itemSelectionChanged, whose handler enables Open again; with no
  // applications the button stays disabled.
  if (LBApps->count() > 0) LBApps->setCurrentRow(0);
}

WinOpenerSelecter::Path WinOpenerSelecter::GetResult() const {
  const int row = SelectedRow();
  if (!IsOk || row < 0 || row >= static_cast<int>(AppArr.size())) return {};
  return AppArr[static_cast<size_t>(row)];
}

// Reads the selection rather than the current row, since a row can stay current after it is
// deselected; -1 means none.
int WinOpenerSelecter::SelectedRow() const {
  const QList<QListWidgetItem*> selected = LBApps->selectedItems();
  return selected.isEmpty() ? -1 : LBApps->row(selected.constFirst());
}
