#include "core/DialogService.h"

#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "core/WinAsk.h"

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

// What the box puts around its texts and its details pane (its margins and the window's frame).
constexpr int kBoxChrome = 80;
// The room left of a label for the box's icon and the space after it.
constexpr int kIconGap = 16;

int ScreenWidth(const QWidget& box) {
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
}

int ScreenRoom(const QWidget& box) { return ScreenWidth(box) - kBoxChrome; }

// The lines of a text (its breaks kept) as the box shows them, each in TextFileIO::ShownPath's form
// within room; widest is the advance of the widest.
QString FitLines(const QString& text, const QFontMetrics& metrics, int room, int& widest) {
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
  QString fitted;
  qsizetype from = 0;
  const auto add = [&](qsizetype to) {
    const QString line = TextFileIO::ShownPath(text.mid(from, to - from), &metrics, room);
    widest = std::max(widest, metrics.horizontalAdvance(line));
    fitted += line;
  };
  for (QRegularExpressionMatchIterator it = kBreak.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch found = it.next();
    add(found.capturedStart());
    fitted += found.captured();
    from = found.capturedEnd();
  }
  add(text.size());
  return fitted;
}

// A text as wide as its longest line needs, as far as the screen allows: a "file: reason" line
// folded over three is hard to read, and a line wider than the screen is shortened in the middle.
// chrome is what the widget puts around its text.
template <typename SetText>
void FitToLines(QWidget& widget, const QString& text, int room, int chrome, SetText setText) {
  const QFontMetrics metrics(widget.font());
  int widest = 0;
  setText(FitLines(text, metrics, room - chrome - metrics.averageCharWidth(), widest));
  widget.setMinimumWidth(std::max(widget.minimumWidth(), widest + chrome + metrics.averageCharWidth()));
}

void FitLabel(QMessageBox& box, const char* name, int room) {
  auto* label = box.findChild<QLabel*>(QLatin1String(name));
  if (!label || label->text().isEmpty()) return;
  const auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  const int iconSide = icon && !icon->pixmap().isNull() ? icon->sizeHint().width() + kIconGap : kIconGap;
  const QMargins margins = label->contentsMargins();
  FitToLines(*label, label->text(), room - iconSide, margins.left() + margins.right() + 2 * label->margin(),
             [label](const QString& fitted) { label->setText(fitted); });
}

void FitDetails(QMessageBox& box, const QStringList& items, int room) {
  auto* pane = box.findChild<QTextEdit*>();
  if (!pane) return;
  const int chrome = 2 * pane->frameWidth() + 2 * static_cast<int>(pane->document()->documentMargin()) +
                     pane->verticalScrollBar()->sizeHint().width();
  // Each item one row whatever its name holds.
  QStringList rows;
  for (const QString& item : items) rows << TextFileIO::ShownPath(item);
  FitToLines(*pane, rows.join(QLatin1Char('\n')), room, chrome,
             [pane](const QString& fitted) { pane->setPlainText(fitted); });
}

// Qt caps a message box well short of a wide screen (1000 pixels), where its texts would then be
// cut off: the box is made as wide as its contents need, within the screen.
class AlertBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    QLayout* grid = layout();
    if (!grid) return;
    grid->activate();
    const int frame = frameGeometry().width() - width();
    const int wanted = std::min(grid->totalMinimumSize().width(), ScreenWidth(*this) - frame);
    if (wanted <= width()) return;
    setFixedSize(wanted, grid->hasHeightForWidth() ? grid->totalHeightForWidth(wanted) : grid->totalMinimumSize().height());
  }
};

}  // namespace

std::unique_ptr<QMessageBox> QtDialogService::MakeAlertBox(const AlertRequest& request) {
  std::unique_ptr<QMessageBox> box = std::make_unique<AlertBox>();
  box->setWindowTitle(request.title);
  // Alerts show file names, paths and log texts: a name such as "<b>x</b>.jpg" must show as it
  // is, never as markup, so both texts are plain whatever Qt would guess.
  box->setTextFormat(Qt::PlainText);
  box->setText(request.message);
  box->setInformativeText(request.explanation);
  for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  FitLabel(*box, "qt_msgbox_label", ScreenRoom(*box));
  FitLabel(*box, "qt_msgbox_informativelabel", ScreenRoom(*box));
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
    box->setDetailedText(request.items.join(QLatin1Char('\n')));
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
    FitDetails(*box, request.items, ScreenRoom(*box));
    // The details button is a second button: Escape would otherwise close nothing.
    if (request.cancelCaption.isEmpty()) box->setEscapeButton(action);
  }
  if (request.deliberate) {
    for (QAbstractButton* button : box->buttons()) {
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
      button->setFocusPolicy(Qt::ClickFocus);
    }
  }
  return box;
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
  if (!request.folder.empty()) dialog.setDirectory(QFile::decodeName(request.folder.native().c_str()));
  if (!request.filters.isEmpty()) dialog.setNameFilters(request.filters);
  if (!request.selectedFilter.isEmpty()) dialog.selectNameFilter(request.selectedFilter);
  if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::FileName, request.prompt);
  dialog.selectFile(request.suggestedName);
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
  return {std::filesystem::path(QFile::encodeName(dialog.selectedFiles().first()).toStdString()),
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
  const QString start = QDir(QFile::decodeName(folder.native().c_str())).filePath(suggestedName);
  const QString chosen = QFileDialog::getSaveFileName(parentWindow, QString(), start);
  if (chosen.isEmpty()) return {};
  return std::filesystem::path(QFile::encodeName(chosen).toStdString());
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
