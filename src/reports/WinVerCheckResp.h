#pragma once
// The update window: the running and the new version, the maker's message, the download
// address and "don't tell me about this version". It holds its check until it closes; closing
// with the box ticked makes the new version the ignored one. Every text from the reply is
// shown as plain text, and the address opens only when it is a well-formed http or https
// address. Deletes itself when closed. Main thread only.
#include <QWidget>

#include <memory>

class AppVerChecker;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class WinVerCheckResp : public QWidget {
 public:
  WinVerCheckResp();
  ~WinVerCheckResp() override;

  // A new window for the check, filled and shown: userStarted at its normal place, else at the
  // bottom right of the main screen, fading in.
  static WinVerCheckResp* Open(std::shared_ptr<AppVerChecker> checker, bool userStarted);

  void InitWithChecker(std::shared_ptr<AppVerChecker> checker, bool userStarted);
  // Whether text may be opened as the download address.
  static bool IsOpenableAddress(const QString& text);

  QLabel* STCrVer() const { return stCrVer_; }
  QLabel* STNewVer() const { return stNewVer_; }
  QLabel* STUrl() const { return stUrl_; }
  QPlainTextEdit* Msg() const { return msg_; }
  QCheckBox* CBIgnore() const { return cbIgnore_; }
  QPushButton* PBClose() const { return pbClose_; }
  QPushButton* PBOpenUrl() const { return pbOpenUrl_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PBOpenUrl_Action();

  std::shared_ptr<AppVerChecker> checker_;
  QLabel* stCrVer_ = nullptr;
  QLabel* stNewVer_ = nullptr;
  QLabel* stUrl_ = nullptr;
  QPlainTextEdit* msg_ = nullptr;
  QCheckBox* cbIgnore_ = nullptr;
  QPushButton* pbClose_ = nullptr;
  QPushButton* pbOpenUrl_ = nullptr;
};
