#pragma once
// The start-up options window, shown modally when Space is held while the program opens. It
// only records the choice: 0 launch normally, 3 with the debug tools, 1 reset the settings,
// 2 uninstall and quit (the radio buttons' indices, shown top to bottom as 0, 3, 1, 2), and -1
// for the Quit button. Its two buttons are the only ways out: it has no close button, and
// Escape and the window manager's close request do nothing. Main thread.
#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class WinOrvelOpeningOption : public QDialog {
  Q_OBJECT

 public:
  explicit WinOrvelOpeningOption(QWidget* parent = nullptr);

  int64_t GetResult() const { return Result; }

  QLabel* StaticText1() const { return staticText1_; }
  QRadioButton* RBOp(int index) const;  // null outside 0-3
  QPushButton* PushButton1() const { return pushButton1_; }  // OK
  QPushButton* PushButton2() const { return pushButton2_; }  // Quit

  // Escape: nothing.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RBOp_Action(int index);
  void PushButton1_Action();
  void PushButton2_Action();

  int64_t Result = 0;
  QLabel* staticText1_ = nullptr;
  QButtonGroup* rbOp_ = nullptr;
  QPushButton* pushButton1_ = nullptr;
  QPushButton* pushButton2_ = nullptr;
};
