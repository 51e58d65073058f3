#pragma once
// The rename sheet: a window-modal dialog on a viewer window with the item's cell picture, a
// head line, the full name with its body selected, OK and Cancel. OK refuses a name no item may
// have, then warns when the new name adds, drops or changes the extension, then renames through
// FileAction::SetFileNameWithUI;
// a cancelled warning or a refused or failed name keeps the sheet open with the typed text.
//
// Nobody keeps it: its parent window owns it, and it deletes itself when it closes. Tells no
// viewer or folder about the rename. Main thread.
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>
#include <memory>

class OrvelFile;
class QLabel;
class QLineEdit;
class QPushButton;

class WinFileNameEdit : public QDialog {
 public:
  explicit WinFileNameEdit(QWidget* parent);

  // Shows the sheet on parent for item and fills it without waiting for it to end; head, when
  // not empty, replaces the "new name of" head line. A nil parent or item, or a missing item,
  // closes the sheet instead.
  void SetFile(QWidget* parent, const std::shared_ptr<OrvelFile>& item, const QString& head);
  // True when the rename must not go ahead now: with ask, the user did not choose to change the
  // extension in its warning; without, a warning would be due (nothing is shown).
  bool CheckExtension(bool ask);

  // The item being renamed; nil once the sheet has closed.
  const std::shared_ptr<OrvelFile>& OF() const { return of_; }
  const QImage& PreviewImg() const { return previewImg_; }

  // Every close goes through here and drops the item first.
  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Takes the keyboard for the name field: a plain window manager leaves a new window without it.
  void showEvent(QShowEvent* event) override;

 private:
  void PBOK_Action();
  void PushButton2_Action();
  // Follows an edit the user made in the name field (see nameText_).
  void NameEdited(const QString& shown);
  // The name the field holds, as text with the item's kept bytes (FileNameText::Text).
  QString NameText() const;

  std::shared_ptr<OrvelFile> of_;
  // The field shows each byte of the name that is not text as U+FFFD, all alike: the name as
  // text, kept bytes included, is followed edit by edit so that each byte stays with its own
  // mark; an undo or redo back to a text seen before takes that text's bytes again.
  QString nameText_;
  QHash<QString, QString> seen_;
  QImage previewImg_;
  QLabel* Canvas1;
  QLabel* STHead;
  QLineEdit* EFName;
  QPushButton* PBOK;
  QPushButton* PushButton2;
};
