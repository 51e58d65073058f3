/*
 * Draws a colour swatch and turns a left press and release over it into a picker call. The press
 * starts tracking, moves update IsInRect while it lasts, and the release reads both to decide
 * whether OpenSelector runs.
 */
#include "widgets/ColorWell.h"

#include "core/DialogService.h"
#include "core/PenDrawing.h"
#include "widgets/LocalPoint.h"

#include <QMouseEvent>
#include <QPainter>

ColorWell::ColorWell(QWidget* parent) : QWidget(parent) {}

void ColorWell::OpenSelector() {
  const QColor chosen = DialogService::Current()->AskColor(SelColor, MsgAtSelectColor, this);
  // An invalid answer keeps the old colour, yet the steps below still run.
  if (chosen.isValid()) SelColor = chosen;
  IsInRect = false;
  repaint();
  if (Change) Change();
}

void ColorWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const PenDrawing::Pen border{isEnabled() ? QColor(0, 0, 0) : QColor(128, 128, 128)};
  PenDrawing::DrawRect(painter, 0, 0, width(), height(), border);
  PenDrawing::FillRect(painter, 2, 2, width() - 4, height() - 4, SelColor);
}

void ColorWell::mousePressEvent(QMouseEvent* event) {
  // Qt sends no mouse events to a disabled widget; the check keeps the rule visible.
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  tracking_ = true;
  IsInRect = true;
}

void ColorWell::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    event->ignore();
    return;
  }
  IsInRect = LocalPoint::IsInSize(LocalPoint::Of(event->position()), width(), height());
}

void ColorWell::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Cleared before OpenSelector, so a move handled while the picker is open no longer counts as
  // part of this press.
  tracking_ = false;
  if (IsInRect) OpenSelector();
}
