#pragma once
// The dialog shown when an exception reached the top: it offers to send an error report (with
// an optional comment and reply address), shows the report text on request, and asks whether to
// continue or quit. Nothing is sent unless the send box is ticked when the user closes it. Fixed
// size (532 × 362, 100 more with the report shown); no close button; Escape does nothing.
// Main thread only.
#include <QDialog>

class QCheckBox;
class QRect;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class WinAppErrReport : public QDialog {
 public:
  explicit WinAppErrReport(QWidget* parent = nullptr);

  void SetReport(const QString& text);
  bool GetShouldQuit() const { return shouldQuit_; }
  void SetDetailVisible(bool show);
  bool IsDetailVisible() const { return isDetailVisible_; }
  // Posts the report when the box is ticked, records the choice and closes.
  void CloseWithSelected(bool quit);

  // The controls, for tests.
  QCheckBox* CBSendReport() const { return cbSendReport_; }
  QPlainTextEdit* EFComment() const { return efComment_; }
  QLineEdit* TFReply() const { return tfReply_; }
  QToolButton* DTDetail() const { return dtDetail_; }
  QLabel* StaticText3() const { return detailLabel_; }
  QPlainTextEdit* EFReport() const { return efReport_; }
  QPushButton* PushButton1() const { return continueButton_; }
  QPushButton* PushButton2() const { return quitButton_; }

  // The dialog ends only through its two buttons.
  void reject() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceBottomControls();

  QCheckBox* cbSendReport_;
  QPlainTextEdit* efComment_;
  QLineEdit* tfReply_;
  QToolButton* dtDetail_;
  QLabel* detailLabel_;
  QPlainTextEdit* efReport_;
  QPushButton* quitButton_;
  QPushButton* continueButton_;
  bool shouldQuit_ = false;
  bool isDetailVisible_ = false;
};

// The controls the two report dialogs share (sizes in pixels, as the layout): a plain-text label
// and a plain-text area with a vertical scroll bar, placed at place in parent.
QLabel* ReportLabel(QWidget* parent, const QString& text, const QRect& place, int pixelSize, bool wrap = false);
QPlainTextEdit* ReportTextArea(QWidget* parent, const QRect& place);
