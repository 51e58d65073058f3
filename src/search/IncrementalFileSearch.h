#pragma once
// The folder window's toolbar search field. Each change of its text opens, when none is open,
// a result popup (WinSearchResultList) under the field on the current TargetFolder and searches
// in it; the keyboard stays in the field, which forwards Up, Down, Return and Escape to the
// popup. The popup's selection, choice and cancel come back as SearchFocused, SearchSelected and
// SearchCanceled. The field's own text is never changed by it.
//
// The field holds its popup by QPointer (a closed popup deletes itself later); the popup holds
// the field only weakly (its callbacks and its remembered field). TargetFolder is read when a
// popup is made, so a new folder acts from the next popup. Main thread only.
#include "core/CallbackTarget.h"
#include "search/WinSearchResultList.h"
#include "viewer/IncrementalFileSearchIF.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>


class IncrementalFileSearch : public QLineEdit, public IncrementalFileSearchIF, public CallbackTarget {
 public:
  explicit IncrementalFileSearch(QWidget* parent = nullptr);
  ~IncrementalFileSearch() override;

  // Events for the owner, each optional. KeyDown gets a key the field does not take itself
  // (a PanelKeys string) and answers whether it consumed it; unset counts as not consumed.
  std::function<bool(const QString& key)> KeyDown;
  std::function<void()> Open;            // first shown, after the look is set
  std::function<void()> Close;           // the window closes, after the popup was closed
  std::function<void()> TextChange;      // after each change of the text was handled
  std::function<void()> LostFocus;       // after the popup check
  std::function<void()> SearchCanceled;  // the popup was dismissed; it closes right after

  // Makes and shows a popup under the field, unless an open one is there.
  void OpenResultWindow();
  // The popup's callbacks.
  void OnFocus();
  void OnSel();
  void OnCancel();

  // Handles a key (a PanelKeys string); true when consumed.
  bool HandleKey(const QString& key);

  WinSearchResultList* SearchWin() const { return searchWin_; }
  const QString& LastChangedText() const { return lastChangedText_; }

  const MethodTable& CallbackMethods() const override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void HandleTextChange();
  bool HasOpenPopup() const;
  // Closes the popup without any callback (the field's window is going).
  void DropPopup();

  QPointer<WinSearchResultList> searchWin_;
  QString lastChangedText_;
  QPointer<QWidget> watchedWindow_;
  bool opened_ = false;
};
