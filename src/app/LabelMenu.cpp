/*
 * Fills the label items from a pair of functions, so another source can stand in for the system's
 * label table; each disc is painted in memory and reaches its menu item by name and index.
 */
#include "app/LabelMenu.h"

#include "core/MPicMng.h"
#include "osbridge/MacSysInfoMng.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace LabelMenu {

LabelSource SystemLabels() {
  return {&MacSysInfoMng::MacSys_GetLabelStrAtIndex, &MacSysInfoMng::MacSys_GetLabelColorAtIndex};
}

QImage LabelIcon(const QColor& color) {
  QImage icon = MPicMng::NewMPicture(16, 16, 32, 1, 1, true);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(0, 0, icon.width(), icon.height()));
  return icon;
}

void InitLabelMenu(const LabelSource& source) {
  for (int64_t i = 1; i <= 7; ++i) {
    const QString caption = source.Name(i);
    const QImage icon = LabelIcon(source.Color(i));
    // Lookup is by index, not position: the menu table lists 7 down to 1. A missing item is
    // skipped, though its name and colour were already fetched.
    if (QAction* item = MenuModel::Shared().Item(QStringLiteral("FileLabelItem"), i)) {
      item->setText(caption);
      item->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
  }
}

void InitLabelMenu() { InitLabelMenu(SystemLabels()); }

}  // namespace LabelMenu
