#pragma once
// The floating list under the toolbar search field: for each text typed it asks the current
// folder's provider and the history's provider and lists their matches in groups ("crdir" items
// of the shown folder first, then "history" folders), each group's first row labelled in a grey
// left column. It never keeps the keyboard: the field forwards the arrows, Return and Escape to
// SelUp, SelDown, DecideAndClose and CancelAndClose. Hovering selects, a click confirms.
//
// It reports through three callbacks the owner assigns, each run before the window closes so the
// callee can still read GetSelected: OnFocus (selection changed), OnSelect (confirmed), OnCancel
// (dismissed). It cancels itself 15 s (by Clock) after it was shown, its last search or its last
// selection change. A popup ends once: it leaves the screen as it ends, before its callback runs;
// every entry point does nothing from then on, and the closed window deletes itself later (owners
// hold it by QPointer), never while its callback runs (which may wait in a modal notice).
//
// Main thread only.
#include "search/SearchProvider.h"
#include "widgets/BorderlessFloatWindow.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class MivoCallback;
class OrvelFolder;
class QTimer;
class QTreeWidget;

class WinSearchResultList : public BorderlessFloatWindow {
 public:
  static constexpr int kWidth = 285;
  static constexpr int kRowHeight = 18;
  static constexpr int64_t kTimeoutMicros = 15'000'000;

  explicit WinSearchResultList(QWidget* parent = nullptr);
  ~WinSearchResultList() override;

  // Results by group; tests and the owner may fill them directly before UpdateList.
  SearchProvider::Results OFCrDir;
  SearchProvider::Results OFHis;
  SearchProvider::Results OFSpotLight;  // no provider fills it
  std::shared_ptr<MivoCallback> OnSelect;
  std::shared_ptr<MivoCallback> OnCancel;
  std::shared_ptr<MivoCallback> OnFocus;
  std::unique_ptr<SearchProvider> HistoryProvider;
  std::unique_ptr<SearchProvider> CrDirProvider;

  // The history provider (10 results) and folder's provider (20), replacing earlier ones.
  void InitDefaultProvider(const std::shared_ptr<OrvelFolder>& folder);
  // Asks the history provider, then the folder's, then rebuilds the rows.
  void DoSearch(const QString& query);
  // Rebuilds the rows from the result arrays; row 0 selected; height 3 .. 20 rows.
  void UpdateList();
  // Top-left corner at the global point (the field's bottom-left corner), shown without
  // activation; starts the deadline. It stays on the field's screen as its rows change.
  void ShowAt(int x, int y, QWidget* field);
  void SelUp();
  void SelDown();
  void DecideAndClose();
  void CancelAndClose();
  // The selected row's item (null for no selection or the empty-result row) and its group.
  std::shared_ptr<OrvelFile> GetSelected() const;
  QString GetSelectedType() const;
  // True from the moment it begins to end (its callback may still be running).
  bool IsClosed() const { return closed_ || ending_; }
  // True once the window was activated (and handed the activation back to the field).
  bool IsInited() const { return isFirstActivated_; }
  // The timer's action: cancels once the clock passed the deadline.
  void CheckTimeout();

  // For tests.
  QTreeWidget* List() const { return list_; }
  int SelectedRow() const { return selected_; }
  double TimeoutMS() const { return timeoutMS_; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Delegate;
  struct Row {
    std::shared_ptr<OrvelFile> item;  // null: the empty-result row
    QString type;
  };

  int64_t TotalCount() const;
  std::shared_ptr<OrvelFile> OFAtIndex(int64_t i) const;
  QString TypeAtIndex(int64_t i) const;
  static QString TypeName(const QString& type);
  void ProlongTimeout();
  // DecideAndClose and CancelAndClose: hides, runs the callback, then closes; once.
  void End(const std::shared_ptr<MivoCallback>& callback);
  // Selects row (-1: none) in the list; a change runs the change handler.
  void SelectRow(int row);
  void SelectionChanged();

  QTreeWidget* list_ = nullptr;
  QTimer* timer_ = nullptr;
  std::vector<Row> rows_;
  int selected_ = -1;
  double timeoutMS_ = 0;
  bool isFirstActivated_ = false;
  bool closed_ = false;
  bool ending_ = false;  // End has begun: its callback may be running
  bool syncing_ = false;
  QPointer<QWidget> parentInputRef_;
};
