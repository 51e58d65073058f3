#include "fileinfo/OrvelQuickLookMng.h"

#include "fileinfo/QuickPreviewWindow.h"

#include "osbridge/BasicFileInfo.h"

#include <QPointer>

namespace OrvelQuickLookMng {

namespace {

QPointer<QuickPreviewWindow>& Shown() {
  static QPointer<QuickPreviewWindow> window;
  return window;
}

}  // namespace

void Show(const std::filesystem::path& item) {
  if (item.empty()) {
    Hide();
    return;
  }
  if (!BasicFileInfo::IsFolderItemExist(item)) return;
  Hide();
  auto* window = new QuickPreviewWindow(item);  // deletes itself on close (WA_DeleteOnClose)
  Shown() = window;
  window->show();
  window->raise();
  window->activateWindow();  // Space and Escape close it
}

bool IsShown() { return Shown() && Shown()->isVisible(); }

void Hide() {
  if (QuickPreviewWindow* window = Shown()) {
    Shown() = nullptr;
    window->close();
  }
}

void TerminateOrvelQuickLookMng() { Hide(); }

QuickPreviewWindow* Window() { return Shown(); }

}  // namespace OrvelQuickLookMng
