#pragma once
// Every label of a window says plain text: Qt's labels guess the format by default, so a text
// that later holds a file name such as "<b>x</b>" would turn into markup.
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

// The labels inside root (root included when it is one) that do not say plain text, by object
// name (or their text when they have none).
inline QStringList LabelsNotPlain(const QWidget& root) {
  QStringList found;
  QList<QLabel*> labels = root.findChildren<QLabel*>();
  if (auto* self = qobject_cast<const QLabel*>(&root)) labels.prepend(const_cast<QLabel*>(self));
  for (const QLabel* label : labels)
    if (label->textFormat() != Qt::PlainText)
      found << (label->objectName().isEmpty() ? label->text() : label->objectName());
  return found;
}

}  // namespace TestSupport
