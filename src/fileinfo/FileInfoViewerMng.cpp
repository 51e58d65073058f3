/*
 * Keeps at most one file information window and steers it by the current target file. A new target
 * goes to FileInfoService's store and comes back through the installed service as a refill, which
 * shows or hides an open window. Whether the window is open and how it is framed go through the
 * application preferences, so a later start can restore both.
 */
#include "fileinfo/FileInfoViewerMng.h"

#include "fileinfo/WinInfoViewer.h"

#include "core/AppPref.h"
#include "core/LogMng.h"
#include "core/RbExWinMng.h"
#include "core/TypeExchanger.h"
#include "files/OrvelFile.h"
#include "viewer/InfoTargetIF.h"
#include "viewer/ViewerServices.h"

namespace FileInfoViewerMng {

namespace {

const QString kSender = QStringLiteral("FInfoV");
const QString kVisibleKey = QStringLiteral("FInfoViewer:Visible");
const QString kPrefsKey = QStringLiteral("FInfoViewer:Prefs");

// The QPointer turns null when Qt deletes the window, so a window the user closes leaves no
// dangling pointer.
QPointer<WinInfoViewer>& WinTargetFInfoViewer() {
  static QPointer<WinInfoViewer> window;
  return window;
}

}  // namespace

void FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file) { FileInfoService::FInfoViewer_SetTarget(file); }

std::shared_ptr<OrvelFile> FInfoViewer_GetTarget() { return FileInfoService::FInfoViewer_GetTarget(); }

void FInfoViewer_Refill(const std::shared_ptr<OrvelFile>& file) {
  if (IsViewerClosed()) return;
  LogMng::AddToLog(kSender, QStringLiteral("ターゲットファイルを変更します"));
  WinInfoViewer* window = WinTargetFInfoViewer();
  if (file && file->Exists()) {
    window->SetInfo(file);
    // The window may have closed itself on the way (its item vanished meanwhile).
    if (!IsViewerClosed() && !window->isVisible()) RbExWinMng::OrderFront(window);
  } else {
    // Hidden is not closed: the window stays held, and a later target that exists brings it back
    // to the front.
    RbExWinMng::OrderOut(window);
  }
}

void FInfoViewer_SetVisible(bool show) {
  if (show) {
    // The window has to exist before the target is set, because a refill returns at once while the
    // viewer is closed.
    if (IsViewerClosed()) FInfoViewer_OpenNewViewer();
    // Opened over a window, it describes that window's file, whatever another window set last.
    InfoTargetIF* front = InfoTargetIF::Front();
    FInfoViewer_SetTarget(front ? front->FileForInfo() : FInfoViewer_GetTarget());
  } else if (!IsViewerClosed()) {
    FinfoViewer_CloseViewer();
  }
  const QString text = TypeExchanger::TCast_ChangeBoolToStr(show);
  AppPref::AppPref_SetPref(kVisibleKey, text);
  LogMng::AddToLog(kSender, QStringLiteral("ファイル情報ウインドウの表示を") + text + QStringLiteral("にセットしました"));
}

bool FInfoViewer_GetVisible() { return !IsViewerClosed(); }

void FInfoViewer_OpenNewViewer() {
  if (!IsViewerClosed()) return;
  auto* window = new WinInfoViewer();  // deletes itself on close (WA_DeleteOnClose)
  WinTargetFInfoViewer() = window;
  window->Init(AppPref::AppPref_GetPref(kPrefsKey));
}

void FinfoViewer_CloseViewer() {
  if (IsViewerClosed()) return;
  WinTargetFInfoViewer()->CloseByManager();
  // Forgets the window at once, without waiting for its deletion to clear the pointer.
  WinTargetFInfoViewer() = nullptr;
}

void FInfoViewer_SavePrefs(const QString& text) { AppPref::AppPref_SetPref(kPrefsKey, text); }

bool IsViewerClosed() {
  const QPointer<WinInfoViewer>& window = WinTargetFInfoViewer();
  // The null test comes first, since IsClosed needs a window to be called on.
  return !window || window->IsClosed();
}

void InitFInfoViewer() {
  if (TypeExchanger::TCast_ChangeStrToBool(AppPref::AppPref_GetPref(kVisibleKey))) FInfoViewer_OpenNewViewer();
  LogMng::AddToLog(kSender, QStringLiteral("初期化が完了しました"));
}

QPointer<WinInfoViewer> Window() { return WinTargetFInfoViewer(); }

}  // namespace FileInfoViewerMng
