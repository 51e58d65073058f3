#pragma once
// The small modal window that lists the script library's names and deletes the selected one
// ("削除") once the user has confirmed it; there is no undo, and "OK" or the close box only close
// it. One name, the file list's own entry, is kept: it cannot be deleted. It works on the shared
// library itself, so a deletion is what the next save writes. Main thread only.
#include <QDialog>
#include <QString>

#include <memory>

class Dictionary;
class QListWidget;
class QPushButton;

class RenamerUI_ScriptLibWindow : public QDialog {
  Q_OBJECT

 public:
  explicit RenamerUI_ScriptLibWindow(QWidget* parent = nullptr);

  // Lists the library's names in its order, kept being the one name that cannot be deleted; a
  // null library closes the window.
  void InitWithLibDict(const std::shared_ptr<Dictionary>& library, const QString& kept = {});

 private:
  void LBScripts_Change();
  void PBDel_Action();

  std::shared_ptr<Dictionary> libDict_;
  QString kept_;
  QListWidget* LBScripts = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PBDel = nullptr;
};
