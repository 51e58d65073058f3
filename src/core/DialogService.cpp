#include "core/DialogService.h"

#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/ScreenInfo.h"
#include "core/TextFileIO.h"
#include "core/WinAsk.h"
#include "messages/MC.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<DialogService> g_installed;

void SetIcon(QMessageBox& box, int64_t iconIndex) {
  switch (iconIndex) {
    case ModMessage::kNoIcon: box.setIcon(QMessageBox::NoIcon); break;
    case ModMessage::kInformationIcon: box.setIcon(QMessageBox::Information); break;
    case ModMessage::kWarningIcon: box.setIcon(QMessageBox::Warning); break;
    case ModMessage::kErrorIcon: box.setIcon(QMessageBox::Critical); break;
    default: {
      const QIcon appIcon = QApplication::windowIcon();
      if (!appIcon.isNull()) box.setIconPixmap(appIcon.pixmap(64, 64));
      break;
    }
  }
}

// A folder as a file dialog shows it; FileNameText::Chosen knows it again by this text.
QString FolderText(const std::filesystem::path& folder) {
  return FileNameText::Shown(FileNameText::Text(folder.native()));
}

}  // namespace

std::shared_ptr<DialogService> DialogService::Current() {
  static const std::shared_ptr<DialogService> real = std::make_shared<QtDialogService>();
  std::lock_guard lock(g_mutex);
  return g_installed ? g_installed : real;
}

void DialogService::Install(std::shared_ptr<DialogService> service) {
  std::lock_guard lock(g_mutex);
  g_installed = std::move(service);
}

namespace {

// The window frame's share of the screen's width, which the box cannot use.
constexpr int kFrameRoom = 16;
// An alert lays out at most this many rows of a list (or lines of a text) and counts the rest
// in one last row: its layout then costs the same however long the list (a hand-over of
// thousands of missing files), and no one reads further in an alert.
constexpr qsizetype kShownRows = 40;

int ScreenWidth(const QWidget& box) {
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
}

// The first kShownRows rows, then how many more there are.
QStringList Bounded(const QStringList& rows) {
  if (rows.size() <= kShownRows) return rows;
  QStringList shown = rows.first(kShownRows);
  shown << MC::FillMsg(MC::Msg_Alert_MoreRows(), QString::number(rows.size() - kShownRows));
  return shown;
}

// The lines of a text (its breaks kept) as the box shows them, each in TextFileIO::ShownPath's form
// within room; widest is the advance of the widest.
QString FitLines(const QString& text, const QFontMetrics& metrics, int room, int& widest) {
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
  QString fitted;
  qsizetype from = 0;
  qsizetype lines = 0;
  const auto add = [&](qsizetype to) {
    const QString line = TextFileIO::ShownPath(text.mid(from, to - from), &metrics, room);
    widest = std::max(widest, metrics.horizontalAdvance(line));
    fitted += line;
  };
  for (QRegularExpressionMatchIterator it = kBreak.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch found = it.next();
    if (++lines > 2 * kShownRows) {
      // The rest of a text of endless lines is not measured: it is not shown.
      return fitted + QChar(char16_t(0x2026));
    }
    add(found.capturedStart());
    fitted += found.captured();
    from = found.capturedEnd();
  }
  add(text.size());
  return fitted;
}

// Marks widget's size as changed up to the box, so that the box's layout measures it afresh.
void Remeasure(QWidget& widget, QWidget& box) {
  for (QWidget* w = &widget; w && w != &box; w = w->parentWidget()) {
    if (w->layout()) w->layout()->invalidate();
    w->updateGeometry();
  }
  if (box.layout()) box.layout()->invalidate();
}

// What the box's layout puts beside widget in its widest row (the margins, the icon and the
// spacing), measured by the layout itself: the widget is made far wider than any other row for
// the measure.
int BesideWidth(QWidget& widget, QWidget& box) {
  constexpr int kProbe = 100000;
  if (!box.layout()) return 0;
  const int kept = widget.minimumWidth();
  widget.setMinimumWidth(kProbe);
  Remeasure(widget, box);
  const int beside = box.layout()->totalMinimumSize().width() - kProbe;
  widget.setMinimumWidth(kept);
  Remeasure(widget, box);
  return beside;
}

// Fits text into widget, as wide as its longest line needs within what a box of boxWidth leaves
// it: a "file: reason" line folded over three is hard to read, and a line wider than the room is
// shortened in the middle. chrome is what the widget puts around its text.
template <typename SetText>
void FitText(QWidget& widget, QWidget& box, const QString& text, int boxWidth, int chrome, SetText setText) {
  const QFontMetrics metrics(widget.font());
  const int room = boxWidth - BesideWidth(widget, box) - chrome - metrics.averageCharWidth();
  int widest = 0;
  setText(FitLines(text, metrics, room, widest));
  widget.setMinimumWidth(widest + chrome + metrics.averageCharWidth());
  Remeasure(widget, box);
}

// Qt caps a message box well short of a wide screen (1000 pixels), where its texts would then be
// cut off: the box is made as wide as its contents need, within the screen; where even the
// screen is too narrow, the texts are shortened to the width the box has.
class AlertBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  // The window its request is about.
  QPointer<QWidget> about;

