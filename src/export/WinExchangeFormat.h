#pragma once
// The modal dialog of a batch format conversion: the pictures with their current types (a list
// that a triangle, or a press on the count above it, hides and shows), the new format, the
// extension of the new names, the exporter's settings and the destination folder drawn as a
// selected file cell. Every change goes to the exchanger at once; the dialog keeps only the
// answer. Execute and Cancel hide it, which ends the showing; the exchanger deletes it.
// An extension that holds "/" (or NUL) is marked and Execute is off while it does. A
// destination that cannot be written is refused, when chosen and again at Execute (it may have
// changed meanwhile), with the folder and the system's reason.
// Main thread only.
#include "osbridge/VolumeFacts.h"
#include "tasks/TaskOutcome.h"

#include <QDialog>
#include <QImage>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

class ImgFormatExchanger;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

class WinExchangeFormat : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 386;
  static constexpr int kOpenHeight = 394;
  static constexpr int kClosedHeight = 234;

  explicit WinExchangeFormat(QWidget* parent = nullptr);
  ~WinExchangeFormat() override;

  // Fills the dialog from exchanger (null: nothing happens but the reference).
  void SetParent(ImgFormatExchanger* exchanger);
  // Runs the dialog modal for parent's window when given, else for the application, until
  // Execute or Cancel; true when Execute ended it.
  bool ShowModalWithin(QWidget* parent);
  bool IsUserSelectOK() const { return userRes_; }

  ImgFormatExchanger* Exchanger() const { return exchanger_; }
  // The destination cell as last drawn; null while none is shown.
  QImage LocationPicture() const { return location_; }

  QToolButton* DTList() const { return dtList_; }
  QLabel* STFileCount() const { return fileCount_; }
  QTreeWidget* LBFiles() const { return files_; }
  QComboBox* PopFormat() const { return format_; }
  QPushButton* PushButton5() const { return settings_; }
  QLineEdit* EFEx() const { return extension_; }
  QWidget* CanLocation() const { return canLocation_; }
  QPushButton* PushButton6() const { return change_; }
  QPushButton* PushButton4() const { return cancel_; }
  QPushButton* PushButton3() const { return execute_; }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class LocationCanvas;

  void FormatChanged();
  void ExtensionChanged(const QString& text);
  void ChooseLocation();
  // Execute: ends the showing unless the destination cannot be written, which is told instead.
  void Execute();
  // The folder refused as the destination, with the system's reason.
  static void TellRefusedFolder(const TaskOutcome& refused);
  void ListToggled(bool open);
  void ShowLocation(const std::filesystem::path& folder);

  ImgFormatExchanger* exchanger_ = nullptr;
  bool userRes_ = false;
  QImage location_;

  QToolButton* dtList_ = nullptr;
  QLabel* fileCount_ = nullptr;
  QTreeWidget* files_ = nullptr;
  QComboBox* format_ = nullptr;
  QPushButton* settings_ = nullptr;
  QLineEdit* extension_ = nullptr;
  QWidget* canLocation_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* execute_ = nullptr;
  // Hears that formats read on a volume that may not answer have come.
  std::unique_ptr<VolumeFacts::Listener> answers_;
  // The controls below the list with their places while it is shown.
  std::vector<std::pair<QWidget*, QPoint>> lower_;
};
