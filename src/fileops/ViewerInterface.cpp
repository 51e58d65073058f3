/*
 * Derives "closed" from the window alone: null, or explicitly hidden.
 */
#include "fileops/ViewerInterface.h"

#include <QWidget>

bool ViewerInterface::IsClosed() {
  const QWidget* window = ViewerWindow();
  return window == nullptr || window->isHidden();
}
