#pragma once
// The rows of a hierarchical list box as text: two spaces per level, the cell text, then "-"
// for an expanded row or "+" for a collapsed expandable one.
#include "widgets/HierListBox.h"

#include <QStringList>

namespace WidgetsTest {

inline QStringList HierRows(const HierListBox& list) {
  QStringList rows;
  for (int64_t r = 0; r < list.RowCount(); ++r)
    rows << QString(list.RowDepth(r) * 2, QLatin1Char(' ')) + list.Cell(r, 0) +
                (list.Expanded(r) ? QStringLiteral("-") : list.RowIsFolder(r) ? QStringLiteral("+") : QString());
  return rows;
}

}  // namespace WidgetsTest
