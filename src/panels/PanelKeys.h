#pragma once
// The one conversion of a key press into the one-character key strings that panels take
// (OrvelPanelBaseIF::PostKeyEvent): the grid's own key handling and the window's key
// forwarding both use it, so that a key means the same wherever it is pressed.
#include <QString>

class QKeyEvent;

namespace PanelKeys {

// Key codes of the keys that have no text of their own.
inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kPageUp = 11;
inline constexpr char16_t kPageDown = 12;
inline constexpr char16_t kReturn = 13;
inline constexpr char16_t kLeft = 28;
inline constexpr char16_t kRight = 29;
inline constexpr char16_t kUp = 30;
inline constexpr char16_t kDown = 31;
inline constexpr char16_t kDelete = 127;
// The full-width space that input methods commit.
inline constexpr char16_t kIdeographicSpace = 0x3000;

// Backspace, Page Up/Down, Return and Enter, the arrows and Delete as their codes, Space as
// " ", anything else as the event's text (possibly empty).
QString KeyString(const QKeyEvent& event);

// The string of one key code.
inline QString Key(char16_t code) { return QString(QChar(code)); }

}  // namespace PanelKeys
