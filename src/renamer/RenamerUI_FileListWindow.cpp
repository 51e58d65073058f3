/*
 * Drives one rename job from a modal window: a script chosen in the pop-up is handed to the job,
 * and the table and status line show the outcome for its files. InitWithRenamer links the job and
 * fills the pop-up, whose index change runs through PopScripts_Change and ChangeScript to the
 * job's SetScript, while UpdateList turns the job's entries into rows and a list-wide status.
 * Edited or saved scripts are written to the shared library dictionary first, since the pop-up
 * reads them back from there. The job is held in linked_ until the dialog finishes, so code that
 * uses it tests it for null first.
 */
#include "renamer/RenamerUI_FileListWindow.h"

#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "renamer/Renamer.h"
#include "renamer/RenamerMng.h"
#include "renamer/RenamerText.h"
#include "renamer/RenamerUI_ScriptLibWindow.h"
#include "renamer/TUpdateRenameFileListWindow.h"
#include "tasks/JobFailures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Serves both as a pop-up row and as a library key: scripts edited by hand are stored under it,
// and the library window receives it as the name that cannot be deleted.
const QString kCustom = QStringLiteral("カスタム...");
const QString kCustomDefault = QStringLiteral("[ファイル名]");
// Stored as item data, these tags tell script rows from the command row. The separator carries
// neither, so choosing by tag ignores it.
const QString kScriptTag = QStringLiteral("script");
const QString kEditListTag = QStringLiteral("editlist");

// Column 0 shows nothing but its 16-pixel icon, centred across the cell at its top.
class ErrorIconDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The panel is painted from a copy of the option with its icon removed, so the cell keeps its
    // background and selection look while the icon is placed by hand below. In a cell 48 pixels
    // wide the icon starts (48 - 16) / 2 = 16 pixels from the left edge.
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    if (!icon.isNull())
      painter->drawImage(QPoint(option.rect.x() + (option.rect.width() - 16) / 2, option.rect.y()), icon);
  }
};

}  // namespace

