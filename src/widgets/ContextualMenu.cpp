/*
 * Appends rows to a menu owned elsewhere; AddSeparator goes through AddRow, so both meet the same
 * check for a vanished menu.
 */
#include "widgets/ContextualMenu.h"

#include "core/Exceptions.h"

#include <QAction>

ContextualMenu::ContextualMenu(QMenu* base) : Base(base) {}

void ContextualMenu::AddRow(const QString& text) {
  if (!Base) throw NilObjectException(QStringLiteral("ContextualMenu.AddRow: no menu"));
  if (text == QLatin1String("-"))
    Base->addSeparator();
  else
    Base->addAction(text);
}

void ContextualMenu::AddSeparator() { AddRow(QStringLiteral("-")); }
