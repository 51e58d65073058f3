#pragma once
// A scroll bar that its EventProvideWindow drives with the mouse wheel; nothing else added.
#include "widgets/DefaultWheelAccepter.h"

#include <QScrollBar>

class DefaultScrollBar : public QScrollBar, public DefaultWheelAccepter {
  Q_OBJECT

 public:
  explicit DefaultScrollBar(QWidget* parent = nullptr);
  explicit DefaultScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
};
