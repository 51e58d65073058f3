#pragma once
// Every label, button and check box of a window shows its whole text at its font: a text cut at
// the widget's edge is half a word to the user.
#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

// The labels and buttons inside root whose text does not fit their geometry, each as
// "name: text (needed, had)": a single-line text wider than the widget, a wrapped text taller
// than it. Widgets hidden themselves, those without text and those wholly outside root (parked
// where no one sees them) are left out; widgets on a page that is not shown count.
inline QStringList CutTexts(const QWidget& root) {
  QStringList found;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (widget->isHidden()) continue;
    const QRect inRoot(widget->mapTo(&root, QPoint(0, 0)), widget->size());
    if (!root.rect().intersects(inRoot)) continue;
    const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    const auto report = [&](const QString& text, int needed, int had) {
      found << QStringLiteral("%1: %2 (%3, %4)").arg(name, text).arg(needed).arg(had);
    };
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      if (label->text().isEmpty()) continue;
      if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height()) report(label->text(), needed, label->height());
      } else if (label->sizeHint().width() > label->width()) {
        report(label->text(), label->sizeHint().width(), label->width());
      }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      if (button->text().isEmpty()) continue;
      if (button->sizeHint().width() > button->width()) report(button->text(), button->sizeHint().width(), button->width());
    }
  }
  return found;
}

}  // namespace TestSupport
