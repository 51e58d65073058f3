/*
 * Counts a viewer without a window, or with a hidden one, as closed.
 */
#include "fileops/ViewerWindowIF.h"

#include <QWidget>

bool ViewerWindowIF::IsClosed() {
  const QWidget* window = ViewerWindow();
  return window == nullptr || window->isHidden();
}