// Builds the widgets at fixed pixel positions, which hold only because the window size is fixed
// too: the table ends at 20 + 503 = 523, leaving the same 20-pixel margin as on the left. Signals
// are connected last, so nothing set up here reaches a handler while linked_ is still null.
RenamerUI_FileListWindow::RenamerUI_FileListWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint) {
  setObjectName(QStringLiteral("RenamerUI_FileListWindow"));
  setWindowTitle(QStringLiteral("ファイル名の一括変更"));
  setFixedSize(543, 462);
  QFont small = QApplication::font();
  small.setPixelSize(12);

  auto* staticText1 = new QLabel(QStringLiteral("スクリプト："), this);
  staticText1->setGeometry(20, 20, 67, 20);

  PopScripts = new QComboBox(this);
  PopScripts->setObjectName(QStringLiteral("PopScripts"));
  PopScripts->setGeometry(82, 18, 237, 20);

  STScript = new QLabel(kCustomDefault, this);
  STScript->setObjectName(QStringLiteral("STScript"));
  STScript->setGeometry(82, 52, 441, 35);
  // Plain text keeps a script that contains something like "<b>" from being rendered as markup.
  STScript->setTextFormat(Qt::PlainText);
  STScript->setWordWrap(true);
  STScript->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  STScript->setFont(small);
  QPalette grey = STScript->palette();
  grey.setColor(QPalette::WindowText, QColor(126, 126, 126));
  STScript->setPalette(grey);

  PushButton1 = new QPushButton(QStringLiteral("編集"), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(351, 20, 80, 20);

  model_ = new RenamerFileListModel(this);
  LBFiles = new QTableView(this);
  LBFiles->setObjectName(QStringLiteral("LBFiles"));
  LBFiles->setGeometry(20, 99, 503, 243);
  LBFiles->setModel(model_);
  LBFiles->setItemDelegate(new ErrorIconDelegate(LBFiles));
  LBFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  LBFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  LBFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LBFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LBFiles->setShowGrid(false);
  LBFiles->setWordWrap(false);
  LBFiles->verticalHeader()->hide();
  // Rows as high as a line of text: the row icon sits at the top of its cell.
  LBFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  LBFiles->verticalHeader()->setDefaultSectionSize(20);
  LBFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The widths below are rounded down, and the stretched last column takes up the remainder. An
  // inner width of 485 gives 48, 218 and 218, which is 484, so one pixel is left over for it.
  LBFiles->horizontalHeader()->setStretchLastSection(true);
  LBFiles->horizontalHeader()->setSectionsClickable(false);
  // 10 %, 45 %, 45 % of the width inside the frame and beside the vertical scroll bar.
  const int inner = LBFiles->width() - 2 * LBFiles->frameWidth() - LBFiles->verticalScrollBar()->sizeHint().width();
  LBFiles->setColumnWidth(0, inner * 10 / 100);
  LBFiles->setColumnWidth(1, inner * 45 / 100);
  LBFiles->setColumnWidth(2, inner * 45 / 100);

  CanErr = new QLabel(this);
  CanErr->setObjectName(QStringLiteral("CanErr"));
  CanErr->setGeometry(20, 354, 32, 32);
  // Whatever size the status icon has, it is scaled to the 32 by 32 label.
  CanErr->setScaledContents(true);

  STErr = new QLabel(QStringLiteral("エラーはありません"), this);
  STErr->setObjectName(QStringLiteral("STErr"));
  STErr->setGeometry(64, 354, 459, 32);
  STErr->setTextFormat(Qt::PlainText);
  STErr->setWordWrap(true);
  STErr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  STErr->setFont(small);

  auto* separator1 = new QFrame(this);
  separator1->setGeometry(0, 398, 543, 7);
  separator1->setFrameShape(QFrame::HLine);
  separator1->setFrameShadow(QFrame::Sunken);

  CBShouldSaveExtension = new QCheckBox(QStringLiteral("拡張子を保護する（実行時に適用）"), this);
  CBShouldSaveExtension->setObjectName(QStringLiteral("CBShouldSaveExtension"));
  CBShouldSaveExtension->setGeometry(20, 417, 281, 20);
  CBShouldSaveExtension->setChecked(true);

  PBSave = new QPushButton(QStringLiteral("保存..."), this);
  PBSave->setObjectName(QStringLiteral("PBSave"));
  PBSave->setGeometry(443, 20, 80, 20);

  PushButton3 = new QPushButton(QStringLiteral("実行"), this);
  PushButton3->setObjectName(QStringLiteral("PushButton3"));
  PushButton3->setGeometry(427, 417, 96, 20);
  PushButton3->setDefault(true);

  PushButton4 = new QPushButton(QStringLiteral("キャンセル"), this);
  PushButton4->setObjectName(QStringLiteral("PushButton4"));
  PushButton4->setGeometry(319, 417, 96, 20);

  // Push buttons in a dialog are auto-default, so one with the focus would take the Enter key.
  // Turning that off here leaves Enter to the default button, "実行".
  for (QPushButton* button : {PushButton1, PBSave, PushButton4}) button->setAutoDefault(false);
  setTabOrder(PopScripts, PushButton1);
  setTabOrder(PushButton1, LBFiles);
  setTabOrder(LBFiles, CBShouldSaveExtension);
  setTabOrder(CBShouldSaveExtension, PBSave);
  setTabOrder(PBSave, PushButton3);
  setTabOrder(PushButton3, PushButton4);

  connect(PopScripts, &QComboBox::currentIndexChanged, this, [this](int index) { PopScripts_Change(index); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(LBFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { LBFiles_Change(); });
  connect(CBShouldSaveExtension, &QCheckBox::clicked, this, [this] { CBShouldSaveExtension_Action(); });
  connect(PBSave, &QPushButton::clicked, this, [this] { PBSave_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  // The finished signal comes with accept, reject and the close box alike, so the job is let go on
  // each of these ways out.
  connect(this, &QDialog::finished, this, [this] { Event_Close(); });
}

void RenamerUI_FileListWindow::InitWithRenamer(const std::shared_ptr<Renamer>& renamer) {
  linked_ = renamer;
  if (!linked_) {
    close();
    return;
  }
  // Choosing the row applies its script, which may already have brought a list update through the
  // job's OnFinish task. The listBuilt_ test below then avoids building the list twice.
  LoadScriptLibrary(RenamerMng::LastScriptName());
  // A job opened again already holds row 0's script and is not recomputed: show it as it is.
  if (!listBuilt_) UpdateList();
  exec();
}

// Ends with exactly one pop-up change from -1 to a real row, so the script is applied even if the
// same row was chosen before the refill. This is what lets the callers use it after a deletion or
// a save.
void RenamerUI_FileListWindow::LoadScriptLibrary(const QString& select) {
  libDict_ = RenamerMng::ScriptLibrary();
  // Besides offering the entry for edited scripts, this guarantees at least one script row, so the
  // fallback to row 0 below always has a script to land on.
  if (!libDict_->HasKey(Variant(kCustom))) libDict_->SetValue(Variant(kCustom), Variant(kCustomDefault));
  {
    // Filled quietly, then one row chosen once: that choice applies its script.
    const QSignalBlocker quiet(PopScripts);
    PopScripts->clear();
    for (int64_t i = 0; i < libDict_->Count(); ++i) PopScripts->addItem(libDict_->Key(i).ToString(), kScriptTag);
    PopScripts->insertSeparator(PopScripts->count());
    PopScripts->addItem(QStringLiteral("リストを編集..."), kEditListTag);
    PopScripts->setCurrentIndex(-1);
  }
  const int row = select.isEmpty() ? -1 : PopScripts->findText(select, Qt::MatchExactly);
  // The tag is checked because a name can match the command row: a search for "リストを編集..." with no
  // script of that name finds that row, and choosing it would open the library window. Row 0 is
  // taken instead.
  PopScripts->setCurrentIndex(row >= 0 && PopScripts->itemData(row).toString() == kScriptTag ? row : 0);
}

void RenamerUI_FileListWindow::PopScripts_Change(int index) {
  // No row is chosen at -1, so there is no tag to read and no script to apply.
  if (index < 0) return;
  const QString tag = PopScripts->itemData(index).toString();
  if (tag == kScriptTag) {
    const Variant name(PopScripts->itemText(index));
    shownScript_ = PopScripts->itemText(index);
    // InitWithRenamer asks for this name when a window opens, so the choice carries over to the
    // next one.
    RenamerMng::SetLastScriptName(shownScript_);
    if (libDict_ && libDict_->HasKey(name)) ChangeScript(libDict_->Value(name).ToString());
  } else if (tag == kEditListTag) {
    {
      // The pop-up goes on naming the script in use while the list is edited.
      const QSignalBlocker quiet(PopScripts);
      PopScripts->setCurrentIndex(std::max(0, PopScripts->findText(shownScript_, Qt::MatchExactly)));
    }
    RenamerUI_ScriptLibWindow library(this);
    library.InitWithLibDict(libDict_, kCustom);
    library.exec();
    // The library may have lost entries while its window was open, so the pop-up is refilled. If
    // the script in use was deleted, its name is no longer found and row 0 is applied.
    LoadScriptLibrary(shownScript_);
  }
}

void RenamerUI_FileListWindow::ChangeScript(const QString& script) {
  if (!linked_) return;
  STScript->setText(script);
  // Once per job; a later window of the same job puts its own in place of a gone one's.
  const auto refresh = std::dynamic_pointer_cast<TUpdateRenameFileListWindow>(linked_->OnFinish);
  // The refresh task is installed before SetScript so that it is in place for the recomputation
  // that call may start. An OnFinish of another kind is left alone; only an empty one or a refresh
  // aimed at a different window is replaced.
  if (!linked_->OnFinish || (refresh && refresh->Target() != this))
    linked_->OnFinish = MakeTask<TUpdateRenameFileListWindow>(this);
  linked_->SetScript(script);
}

void RenamerUI_FileListWindow::UpdateList() {
  if (!linked_) return;
  // Set before the work that may throw, so a failed build counts as done and is reported once, not
  // tried again by InitWithRenamer.
  listBuilt_ = true;
  try {
    model_->Reload(linked_.get());
    const RenamerFileListModel::Status status = RenamerFileListModel::ListStatus(*linked_);
    SetErrMsg(status.type, status.message, true);
  } catch (const std::exception& e) {
    ErrMng::Error(QStringLiteral("RenamerUI_FileListWindow.UpdateList: ") + ErrMng::ExceptionText(e));
  }
}

void RenamerUI_FileListWindow::LBFiles_Change() {
  const QModelIndexList rows = LBFiles->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    SetDefaultErrMsg();
    return;
  }
  if (!linked_) return;
  // The table row is used directly as the entry index, so the model has to list the entries in the
  // job's own order. Sorting the view would show the wrong entry's status.
  const std::shared_ptr<RenamerEntry> entry = linked_->GetEntryAtIndex(rows.first().row());
  if (!entry) {
    SetDefaultErrMsg();
    return;
  }
  const RenamerFileListModel::Status status = RenamerFileListModel::EntryStatus(*entry);
  SetErrMsg(status.type, status.message, false);
}

// Row statuses pass remember as false, which leaves the stored list-wide pair intact for
// SetDefaultErrMsg to restore once no row is selected.
void RenamerUI_FileListWindow::SetErrMsg(int64_t type, const QString& message, bool remember) {
  errStateIcon_ = RenamerFileListModel::StatusIcon(type);
  CanErr->setPixmap(QPixmap::fromImage(errStateIcon_));
  STErr->setText(message);
  if (remember) {
    crDefaultErrType_ = type;
    crDefaultMsg_ = message;
  }
}

void RenamerUI_FileListWindow::SetDefaultErrMsg() { SetErrMsg(crDefaultErrType_, crDefaultMsg_, false); }

void RenamerUI_FileListWindow::PushButton1_Action() {
  if (!linked_) return;
  // The local pointer keeps the job alive through the modal editor, even if linked_ is reset in
  // the meantime.
  const std::shared_ptr<Renamer> job = linked_;
  const QString before = job->Script();
  job->OpenEditorWindow();
  // Scripts compare exactly: an edit of "photo" to "Photo" is an edit.
  const QString after = job->Script();
  // Cancelling the editor puts the old script back and so ends here, whereas a script previewed
  // and then left with the close box counts as an edit.
  if (after == before || !libDict_) return;
  // The library is updated before the row is chosen, because PopScripts_Change reads the script
  // from it. If the custom row is already current, no change signal comes, which is why the label
  // is also set directly.
  libDict_->SetValue(Variant(kCustom), Variant(after));
  STScript->setText(after);
  const int row = PopScripts->findText(kCustom, Qt::MatchExactly);
  if (row >= 0) PopScripts->setCurrentIndex(row);
}

void RenamerUI_FileListWindow::CBShouldSaveExtension_Action() {
  if (!linked_) return;
  // The flag has to be set before the script is put back, since that recomputation is the one
  // meant to use it.
  linked_->ShouldSaveExtension = CBShouldSaveExtension->isChecked();
  // The job recomputes only a changed script: clearing it first forces the recomputation.
  const QString script = linked_->Script();
  linked_->SetScript(QString());
  linked_->SetScript(script);
}

void RenamerUI_FileListWindow::PBSave_Action() {
  if (!linked_ || !libDict_) return;
  const QString name = ModMessage::Msg_GetUserInputValue(PopScripts->currentText() + QStringLiteral("のコピー"),
                                                         QStringLiteral("名前"), QString(), this);
  if (name.isEmpty()) return;
  // What is saved is the job's present script, not the library's text for the current row. An
  // empty name has already returned above, leaving the library untouched.
  libDict_->SetValue(Variant(name), Variant(linked_->Script()));
  // The menu stays on the script just saved, which is the one the list shows.
  LoadScriptLibrary(name);
}

void RenamerUI_FileListWindow::PushButton3_Action() {
  if (!linked_) {
    close();
    return;
  }
  // Closing the window resets linked_ through Event_Close, so this copy is what keeps the job
  // valid for the closing calls at the end.
  const std::shared_ptr<Renamer> job = linked_;
  // The rows the job leaves as they are, each with why (its worst diagnostic), in list order.
  std::vector<TaskOutcome> failures;
  // Blocked rows are collected before Execute runs, so their reasons describe the list as the user
  // saw it and come ahead of the renames that failed.
  for (int64_t i = 0; i < job->Count(); ++i) {
    const std::shared_ptr<RenamerEntry> entry = job->GetEntryAtIndex(i);
    if (!entry || !entry->IsBlocked()) continue;
    failures.push_back(TaskOutcome::Failed(RenamerFileListModel::EntryStatus(*entry).message,
                                           TextFileIO::PathText(entry->Target())));
  }
  std::vector<Renamer::Failure> failed;
  try {
    failed = job->Execute();
  } catch (const std::exception& e) {
    // The window stays open on what the job could not finish.
    ErrMng::Error(QStringLiteral("RenamerUI_FileListWindow.Execute: ") + ErrMng::ExceptionText(e));
    return;
  }
  // The renames that failed name the new name too: a name taken is the usual reason.
  for (const Renamer::Failure& failure : failed)
    failures.push_back(TaskOutcome::Failed(failure.outcome.reason,
                                           failure.outcome.path + QStringLiteral(" → ") +
                                               FileNameText::Shown(failure.entry->GetNewName())));
  // One alert for the run, however many rows: a count, then a scrolling list.
  JobFailures::Tell(MC::Act_RenameFiles(), failures);
  job->CloseEditorWindow();
  job->CloseFileListWindow();
  // The job's own closing call may already have taken the window down, so it is closed here only
  // if still showing.
  if (isVisible()) close();
}

void RenamerUI_FileListWindow::PushButton4_Action() {
  if (linked_) {
    const std::shared_ptr<Renamer> job = linked_;
    job->CloseEditorWindow();
    job->CloseFileListWindow();
  }
  if (isVisible()) close();
}

// Drops this window's share of the job. Handlers that run later find linked_ null and do nothing
// with it.
void RenamerUI_FileListWindow::Event_Close() { linked_.reset(); }
