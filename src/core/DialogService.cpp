#include "core/DialogService.h"

#include "core/WinAsk.h"

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<DialogService> g_installed;

void SetIcon(QMessageBox& box, int64_t iconIndex) {
  switch (iconIndex) {
    case 0: box.setIcon(QMessageBox::NoIcon); break;
    case 1: box.setIcon(QMessageBox::Information); break;
    case 2: box.setIcon(QMessageBox::Warning); break;
    case 3: box.setIcon(QMessageBox::Critical); break;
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

AlertButton QtDialogService::ShowAlert(const AlertRequest& request) {
  QMessageBox box;
  box.setWindowTitle(request.title);
  box.setText(request.message);
  box.setInformativeText(request.explanation);
  box.setWindowModality(Qt::ApplicationModal);
  SetIcon(box, request.iconIndex);

  QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if (!request.cancelCaption.isEmpty()) {
    cancel = box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
  }
  QPushButton* alternate = nullptr;
  if (!request.alternateCaption.isEmpty())
    alternate = box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
  box.setDefaultButton(action);

  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (cancel && clicked == cancel) return AlertButton::Cancel;
  if (alternate && clicked == alternate) return AlertButton::Alternate;
  if (clicked == action) return AlertButton::Action;
  // Closed without a button: the cancel answer when there is one, else the only answer.
  return cancel ? AlertButton::Cancel : AlertButton::Action;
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

QColor QtDialogService::AskColor(const QColor& initial, const QString& prompt, QWidget* parentWindow) {
  return QColorDialog::getColor(initial, parentWindow, prompt);
}
