#pragma once
// The modal editor of a rename job's script: the script area with a live syntax check under it,
// three keyword palettes (sources, selectors, actions) whose rows show their help text when
// selected, insert their keyword on a double click and can be dragged into the script, and
// "プレビュー" (the job takes the script, the editor stays), "OK" (the job takes it, the
// editor closes) and "キャンセル" (the job gets back the script it had at opening). The close
// box keeps whatever the job holds. Made and shown by Renamer::OpenEditorWindow; it holds the
// job until it closes. Main thread only.
#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class Renamer;

class RenamerUI_Editor : public QDialog {
  Q_OBJECT

 public:
  // One palette row: the keyword shown, inserted and dragged, and its help text, in which "\r"
  // is a line break.
  struct PaletteRow {
    QString keyword;
    QString help;
  };
  // What the live check shows: no icon and no message for an empty script.
  struct Check {
    QImage icon;
    QString message;
  };

  explicit RenamerUI_Editor(QWidget* parent = nullptr);

  // Links the job, shows its script and the window modally; returns when it has closed. A null
  // job closes the window unseen.
  void InitWithRenamer(const std::shared_ptr<Renamer>& renamer);
  // The help area's text, each "\r" a line break.
  void SetDescription(const QString& text);

  // The rows of palette 0 (sources), 1 (selectors) or 2 (actions); none for another number.
  static const std::vector<PaletteRow>& PaletteRows(int palette);
  // Compiles the script on its own and says what is wrong with it, if anything.
  static Check LiveCheck(const QString& script);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void EFScript_TextChange();
  void Palette_Change(QListWidget* palette);
  void Palette_DoubleClick(QListWidget* palette);
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void Event_Close();

  std::shared_ptr<Renamer> linked_;
  QString orgScript_;

  QPlainTextEdit* EFScript = nullptr;
  QListWidget* ListBox1 = nullptr;
  QListWidget* ListBox2 = nullptr;
  QListWidget* ListBox3 = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PushButton2 = nullptr;
  QPushButton* PushButton3 = nullptr;
  QPlainTextEdit* EFDesc = nullptr;
  QLabel* CanErrIcon = nullptr;
  QLabel* STErrMsg = nullptr;
};