  // The texts and rows as given; the box keeps them to fit them to its width.
  void SetTexts(const AlertRequest& request) {
    message_ = Cut(request.message);
    explanation_ = Cut(request.explanation);
    rows_.clear();
    // Each item one row whatever its name holds.
    for (const QString& item : Bounded(request.items)) rows_ << TextFileIO::ShownPath(item);
    setText(message_);
    setInformativeText(explanation_);
    if (!rows_.isEmpty()) setDetailedText(rows_.join(QLatin1Char('\n')));
  }

  // Fits every text into a box of boxWidth.
  void FitTo(int boxWidth) {
    FitLabel("qt_msgbox_label", message_, boxWidth);
    FitLabel("qt_msgbox_informativelabel", explanation_, boxWidth);
    auto* pane = findChild<QTextEdit*>();
    if (!pane || rows_.isEmpty()) return;
    const int chrome = 2 * pane->frameWidth() + 2 * static_cast<int>(pane->document()->documentMargin()) +
                       pane->verticalScrollBar()->sizeHint().width();
    FitText(*pane, *this, rows_.join(QLatin1Char('\n')), boxWidth, chrome,
            [pane](const QString& fitted) { pane->setPlainText(fitted); });
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    TakeSize();
  }

  bool event(QEvent* event) override {
    // Qt lays a shown box out again at a layout request (the texts fitted to it post one) by
    // sizing it to its own cap first: the box would change its width twice, and its place with
    // it, on the screen, where a window manager may not follow the last of those requests for a
    // while. The box takes its size in one step instead.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
      const bool done = QDialog::event(event);
      TakeSize();
      return done;
    }
    return QMessageBox::event(event);
  }

  void resizeEvent(QResizeEvent* event) override {
    QMessageBox::resizeEvent(event);
    // Qt sizes a shown box again to its own cap, narrower than the texts were fitted to (which
    // then run past its edge), at its other layouts: a change of style, the details shown or
    // hidden. Each of those ends in a resize: the box takes its size back.
    if (isVisible()) TakeSize();
  }

  void moveEvent(QMoveEvent* event) override {
    QMessageBox::moveEvent(event);
    if (isVisible()) KeepOnScreen();
  }

 private:
  // Makes the shown box as wide as its fitted texts need (Qt's width where that is wider, as for
  // a long title) within the screen, and as high as its contents then need; the texts are fitted
  // again to the box as drawn where they were fitted wider.
  void TakeSize() {
    QLayout* grid = layout();
    if (!grid) return;
    grid->activate();
    // The frame is not known until the window manager has framed the window: the guess until then.
    const QMargins known = ScreenInfo::FrameMargins(*this);
    const int frame = std::max(known.left() + known.right(), kFrameRoom);
    const int room = ScreenWidth(*this) - frame;
    if (grid->totalMinimumSize().width() > room) {
      // The texts were fitted to a guess at the frame: they are fitted again to the box as drawn.
      FitTo(room);
      grid->activate();
    }
    const int wanted = std::min(std::max(grid->totalMinimumSize().width(), width()), room);
    const QSize sized(wanted, grid->hasHeightForWidth() ? grid->totalHeightForWidth(wanted) : grid->totalMinimumSize().height());
    // Laid out now: a layout request the fitting posted has nothing left to do.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    if (sized == size()) return;
    setFixedSize(sized);
    KeepOnScreen();
  }

  // A box placed while narrower, then widened (or framed where the window manager kept its
  // corner), is moved sideways so that all of it, its frame included, is on the screen.
  void KeepOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins known = ScreenInfo::FrameMargins(*this);
    // Until the window is framed, its frame is the guess, half of it on either side.
    const bool framed = known.left() + known.right() > 0;
    const int frameLeft = framed ? known.left() : kFrameRoom / 2;
    const int whole = width() + (framed ? known.left() + known.right() : kFrameRoom);
    const int left = geometry().left() - frameLeft;
    const int fitted = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - whole));
    // A few times at most: a window manager that keeps putting the window back wins.
    if (fitted != left && moves_ < kMostMoves) {
      ++moves_;
      move(fitted, pos().y());
    }
  }

  // A text no alert shows whole, cut to what it could show before it is laid out: rows beyond
  // kShownRows and, of a line, more characters than a screen has pixels.
  QString Cut(const QString& text) const {
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    const qsizetype most = 2 * qsizetype(ScreenWidth(*this)) + 1;
    if (text.size() <= most) return text;
    QStringList lines = text.split(kBreak);
    if (lines.size() > kShownRows) lines = lines.first(kShownRows) << QString(QChar(char16_t(0x2026)));
    for (QString& line : lines)
      if (line.size() > most) line = line.left(most / 2) + QChar(char16_t(0x2026)) + line.right(most / 2);
    return lines.join(QLatin1Char('\n'));
  }

  void FitLabel(const char* name, const QString& text, int boxWidth) {
    auto* label = findChild<QLabel*>(QLatin1String(name));
    if (!label || text.isEmpty()) return;
    const QMargins margins = label->contentsMargins();
    FitText(*label, *this, text, boxWidth, margins.left() + margins.right() + 2 * label->margin(),
            [label](const QString& fitted) { label->setText(fitted); });
  }

  static constexpr int kMostMoves = 3;
  QString message_;
  QString explanation_;
  QStringList rows_;
  int moves_ = 0;
};

}  // namespace

