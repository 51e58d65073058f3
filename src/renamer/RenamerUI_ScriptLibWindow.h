#pragma once
// The small modal window that lists the script library's names and deletes the selected one at
// once ("削除"); there is no undo, and "OK" or the close box only close it. It works on the
// shared library itself, so a deletion is what the next save writes. Main thread only.
#include <QDialog>

#include <memory>

class Dictionary;
class QListWidget;
class QPushButton;

class RenamerUI_ScriptLibWindow : public QDialog {
  Q_OBJECT

 public:
  explicit RenamerUI_ScriptLibWindow(QWidget* parent = nullptr);

  // Lists the library's names in its order; a null library closes the window.
  void InitWithLibDict(const std::shared_ptr<Dictionary>& library);

 private:
  void LBScripts_Change();
  void PBDel_Action();

  std::shared_ptr<Dictionary> libDict_;
  QListWidget* LBScripts = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PBDel = nullptr;
};
