#pragma once
// The File menu's label submenu: at start-up its items 1-7 get the system's label names and a
// disc of each label's colour. Set once per run; not refreshed when the labels change. Main
// thread.
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace LabelMenu {

// Where the labels' names and colours come from (the system's table by default).
struct LabelSource {
  std::function<QString(int64_t index)> Name;
  std::function<QColor(int64_t index)> Color;
};
LabelSource SystemLabels();

// The 16 x 16 icon of a label: transparent, with an opaque disc of the colour touching the four
// edges.
QImage LabelIcon(const QColor& color);

// Gives FileLabelItem 1 to 7, in that order, their caption and icon. A failure stops at the
// failing label and reaches the caller; the labels before it keep what they got, the rest their
// placeholders. Index 0 is left as built.
void InitLabelMenu(const LabelSource& source);
void InitLabelMenu();

}  // namespace LabelMenu
