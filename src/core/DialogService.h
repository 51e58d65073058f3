#pragma once
// Every dialog that asks the user something goes through one injectable service, so that tests
// script the answers. The installed service is used on the main thread only.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>

class QMessageBox;
class QPageLayout;
class QPrinter;
class QWidget;

// One alert: a message, an explanation and up to three buttons. An empty caption hides that
// button; the action button is always there and is the default (unless deliberate).
struct AlertRequest {
  QString title;
  QString message;
  QString explanation;
  QString actionCaption;
  QString cancelCaption;
  QString alternateCaption;
  // One of ModMessage's AlertIcon values; any other value the application's icon.
  int64_t iconIndex = 0;
  // Lines shown below the explanation in a box of their own that scrolls (files and reasons):
  // however many, the alert keeps a size that fits the screen.
  QStringList items;
  // The action deletes, trashes or discards: the cancel button (when there is one) is the
  // default, so that Return keeps things as they are.
  bool destructive = false;
  // The alert may open while the user is typing: no button is the default or takes the keyboard
  // focus, so the next key typed cannot answer it unseen; a click (or Escape) does.
  bool deliberate = false;
  // The window the alert is about: it is kept above that window and centred on it. Null, gone or
  // hidden: the window in front.
  QPointer<QWidget> about;
};

enum class AlertButton { Action, Cancel, Alternate };

// A save dialog with a list of file types. Filters are QFileDialog name filters
// ("image/png (*.png)"); selectedFilter is one of them, or empty for the first.
struct SaveFileRequest {
  // The name's text as FileNameText::Text makes it: a name that is not UTF-8 keeps its bytes,
  // and the answer keeps them where the user left the name as it was.
  QString suggestedName;
  std::filesystem::path folder;
  QWidget* parentWindow = nullptr;
  QString title;
  // Shown as the file-name field's label; empty keeps the dialog's own.
  QString prompt;
  QStringList filters;
  QString selectedFilter;
  // Extra controls shown below the dialog's own (save options), owned by the caller and handed
  // back to its parent when the dialog closes, so the caller reads them after the ask. The
  // base service ignores it.
  QWidget* accessory = nullptr;
  // The dialog asks before it answers a file that is there. A caller that must refuse some
  // names first (and ask about replacing only a name it can write) asks itself.
  bool confirmOverwrite = true;
};

// The chosen file (empty: cancelled) and the filter the user left selected.
struct SaveFileAnswer {
  std::filesystem::path file;
  QString filter;
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Shows the alert application-modal and returns the pressed button.
  virtual AlertButton ShowAlert(const AlertRequest& request) = 0;

  // Shows a message that needs no answer and returns at once, leaving it on screen until the
  // user closes it (its action button only). Not pure: a service that scripts alerts receives
  // notices as alerts, which it answers at once.
  virtual void ShowNotice(const AlertRequest& request);

  // Asks for one line of text (see ModMessage::Msg_GetUserInputValue); "" when cancelled.
  virtual QString AskText(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                          QWidget* parentWindow) = 0;

  // Colour picker. Asks for a colour starting from initial, with prompt as the dialog's title;
  // an invalid colour when the user cancels. Not pure: a service that scripts only alerts and
  // text answers every colour request as cancelled.
  virtual QColor AskColor(const QColor& initial, const QString& prompt, QWidget* parentWindow);

  // Save dialog: asks where to create an item, starting in folder with suggestedName (a name's
  // text, as SaveFileRequest's) filled in.
  // The chosen path (it may exist; the caller decides), or an empty path when the user
  // cancels. Not pure: a service that scripts only alerts answers every save as cancelled.
  virtual std::filesystem::path AskSaveFile(const QString& suggestedName, const std::filesystem::path& folder,
                                            QWidget* parentWindow);

  // Save dialog with file types. Not pure: the base asks AskSaveFile and answers with the
  // selected filter (or the first), so a service that scripts plain saves answers typed ones too.
  virtual SaveFileAnswer AskSaveFileWithTypes(const SaveFileRequest& request);

  // Choose-folder dialog starting in folder (empty: the dialog's own start). The chosen folder,
  // or an empty path when the user cancels. Not pure: the base answers every ask as cancelled.
  virtual std::filesystem::path AskFolder(const std::filesystem::path& folder, QWidget* parentWindow);

  // Open-file dialog starting in folder (empty: the dialog's own start), any type of file. The
  // chosen file, or an empty path when the user cancels. Not pure: the base answers as cancelled.
  virtual std::filesystem::path AskOpenFile(const std::filesystem::path& folder, QWidget* parentWindow);

  // Page setup dialog for layout (paper, orientation, margins). True when confirmed, layout then
  // holds the choice; false leaves it as it was. Not pure: the base answers as cancelled.
  virtual bool AskPageSetup(QPageLayout& layout, QWidget* parentWindow);

  // Print dialog for printer (printer, copies, page range). True when confirmed, printer then
  // set up to print; false when cancelled. Not pure: the base answers as cancelled.
  virtual bool AskPrint(QPrinter& printer, QWidget* parentWindow);

  // The installed service; the real dialogs unless a test installed its own. Shared, so that a
  // service replaced while one of its dialogs is open lives until that dialog has returned.
  static std::shared_ptr<DialogService> Current();
  // Installs a service for the whole program; nullptr restores the real dialogs.
  static void Install(std::shared_ptr<DialogService> service);
};

// The real dialogs: QMessageBox alerts and the WinAsk text input.
class QtDialogService : public DialogService {
 public:
  // The alert box as ShowAlert shows it, unshown; its texts are plain text.
  static std::unique_ptr<QMessageBox> MakeAlertBox(const AlertRequest& request);
  // The window the request of an alert box made by MakeAlertBox is about; null for any other
  // widget, or when it named none or that window is gone.
  static QWidget* AlertAbout(const QWidget* box);
  AlertButton ShowAlert(const AlertRequest& request) override;
  // A window-less, non-modal QMessageBox that deletes itself when closed; its text is plain.
  void ShowNotice(const AlertRequest& request) override;
  QString AskText(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                  QWidget* parentWindow) override;
  // QColorDialog::getColor.
  QColor AskColor(const QColor& initial, const QString& prompt, QWidget* parentWindow) override;
  // QFileDialog::getSaveFileName without a file type.
  std::filesystem::path AskSaveFile(const QString& suggestedName, const std::filesystem::path& folder,
                                    QWidget* parentWindow) override;
  // A QFileDialog in save mode with the request's filters; no default suffix is added. With an
  // accessory the dialog is Qt's own (a native one has no room for it). It confirms overwrites
  // as the request says.
  SaveFileAnswer AskSaveFileWithTypes(const SaveFileRequest& request) override;
  // QFileDialog::getExistingDirectory.
  std::filesystem::path AskFolder(const std::filesystem::path& folder, QWidget* parentWindow) override;
  // QFileDialog::getOpenFileName with no filter.
  std::filesystem::path AskOpenFile(const std::filesystem::path& folder, QWidget* parentWindow) override;
  // QPageSetupDialog on a printer started from layout.
  bool AskPageSetup(QPageLayout& layout, QWidget* parentWindow) override;
  // QPrintDialog.
  bool AskPrint(QPrinter& printer, QWidget* parentWindow) override;
};
