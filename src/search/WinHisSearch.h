#pragma once
// The go-to-folder dialog in its window form: an application-modal dialog whose field searches
// the folder history by name (or path) as the user types. Matches fill a list under the field,
// oldest history entry first, the first selected; the selected existing folder becomes Result
// and is drawn in a canvas as a file-panel cell. OK answers Result, Cancel (also Escape and the
// window manager's close) answers none, Browse answers a folder chosen in the system dialog.
// The dialog hides itself on every answer; the caller reads Result and deletes it.
//
// WinHisSearchSheet is the form shown on a folder window; it shares the list, keys and buttons.
//
// Rows show the folder's display name and its path (decoded for display); each row keeps the
// path's raw bytes, which are what Result and Tab completion use. Main thread only.
#include <QDialog>
#include <QImage>
#include <QString>

#include <filesystem>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class WinHisSearch : public QDialog {
 public:
  explicit WinHisSearch(QWidget* parent = nullptr);
  ~WinHisSearch() override;

  // The answer: the last selected existing folder, a browsed one, or empty (none).
  std::filesystem::path Result;

  void HideList();
  void ShowList();
  // The field's keys as PanelKeys strings; true when handled (the field does not see it).
  bool EditField1_KeyDown(const QString& key);

  QLineEdit* EditField1 = nullptr;
  QTreeWidget* ListBox1 = nullptr;
  QPushButton* PBOK = nullptr;
  QPushButton* PBcan = nullptr;
  QPushButton* PBBr = nullptr;
  // Window form only.
  QLabel* StaticText1 = nullptr;
  QLabel* Canvas1 = nullptr;
  // What the canvas shows (window form); null until a folder was drawn.
  const QImage& CanvasPicture() const { return canvasPicture_; }

  // Row r's path bytes; empty outside the rows.
  std::filesystem::path RowPath(int row) const;
  int SelectedRow() const;

  // Cancel: Result none, hidden (also Escape and the window manager's close).
  void reject() override;

 protected:
  struct Form {
    QSize size;
    bool takesTab;
    bool arrowsHandled;
    double nameColumnShare;
  };
  WinHisSearch(QWidget* parent, const Form& form);
  // Makes the buttons as large as their texts need, from the places the form gave them.
  void FitButtons();

  // The folders that complete text (history paths here).
  virtual std::vector<std::filesystem::path> Answer(const QString& text);
  // Selection change with the OK button already disabled; row -1 for none.
  virtual void SelectionChanged(int row);

  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Build(const Form& form);
  // The dialog's height (and in the window form the canvas and the field's width) for the list
  // shown or hidden; the buttons keep to the bottom edge.
  void LayOut(bool listShown);
  void Refill();
  void OnSelectionChange();
  void Browse();

  Form form_;
  QImage canvasPicture_;
};
