#include "fileinfo/OrvelQuickLookMng.h"

#include "fileinfo/QuickPreviewWindow.h"

#include "osbridge/BasicFileInfo.h"
#include "widgets/WindowOrder.h"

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
  // Active, so that Space and Escape close it; above the information window like any window the
  // user opens.
  WindowOrder::ShowInFront(window);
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
