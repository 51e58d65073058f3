/*
 * Constructs a plain QScrollBar whose second base class only marks it.
 */
#include "widgets/DefaultScrollBar.h"

DefaultScrollBar::DefaultScrollBar(QWidget* parent) : QScrollBar(parent) {}

DefaultScrollBar::DefaultScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}
