#pragma once
// A developer window that drives the search result popup and the incremental search field
// outside the folder window, side by side:
//  - TFQuery, a plain field wired here to a popup of its own: each change of its text searches
//    in the open popup, or in a new one made under the field; Up, Down and Return move and decide
//    in it; the popup reports the selected row (OnFocus, shown in LbFocus) and the decision
//    (OnSel, a message box). Losing the focus or closing the window closes the popup; a popup
//    that timed out is replaced by the next text change. Unlike IFS, an empty text keeps the
//    popup.
//  - IFS, an IncrementalFileSearch, whose own events show in LbFocus and in message boxes.
// "select" asks for the folder both searches look through (a popup already open keeps its own)
// and shows the folder's icon on Canvas1.
//
// The popup is a window of its own that deletes itself after closing, so it is held by QPointer
// beside the window's state: Set from the popup's making until OnSel, a focus loss or the close,
// also after the popup closed itself. While Set, Up, Down and Return are TFQuery's (they act on
// nothing once the popup is gone). The focus going to the popup itself (a window system that
// activates it as it shows) does not close it.
//
// Main thread only. The popup calls back "OnFocus" and "OnSel" by name and holds the window
// weakly.
#include "core/CallbackTarget.h"
#include "sandbox/SandboxWindow.h"

#include <QPointer>

#include <memory>

class IncrementalFileSearch;
class OrvelFile;
class OrvelFolder;
class QLineEdit;
class WinSearchResultList;

class WinDebugSandBox_HisSearch : public SandboxWindow, public CallbackTarget {
  Q_OBJECT
 public:
  WinDebugSandBox_HisSearch();
  ~WinDebugSandBox_HisSearch() override;

  static WinDebugSandBox_HisSearch* Instance() { return SandboxInstance<WinDebugSandBox_HisSearch>(); }

  const MethodTable& CallbackMethods() const override;

  enum class PopupState { None, Set };

  // The folder chosen with "select"; null until then.
  std::shared_ptr<OrvelFolder> TargetFolder;
  // TFQuery's popup, null once it deleted itself.
  QPointer<WinSearchResultList> SearchWin;
  PopupState SearchState() const { return searchState_; }
  // Set, not deleted and not closed.
  bool IsSearchWinOpen() const;

  // The popup's callbacks.
  void OnFocus();
  void OnSel();

  void TFQuery_TextChange();
  // A key as a PanelKeys string; true when consumed.
  bool TFQuery_KeyDown(const QString& key);
  void TFQuery_LostFocus();
  void TFQuery_Close();
  void PushButton1_Action();  // "select"
  void IFS_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type);
  void IFS_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString& type);
  void IFS_SearchCanceled();

  QLineEdit* TFQuery() const { return tfQuery_; }
  IncrementalFileSearch* IFS() const { return ifs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Closes the popup when there is one and forgets it.
  void DropSearchWin();

  QLineEdit* tfQuery_ = nullptr;        // controls of the window
  IncrementalFileSearch* ifs_ = nullptr;
  PopupState searchState_ = PopupState::None;
};
