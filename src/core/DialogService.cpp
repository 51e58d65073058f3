#include "core/DialogService.h"

#include "core/ModMessage.h"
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

// What the box puts around its details pane (its margins and the window's frame).
constexpr int kBoxChrome = 80;

// The details pane as wide as its longest line needs, as far as the screen allows: a
// "file: reason" line folded over three is hard to read.
void WidenDetails(QMessageBox& box) {
  auto* pane = box.findChild<QTextEdit*>();
  if (!pane) return;
  const QFontMetrics metrics(pane->font());
  int longest = 0;
  for (const QString& line : pane->toPlainText().split(QLatin1Char('\n')))
    longest = std::max(longest, metrics.horizontalAdvance(line));
  const int needed = longest + 2 * pane->frameWidth() + 2 * static_cast<int>(pane->document()->documentMargin()) +
                     pane->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() - kBoxChrome : needed;
  pane->setMinimumWidth(std::max(pane->minimumWidth(), std::min(needed, room)));
}

}  // namespace

std::unique_ptr<QMessageBox> QtDialogService::MakeAlertBox(const AlertRequest& request) {
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(request.title);
  // Alerts show file names, paths and log texts: a name such as "<b>x</b>.jpg" must show as it
  // is, never as markup, so both texts are plain whatever Qt would guess.
  box->setTextFormat(Qt::PlainText);
  box->setText(request.message);
  box->setInformativeText(request.explanation);
  for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  SetIcon(*box, request.iconIndex);

  QPushButton* action = box->addButton(request.actionCaption, QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if (!request.cancelCaption.isEmpty()) {
    cancel = box->addButton(request.cancelCaption, QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
  }
  if (!request.alternateCaption.isEmpty())
    box->addButton(request.alternateCaption, QMessageBox::DestructiveRole);
  box->setDefaultButton(request.destructive && cancel ? cancel : action);
  if (!request.items.isEmpty()) {
    // The box's own details pane: plain text of a fixed height that scrolls, shown at once.
    box->setDetailedText(request.items.join(QLatin1Char('\n')));
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
    WidenDetails(*box);
    // The details button is a second button: Escape would otherwise close nothing.
    if (request.cancelCaption.isEmpty()) box->setEscapeButton(action);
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
      case QMessageBox::AcceptRole: return AlertButton::Action;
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
