#include "widgets/BorderlessFloatWindow.h"

#include "core/RbExWinMng.h"

BorderlessFloatWindow::BorderlessFloatWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void BorderlessFloatWindow::Show() { RbExWinMng::OrderFront(this); }
