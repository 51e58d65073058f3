#pragma once
// The dialog in which the user picks the application to open files with. It shows the
// applications it is given, one row each with the application's icon and name, the first row
// marked as the default and selected. It runs no command and does not look at the files.
//
// Open (or a double click on a row) confirms the selected row; Cancel, Escape and the close
// button give nil. Main thread only.
#include <QDialog>
#include <filesystem>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class WinOpenerSelecter : public QDialog {
  Q_OBJECT

 public:
  using Path = std::filesystem::path;

  explicit WinOpenerSelecter(QWidget* parent = nullptr);

  // Shows the applications and waits until the dialog is hidden or closed: window-modal over
  // the parent when one is given, else application-modal. The chosen application, or nil.
  Path ShowDialogWithApplications(const std::vector<Path>& apps, QWidget* parent);
  // Fills LBApps from AppArr and selects the first row.
  void SetList();
  // The application of the selected row once Open confirmed; else nil.
  Path GetResult() const;

  std::vector<Path> AppArr;
  bool IsOk = false;

  QLabel* StaticText1 = nullptr;
  QListWidget* LBApps = nullptr;
  QPushButton* PBOpen = nullptr;
  QPushButton* PushButton2 = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  int SelectedRow() const;
};
