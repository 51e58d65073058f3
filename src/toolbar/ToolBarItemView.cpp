#include "toolbar/ToolBarItemView.h"

#include "core/ErrMng.h"
#include "core/Graphics.h"
#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "core/PicUtil.h"
#include "files/OrvelFile.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

constexpr int kIconSize = 32;
constexpr int64_t kIconTop = 4;
constexpr int64_t kMarkSide = 36;
constexpr int64_t kMarkArc = 4;
constexpr int64_t kMinWidth = 48;
constexpr int64_t kMaxWidth = 96;
constexpr int kDragTextSize = 10;
// A grey mask of 128 over black: alpha = 255 - 128.
constexpr int kDimAlpha = 127;

int64_t TextWidth(const QPainter& g, const QString& text) {
  return static_cast<int64_t>(QFontMetricsF(g.font()).horizontalAdvance(text));
}

QImage NewCell(int64_t width, int64_t height) { return MPicMng::NewMPicture(width, height, 32, 1, 1); }

void SetDragFont(QPainter& g) {
  QFont font = g.font();
  font.setPixelSize(kDragTextSize);
  g.setFont(font);
}

}  // namespace

ToolBarItemView::ToolBarItemView(std::shared_ptr<OrvelFile> target, Path aliasFile)
    : AliasFile(std::move(aliasFile)), TargetOF(std::move(target)) {
  if (TargetOF) {
    Icon = TargetOF->Icon(kIconSize, true);
    TargetOF->ReleaseImg();
  }
  const double w = QFontMetricsF(QApplication::font()).horizontalAdvance(Caption());
  Width = static_cast<int64_t>(std::clamp(w, double(kMinWidth), double(kMaxWidth)));
}

QString ToolBarItemView::Caption() { return TargetOF ? TargetOF->DisplayName() : QString(); }

int64_t ToolBarItemView::IconX() const { return static_cast<int64_t>(double(Width - Icon.width()) * 0.5); }

int64_t ToolBarItemView::CaptionY(const QPainter& g) const {
  const auto ascent = static_cast<int64_t>(QFontMetricsF(g.font()).ascent());
  return ascent + 3 + kIconTop + (Icon.isNull() ? 0 : Icon.height());
}

void ToolBarItemView::DrawSelectionMark(OrvelStyleGraphics* style, QPainter& g, int64_t x, int64_t y) const {
  if (!IsSelected || Icon.isNull()) return;
  const QColor color = style && style->Style() ? style->Style()->PropColor(QStringLiteral("selectColor")) : g.pen().color();
  PenDrawing::FillRoundRect(g, x + IconX() - 2, y + kIconTop - 2, kMarkSide, kMarkSide, kMarkArc, kMarkArc, color);
}

void ToolBarItemView::DrawImg(OrvelStyleGraphics* style, QPainter& g, int64_t x, int64_t y) {
  if (!TargetOF || !Visible) return;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, false);
  if (style) style->SetTextStyle(g);
  if (!Icon.isNull()) {
    DrawSelectionMark(style, g, x, y);
    // The live icon, so that a target that changed since the item was made shows as it is now.
    Graphics graphics(g);
    TargetOF->PlotIcon(graphics, static_cast<int>(x + IconX()), static_cast<int>(y + kIconTop), Icon.width(), 0);
  }
  if (style) style->SetTextStyle(g);  // the icon drawing may have changed the pen
  const QString caption = Caption();
  const int64_t cw = std::min(TextWidth(g, caption) + 1, Width);
  const int64_t xc = std::max<int64_t>(0, static_cast<int64_t>(double(Width - cw) * 0.5));
  const QString line = QFontMetricsF(g.font()).elidedText(caption, Qt::ElideRight, double(cw));
  g.drawText(QPointF(double(x + xc), double(y + CaptionY(g))), line);
  g.restore();
}

void ToolBarItemView::DrawWholeCaption(QPainter& g, int64_t x, int64_t y) {
  const QString caption = Caption();
  const int64_t cw = TextWidth(g, caption);
  const int64_t xc = std::max<int64_t>(0, static_cast<int64_t>(double(Width - cw) * 0.5));
  g.drawText(QPointF(double(x + xc), double(y + CaptionY(g))), caption);
}

QImage ToolBarItemView::GetImg(OrvelStyleGraphics* style) {
  QImage picture = NewCell(Width, Height);
  if (!TargetOF || !Visible) return picture;
  QPainter g(&picture);
  if (style) style->SetTextStyle(g);
  if (!Icon.isNull()) {
    DrawSelectionMark(style, g, 0, 0);
    g.drawImage(QPoint(static_cast<int>(IconX()), static_cast<int>(kIconTop)), Icon);
  }
  if (style) style->SetTextStyle(g);
  DrawWholeCaption(g, 0, 0);
  return picture;
}

QImage ToolBarItemView::GetImgDraging() {
  QImage picture = NewCell(Width, Height);
  if (!TargetOF) return picture;
  QPainter g(&picture);
  SetDragFont(g);
  if (!Icon.isNull())
    g.drawImage(QPoint(static_cast<int>(IconX()), static_cast<int>(kIconTop)), PicUtil::PicUtil_WhiteTransparent(Icon));
  g.fillRect(picture.rect(), QColor(0, 0, 0, kDimAlpha));
  g.setPen(QColor(255, 255, 255));
  DrawWholeCaption(g, 0, 0);
  return picture;
}

void ToolBarItemView::PlotImgDraging(QPainter& g, int64_t x, int64_t y) {
  if (!TargetOF) return;
  g.save();
  if (!Icon.isNull()) g.drawImage(QPoint(static_cast<int>(x + IconX()), static_cast<int>(y + kIconTop)), Icon);
  SetDragFont(g);
  DrawWholeCaption(g, x, y);
  g.restore();
}

std::shared_ptr<OrvelFile> ToolBarItemView::GetOFItem() {
  if (TargetOF) return TargetOF;
  ErrMng::LogError(QStringLiteral("ToolBarItemView"), QStringLiteral("ツールバー項目が見つかりません"));
  return MakeFile<OrvelFile>();
}
