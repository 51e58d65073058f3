#pragma once
// The main window of one rename job: every file with its present and new name and an icon of
// its worst diagnostic, a status line for the list or the selected row, the script library's
// pop-up, the editor and library windows, saving the script under a name, the keep-extension
// box, and "実行" / "キャンセル". Modal; made and shown by Renamer::OpenFileListWindow, and it
// holds the job until it closes. The script library it changes is the shared one of
// RenamerMng, changed in place. Main thread only.
#include "renamer/RenamerFileListModel.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class Dictionary;
class Renamer;

class RenamerUI_FileListWindow : public QDialog {
  Q_OBJECT

 public:
  explicit RenamerUI_FileListWindow(QWidget* parent = nullptr);

  // Links the job, applies the library's first script and shows the window modally; returns
  // when it has closed. A null job closes the window unseen.
  void InitWithRenamer(const std::shared_ptr<Renamer>& renamer);

  // Refills the pop-up from the library ("カスタム..." added when missing) and applies the script
  // named select, or row 0 when there is none of that name.
  void LoadScriptLibrary(const QString& select = {});
  // Shows the script and applies it to the job.
  void ChangeScript(const QString& script);
  // Rebuilds the list and the list-wide status from the job's entries.
  void UpdateList();
  // Shows a status; remember makes it the list-wide one that SetDefaultErrMsg brings back.
  void SetErrMsg(int64_t type, const QString& message, bool remember);
  void SetDefaultErrMsg();

  const std::shared_ptr<Renamer>& LinkedRenamer() const { return linked_; }
  // The large icon of the status shown.
  const QImage& ErrStateIcon() const { return errStateIcon_; }


 private:
  void PopScripts_Change(int index);
  void PushButton1_Action();
  void LBFiles_Change();
  void CBShouldSaveExtension_Action();
  void PBSave_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void Event_Close();

  std::shared_ptr<Renamer> linked_;
  std::shared_ptr<Dictionary> libDict_;
  QString crDefaultMsg_;
  int64_t crDefaultErrType_ = 0;
  QImage errStateIcon_;
  bool listBuilt_ = false;
  // The name of the library script last chosen in the pop-up.
  QString shownScript_;

  RenamerFileListModel* model_ = nullptr;
  QComboBox* PopScripts = nullptr;
  QLabel* STScript = nullptr;
  QPushButton* PushButton1 = nullptr;
  QTableView* LBFiles = nullptr;
  QLabel* CanErr = nullptr;
  QLabel* STErr = nullptr;
  QCheckBox* CBShouldSaveExtension = nullptr;
  QPushButton* PBSave = nullptr;
  QPushButton* PushButton3 = nullptr;
  QPushButton* PushButton4 = nullptr;
};
