/*
 * Runs two searches over one chosen folder. Typing in the text field goes through
 * TFQuery_TextChange, which makes or reuses a popup and passes it the text; the event filter turns
 * the field's keys and focus loss into calls on that popup, and the popup answers through OnFocus
 * and OnSel. SearchWin and searchState_ are separate because the pointer can turn null by itself
 * while the state stays Set. The incremental field runs its own search and reports through three
 * function members.
 */
#include "sandbox/WinDebugSandBox_HisSearch.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "panels/PanelKeys.h"
#include "sandbox/SandboxCanvas.h"
#include "search/IncrementalFileSearch.h"
#include "search/WinSearchResultList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace sandbox_hissearch {

SandboxWindowRecord Record() {
  SandboxWindowRecord record;
  record.title = QStringLiteral("名称未設定");
  record.size = QSize(600, 400);
  record.resizable = true;
  return record;
}


// "name(type)", or "(none)" without a file.
QString ResultText(const std::shared_ptr<OrvelFile>& file, const QString& type) {
  if (!file) return QStringLiteral("(none)");
  return file->DisplayName() + QLatin1Char('(') + type + QLatin1Char(')');
}

}  // namespace sandbox_hissearch

WinDebugSandBox_HisSearch::WinDebugSandBox_HisSearch() : SandboxWindow(sandbox_hissearch::Record()) {
  using K = SandboxControlKind;
  AddControls({
      {K::TextField, "TFQuery", QRect(334, 25, 186, 22)},
      {K::Canvas, "Canvas1", QRect(113, 12, 100, 100)},
      {K::PushButton, "PushButton1", QRect(220, 91, 80, 20), "select"},
      {K::Label, "LbFocus", QRect(321, 136, 199, 20), "名称未設定"},
  });
  tfQuery_ = Control<QLineEdit>("TFQuery");
  ifs_ = new IncrementalFileSearch(Content());
  ifs_->setObjectName(QStringLiteral("IFS"));
  ifs_->setGeometry(92, 136, 198, 22);
  // The incremental field is not made by AddControls, so its place in the tab order, after the
  // "select" button, is set by hand.
  QWidget::setTabOrder(Control<QPushButton>("PushButton1"), ifs_);
  // The same rounded look as the search field beside it.
  tfQuery_->setStyleSheet(ifs_->styleSheet());

  On(tfQuery_, &QLineEdit::textChanged, [this] { TFQuery_TextChange(); });
  // Through the filter the window sees the field's events before the field does, so Up, Down and
  // Return can be kept from it.
  tfQuery_->installEventFilter(this);
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  ifs_->SearchFocused = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
    IFS_SearchFocused(file, type);
  };
  ifs_->SearchSelected = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
    IFS_SearchSelected(file, type);
  };
  ifs_->SearchCanceled = [this] { IFS_SearchCanceled(); };
}

WinDebugSandBox_HisSearch::~WinDebugSandBox_HisSearch() {
  // Deleted without closing: the popup must not outlive the window on screen.
  DropSearchWin();
}

const CallbackTarget::MethodTable& WinDebugSandBox_HisSearch::CallbackMethods() const {
  // These names must match the strings given to MivoCallback::Create in TFQuery_TextChange. The
  // static table is built once and serves every instance; each entry calls its method and returns
  // an empty Variant.
  static const MethodTable table = {
      {"OnFocus", 0, [](CallbackTarget& t, const VariantArray&) { return Self<WinDebugSandBox_HisSearch>(t).OnFocus(), Variant(); }},
      {"OnSel", 0, [](CallbackTarget& t, const VariantArray&) { return Self<WinDebugSandBox_HisSearch>(t).OnSel(), Variant(); }}};
  return table;
}

bool WinDebugSandBox_HisSearch::IsSearchWinOpen() const {
  // A closed popup can still await its deletion with the pointer intact, so a null test alone
  // would take it for open.
  return searchState_ == PopupState::Set && SearchWin && !SearchWin->IsClosed();
}

void WinDebugSandBox_HisSearch::OnFocus() {
  // Also drops a report that comes while the popup is still being shown, because the state becomes
  // Set only after that.
  if (searchState_ == PopupState::None || !SearchWin) return;
  const std::shared_ptr<OrvelFile> file = SearchWin->GetSelected();
  Control<QLabel>("LbFocus")->setText(file ? file->DisplayName() : QStringLiteral("(none)"));
}

void WinDebugSandBox_HisSearch::OnSel() {
  if (searchState_ == PopupState::None || !SearchWin) return;
  // The selection is held in a local pointer, so it stays valid while the message is up. Should
  // the message box take the focus from the field, TFQuery_LostFocus may drop the popup first;
  // DropSearchWin below then finds nothing to close.
  if (const std::shared_ptr<OrvelFile> file = SearchWin->GetSelected())
    ShowSandboxMessage(file->DisplayName() + QStringLiteral(" selected"));
  DropSearchWin();
}

