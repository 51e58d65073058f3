#pragma once
// Fills a menu row by row: AddRow appends a plain item with the text, or a separator for "-".
// The rows are not returned; callers find them through the menu. The builder does not own the
// menu; once the menu has gone (or when none was given) AddRow throws NilObjectException.
// Main thread only.
#include <QMenu>
#include <QPointer>
#include <QString>

class ContextualMenu {
 public:
  explicit ContextualMenu(QMenu* base);

  void AddRow(const QString& text);
  // AddRow("-").
  void AddSeparator();
  // The menu to pop up; null once it has gone.
  QMenu* MenuBase() const { return Base.data(); }

  QPointer<QMenu> Base;
};