std::unique_ptr<QMessageBox> QtDialogService::MakeAlertBox(const AlertRequest& request) {
  auto box = std::make_unique<AlertBox>();
  box->about = request.about;
  box->setWindowTitle(request.title);
  // Alerts show file names, paths and log texts: a name such as "<b>x</b>.jpg" must show as it
  // is, never as markup, so both texts are plain whatever Qt would guess.
  box->setTextFormat(Qt::PlainText);
  box->SetTexts(request);
  for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  SetIcon(*box, request.iconIndex);

  // A deliberate alert's action is no accept button: the button box makes the first of those the
  // default as it shows.
  QPushButton* action =
      box->addButton(request.actionCaption, request.deliberate ? QMessageBox::ApplyRole : QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if (!request.cancelCaption.isEmpty()) {
    cancel = box->addButton(request.cancelCaption, QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
  }
  if (!request.alternateCaption.isEmpty())
    box->addButton(request.alternateCaption, QMessageBox::DestructiveRole);
  if (!request.deliberate) box->setDefaultButton(request.destructive && cancel ? cancel : action);
  if (!request.items.isEmpty()) {
    // The box's own details pane: plain text of a fixed height that scrolls, shown at once.
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
    // The details button is a second button: Escape would otherwise close nothing.
    if (request.cancelCaption.isEmpty()) box->setEscapeButton(action);
  }
  if (request.deliberate) {
    for (QAbstractButton* button : box->buttons()) {
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
      button->setFocusPolicy(Qt::ClickFocus);
    }
  }
  box->FitTo(ScreenWidth(*box) - kFrameRoom);
  return box;
}

QWidget* QtDialogService::AlertAbout(const QWidget* box) {
  const auto* alert = dynamic_cast<const AlertBox*>(box);
  return alert ? alert->about.data() : nullptr;
}

AlertButton QtDialogService::ShowAlert(const AlertRequest& request) {
  const std::unique_ptr<QMessageBox> box = MakeAlertBox(request);
  box->exec();
  const bool hasCancel = !request.cancelCaption.isEmpty();
  if (QAbstractButton* clicked = box->clickedButton()) {
    switch (box->buttonRole(clicked)) {
      case QMessageBox::RejectRole: return AlertButton::Cancel;
      case QMessageBox::DestructiveRole: return AlertButton::Alternate;
      case QMessageBox::AcceptRole:
      case QMessageBox::ApplyRole: return AlertButton::Action;
      default: break;
    }
  }
  // Closed without a button: the cancel answer when there is one, else the only answer.
  return hasCancel ? AlertButton::Cancel : AlertButton::Action;
}

void DialogService::ShowNotice(const AlertRequest& request) { ShowAlert(request); }

void QtDialogService::ShowNotice(const AlertRequest& request) {
  // Top-level and owned by Qt: the box deletes itself when closed.
  QMessageBox* box = MakeAlertBox(request).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

QString QtDialogService::AskText(const QString& defaultText, const QString& prompt,
                                 const QString& unitLabel, QWidget* parentWindow) {
  // A new window for every request, gone when it returns.
  QPointer<WinAsk> window = new WinAsk(parentWindow);
  window->SetFocus(defaultText, prompt, unitLabel, parentWindow);
  const QString text = window ? window->Text() : QString();
  delete window.data();
  return text;
}

QColor DialogService::AskColor(const QColor&, const QString&, QWidget*) { return QColor(); }

std::filesystem::path DialogService::AskSaveFile(const QString&, const std::filesystem::path&, QWidget*) {
  return {};
}

std::filesystem::path DialogService::AskFolder(const std::filesystem::path&, QWidget*) { return {}; }

std::filesystem::path DialogService::AskOpenFile(const std::filesystem::path&, QWidget*) { return {}; }

bool DialogService::AskPageSetup(QPageLayout&, QWidget*) { return false; }

bool DialogService::AskPrint(QPrinter&, QWidget*) { return false; }

SaveFileAnswer DialogService::AskSaveFileWithTypes(const SaveFileRequest& request) {
  SaveFileAnswer answer;
  answer.file = AskSaveFile(request.suggestedName, request.folder, request.parentWindow);
  if (answer.file.empty()) return answer;
  answer.filter = !request.selectedFilter.isEmpty() ? request.selectedFilter
                  : request.filters.isEmpty()       ? QString()
                                                    : request.filters.first();
  return answer;
}

SaveFileAnswer QtDialogService::AskSaveFileWithTypes(const SaveFileRequest& request) {
  QFileDialog dialog(request.parentWindow, request.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (request.accessory) dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (!request.folder.empty()) dialog.setDirectory(FolderText(request.folder));
  if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters);
  if (!request.selectedFilter.isEmpty()) dialog.selectNameFilter(request.selectedFilter);
  if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::FileName, request.prompt);
  dialog.selectFile(FileNameText::Shown(request.suggestedName));
  const QPointer<QWidget> accessory = request.accessory;
  QWidget* const accessoryParent = accessory ? accessory->parentWidget() : nullptr;
  if (accessory) {
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
      dialog.layout()->addWidget(accessory);
    accessory->show();
  }
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // The dialog deletes its children when it goes: the accessory returns to its owner first.
  if (accessory) {
    if (dialog.layout()) dialog.layout()->removeWidget(accessory);
    accessory->hide();
    accessory->setParent(accessoryParent);
  }
  if (!chosen) return {};
  return {FileNameText::Chosen(dialog.selectedFiles().first(), request.folder, request.suggestedName),
          dialog.selectedNameFilter()};
}

std::filesystem::path QtDialogService::AskFolder(const std::filesystem::path& folder, QWidget* parentWindow) {
  const QString start = folder.empty() ? QString() : QFile::decodeName(folder.native().c_str());
  const QString chosen = QFileDialog::getExistingDirectory(parentWindow, QString(), start);
  if (chosen.isEmpty()) return {};
  return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

std::filesystem::path QtDialogService::AskOpenFile(const std::filesystem::path& folder, QWidget* parentWindow) {
  const QString start = folder.empty() ? QString() : QFile::decodeName(folder.native().c_str());
  const QString chosen = QFileDialog::getOpenFileName(parentWindow, QString(), start);
  if (chosen.isEmpty()) return {};
  return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

std::filesystem::path QtDialogService::AskSaveFile(const QString& suggestedName, const std::filesystem::path& folder,
                                                   QWidget* parentWindow) {
  const QString start = QDir(FolderText(folder)).filePath(FileNameText::Shown(suggestedName));
  const QString chosen = QFileDialog::getSaveFileName(parentWindow, QString(), start);
  return FileNameText::Chosen(chosen, folder, suggestedName);
}

QColor QtDialogService::AskColor(const QColor& initial, const QString& prompt, QWidget* parentWindow) {
  return QColorDialog::getColor(initial, parentWindow, prompt);
}

bool QtDialogService::AskPageSetup(QPageLayout& layout, QWidget* parentWindow) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(layout);
  QPageSetupDialog dialog(&printer, parentWindow);
  if (dialog.exec() != QDialog::Accepted) return false;
  layout = printer.pageLayout();
  return true;
}

bool QtDialogService::AskPrint(QPrinter& printer, QWidget* parentWindow) {
  QPrintDialog dialog(&printer, parentWindow);
  return dialog.exec() == QDialog::Accepted;
}