void WinDebugSandBox_HisSearch::TFQuery_TextChange() {
  // Typing "a" makes a popup and searches in it, and "ab" searches in the same one. If it has
  // closed itself by the time "abc" is typed, this test fails and a new popup is made.
  if (!IsSearchWinOpen()) {
    searchState_ = PopupState::None;
    SearchWin = nullptr;
    auto* popup = new WinSearchResultList;
    popup->InitDefaultProvider(TargetFolder);
    popup->OnFocus = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("OnFocus"));
    popup->OnSelect = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("OnSel"));
    // The popup hangs from the field's lower left corner: a field at (334, 25) with a height of 22
    // gives (334, 47) in the content, mapped to the screen.
    const QPoint corner = tfQuery_->mapToGlobal(QPoint(0, tfQuery_->height()));
    popup->ShowAt(corner.x(), corner.y(), nullptr);
    // Showing the popup may move the activation and the focus to it. Both are taken back so that
    // the next keys still reach the field and its event filter.
    activateWindow();
    tfQuery_->setFocus();
    // Leaves the caret after the last character with nothing selected, so the next character typed
    // extends the query instead of replacing it.
    tfQuery_->setCursorPosition(int(tfQuery_->text().size()));
    // Stored only now, so that a focus loss while it was being shown closes nothing.
    SearchWin = popup;
    searchState_ = PopupState::Set;
  }
  SearchWin->DoSearch(tfQuery_->text());
}

bool WinDebugSandBox_HisSearch::TFQuery_KeyDown(const QString& key) {
  if (searchState_ == PopupState::None || key.isEmpty()) return false;
  // While the state is set these keys are the popup's, also when it has timed out and they
  // reach nothing.
  WinSearchResultList* popup = SearchWin;
  // Only the first character is compared; the isEmpty test above makes at(0) valid.
  switch (key.at(0).unicode()) {
    case PanelKeys::kUp:
      if (popup) popup->SelUp();
      return true;
    case PanelKeys::kDown:
      if (popup) popup->SelDown();
      return true;
    case PanelKeys::kReturn:
      if (popup) popup->DecideAndClose();
      return true;
    default:
      return false;
  }
}

void WinDebugSandBox_HisSearch::TFQuery_LostFocus() {
  // A window system that activates the popup as it shows takes the focus without the user
  // leaving the field; this window asked for the activation back, and the popup stays.
  if (SearchWin && QApplication::activeWindow() == SearchWin.data()) return;
  DropSearchWin();
}

void WinDebugSandBox_HisSearch::TFQuery_Close() { DropSearchWin(); }

void WinDebugSandBox_HisSearch::PushButton1_Action() {
  const std::filesystem::path chosen = DialogService::Current()->AskFolder({}, this);
  if (chosen.empty()) return;
  TargetFolder = MakeFile<OrvelFolder>(chosen, nullptr, true);
  const double ratio = devicePixelRatioF();
  // The icon is fetched in device pixels: at a ratio of 1.25, 80 becomes 100 pixels. Setting the
  // same ratio on the image below makes it draw at 80 logical units again.
  QImage icon = TargetFolder->Icon(int(std::trunc(80 * ratio)), true);
  icon.setDevicePixelRatio(ratio);
  Control<SandboxCanvas>("Canvas1")->SetBackdrop(icon);
  // The incremental field keeps its own reference and must be told of each new folder; the text
  // field's popup reads TargetFolder when it is made.
  ifs_->TargetFolder = TargetFolder;
}

void WinDebugSandBox_HisSearch::IFS_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type) {
  Control<QLabel>("LbFocus")->setText(sandbox_hissearch::ResultText(file, type));
}

void WinDebugSandBox_HisSearch::IFS_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString& type) {
  ShowSandboxMessage(sandbox_hissearch::ResultText(file, type));
}

void WinDebugSandBox_HisSearch::IFS_SearchCanceled() { ShowSandboxMessage(QStringLiteral("Canceled!")); }

bool WinDebugSandBox_HisSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tfQuery_) return SandboxWindow::eventFilter(watched, event);
  // Set only by a key press. A focus loss is acted on but still passed along, since the line edit
  // needs that event itself, for example to stop its caret.
  bool consumed = false;
  ErrMng::Guarded([&] {
    if (event->type() == QEvent::KeyPress)
      consumed = TFQuery_KeyDown(PanelKeys::KeyString(*static_cast<QKeyEvent*>(event)));
    else if (event->type() == QEvent::FocusOut)
      TFQuery_LostFocus();
  });
  return consumed || SandboxWindow::eventFilter(watched, event);
}

void WinDebugSandBox_HisSearch::closeEvent(QCloseEvent* event) {
  ErrMng::Guarded([this] { TFQuery_Close(); });
  SandboxWindow::closeEvent(event);
}

// The pointer and the state are reset before close(), because closing can send focus events back
// into this window; a nested call then finds null and does nothing. For the same reason it may be
// called repeatedly, as when closeEvent is followed by the destructor.
void WinDebugSandBox_HisSearch::DropSearchWin() {
  WinSearchResultList* popup = SearchWin;
  SearchWin = nullptr;
  searchState_ = PopupState::None;
  if (popup) popup->close();
}
