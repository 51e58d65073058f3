#include "toolbar/ToolBarView.h"

#include "toolbar/ToolBarDB.h"

#include <QPainter>

ToolBarView::ToolBarView(QWidget* parent) : QWidget(parent) {}

ToolBarView::~ToolBarView() { SetTargetDB(nullptr); }

void ToolBarView::SetTargetDB(std::shared_ptr<ToolBarDB> store) {
  if (DB && DB != store) DB->ReleaseView(this);
  if (store) store->RegistView(this);
  DB = std::move(store);
}

void ToolBarView::SetImg(const QImage& picture) {
  BackImg_ = picture;
  update();
}

void ToolBarView::Redraw() {
  if (DB) DB->UpdateAll();
}

void ToolBarView::Arrange() {
  if (DB) DB->UpdateWithAnimation(this);
}

void ToolBarView::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (!BackImg_.isNull()) g.drawImage(QPoint(0, 0), BackImg_);
  if (PlotDirect && DB) DB->UpdatePlot(g, MarginLeft, MarginRight);
}
