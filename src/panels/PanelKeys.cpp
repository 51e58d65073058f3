/*
 * Turns a key press into a panel string by its key code first, falling back on the event's own
 * text.
 */
#include "panels/PanelKeys.h"

#include <QKeyEvent>

namespace PanelKeys {

QString KeyString(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Backspace: return Key(kBackspace);
    case Qt::Key_PageUp: return Key(kPageUp);
    case Qt::Key_PageDown: return Key(kPageDown);
    case Qt::Key_Return:
    // Enter is the keypad's key; it shares code 13 with Return, so panels cannot tell them apart.
    case Qt::Key_Enter: return Key(kReturn);
    case Qt::Key_Left: return Key(kLeft);
    case Qt::Key_Right: return Key(kRight);
    case Qt::Key_Up: return Key(kUp);
    case Qt::Key_Down: return Key(kDown);
    case Qt::Key_Delete: return Key(kDelete);
    case Qt::Key_Space: return QStringLiteral(" ");
    default: return event.text();
  }
}

}  // namespace PanelKeys
