#pragma once
// The dialog of Help > send a comment: the user writes a comment that is posted together with
// the application information when Send is pressed; Cancel posts nothing. Fixed size 532 × 335;
// no close or minimise button; Escape does nothing. Main thread only.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class WinCommentReport : public QDialog {
 public:
  explicit WinCommentReport(QWidget* parent = nullptr);

  // Posts the comment when send is true, then closes.
  void CloseWithSelected(bool send);

  // The controls, for tests.
  QPlainTextEdit* EFComment() const { return efComment_; }
  QPushButton* PushButton1() const { return sendButton_; }
  QPushButton* PushButton2() const { return cancelButton_; }

  // The dialog ends only through its two buttons.
  void reject() override {}

  // The icon picture: the application's icon on a light grey square of 64 × 64.
  static QImage IconPicture();

 private:
  QPlainTextEdit* efComment_;
  QPushButton* cancelButton_;
  QPushButton* sendButton_;
};
