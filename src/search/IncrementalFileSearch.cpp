#include "search/IncrementalFileSearch.h"

#include "core/Coordinates.h"
#include "core/ErrMng.h"
#include "core/InputState.h"
#include "core/MivoCallback.h"
#include "core/StringUtil.h"
#include "panels/PanelKeys.h"
#include "search/WinSearchResultList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

constexpr char16_t kEscape = 27;

}  // namespace

IncrementalFileSearch::IncrementalFileSearch(QWidget* parent) : QLineEdit(parent) {
  // The rounded search-field look.
  setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 11px; padding: 0 8px; }"));
  connect(this, &QLineEdit::textChanged, this, [this] { HandleTextChange(); });
}

IncrementalFileSearch::~IncrementalFileSearch() {
  // The popup's callbacks and field reference are weak; only its window would outlive us.
  if (searchWin_) {
    searchWin_->OnSelect.reset();
    searchWin_->OnCancel.reset();
    searchWin_->OnFocus.reset();
    searchWin_->close();
  }
}

const CallbackTarget::MethodTable& IncrementalFileSearch::CallbackMethods() const {
  static const MethodTable table = {
      {"OnFocus", 0, [](CallbackTarget& t, const VariantArray&) { return Self<IncrementalFileSearch>(t).OnFocus(), Variant(); }},
      {"OnSel", 0, [](CallbackTarget& t, const VariantArray&) { return Self<IncrementalFileSearch>(t).OnSel(), Variant(); }},
      {"OnCancel", 0, [](CallbackTarget& t, const VariantArray&) { return Self<IncrementalFileSearch>(t).OnCancel(), Variant(); }}};
  return table;
}

bool IncrementalFileSearch::HasOpenPopup() const { return searchWin_ && !searchWin_->IsClosed(); }

void IncrementalFileSearch::HandleTextChange() {
  const QString typed = text();
  try {
    if (!HasOpenPopup()) {
      // Emptied with no popup: nothing to search or cancel, and nothing to report.
      if (typed.isEmpty()) return;
      OpenResultWindow();
    }
    if (typed.isEmpty())
      searchWin_->CancelAndClose();
    else if (searchWin_)
      searchWin_->DoSearch(typed);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("IncFFileSearch"), QStringLiteral("err : TextChange : text=") + typed +
                                                           QStringLiteral(": ") +
                                                           ErrMng::ExceptionText(std::current_exception()));
  }
  if (TextChange) TextChange();
  lastChangedText_ = typed;
}

void IncrementalFileSearch::OpenResultWindow() {
  if (HasOpenPopup()) return;
  if (searchWin_) searchWin_->close();
  searchWin_ = new WinSearchResultList;
  searchWin_->InitDefaultProvider(TargetFolder);
  searchWin_->OnFocus = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("OnFocus"));
  searchWin_->OnSelect = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("OnSel"));
  searchWin_->OnCancel = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("OnCancel"));
  const QPoint corner = mapToGlobal(QPoint(0, height()));
  searchWin_->ShowAt(corner.x(), corner.y(), this);
}

void IncrementalFileSearch::OnFocus() {
  if (searchWin_ && SearchFocused) SearchFocused(searchWin_->GetSelected(), searchWin_->GetSelectedType());
}

void IncrementalFileSearch::OnSel() {
  if (!searchWin_) return;
  const auto file = searchWin_->GetSelected();
  const QString type = searchWin_->GetSelectedType();
  searchWin_ = nullptr;
  if (SearchSelected) SearchSelected(file, type);
}

void IncrementalFileSearch::OnCancel() {
  if (!searchWin_) return;
  searchWin_ = nullptr;
  if (SearchCanceled) SearchCanceled();
}

bool IncrementalFileSearch::HandleKey(const QString& key) {
  // A key that arrives before its text change was handled goes to the field as it is.
  if (!StringUtil::Equals(text(), lastChangedText_)) return false;
  if (searchWin_ && !key.isEmpty()) {
    switch (key.at(0).unicode()) {
      case PanelKeys::kUp: searchWin_->SelUp(); return true;
      case PanelKeys::kDown: searchWin_->SelDown(); return true;
      case PanelKeys::kReturn: searchWin_->DecideAndClose(); return true;
      case kEscape: searchWin_->CancelAndClose(); return true;
      default: break;
    }
  }
  return KeyDown ? KeyDown(key) : false;
}

void IncrementalFileSearch::keyPressEvent(QKeyEvent* e) {
  QString key = PanelKeys::KeyString(*e);
  if (key.isEmpty() && e->key() == Qt::Key_Escape) key = PanelKeys::Key(kEscape);
  if (e->key() == Qt::Key_Escape) {
    // Escape gives up the search: the popup (or the owner) has it, then the field empties. The
    // owner's handler may have closed the field's window meanwhile.
    const QPointer<IncrementalFileSearch> self(this);
    HandleKey(key);
    e->accept();
    if (self && !text().isEmpty()) {
      clear();  // with no popup left an empty text starts nothing
      lastChangedText_.clear();
    }
    return;
  }
  if (HandleKey(key)) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void IncrementalFileSearch::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // The caret after the last character, nothing selected.
  deselect();
  setCursorPosition(static_cast<int>(text().size()));
}

void IncrementalFileSearch::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // The popup taking the activation is handled by the popup itself: the window system's first
  // activation is handed back to this window, a later one is the user's click.
  if (searchWin_ && searchWin_->IsInited() && QApplication::activeWindow() != searchWin_) {
    // A pointer over the popup means the user is clicking into it: leave it open.
    const QRect frame = searchWin_->frameGeometry();
    const QPoint pointer = InputState::Current()->PointerPos();
    if (!Coordinates::IsIn({frame.x(), frame.y(), frame.width(), frame.height()}, pointer.x(), pointer.y()))
      searchWin_->CancelAndClose();
  }
  if (LostFocus) LostFocus();
}

void IncrementalFileSearch::showEvent(QShowEvent* e) {
  QLineEdit::showEvent(e);
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
  if (!opened_) {
    opened_ = true;
    if (Open) Open();
  }
}

bool IncrementalFileSearch::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedWindow_ && e->type() == QEvent::Close) {
    DropPopup();
    if (Close) Close();
  }
  return QLineEdit::eventFilter(watched, e);
}

void IncrementalFileSearch::DropPopup() {
  if (!searchWin_) return;
  WinSearchResultList* popup = searchWin_;
  searchWin_ = nullptr;
  popup->close();
}
