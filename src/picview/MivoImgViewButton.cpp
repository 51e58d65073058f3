/*
 * Measures, places in a hit test, and paints one caption button, and runs its action. The size is
 * worked out once, in the constructor, while Left and Top come from outside, so drawing and hit
 * tests use whatever place was set last. Font() serves both measuring and painting, which keeps
 * the box in step with the text.
 */
#include "picview/MivoImgViewButton.h"

#include "core/MPicMng.h"
#include "core/MivoCallback.h"
#include "core/Numbers.h"
#include "picview/MivoImgView.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

MivoImgViewButton::MivoImgViewButton(const QString& caption, std::shared_ptr<MivoCallback> action,
                                     const QString& fontName, int64_t textSize)
    : Action(std::move(action)), caption_(caption), fontName_(fontName), textSize_(textSize) {
  UpdateSize();
}

QFont MivoImgViewButton::Font() const {
  QFont font = fontName_.isEmpty() ? QApplication::font() : QFont(fontName_);
  // Zero or less keeps the font's own size. The cap comes before the narrowing to int, so 20000
  // gives 10000 pixels.
  if (textSize_ > 0) font.setPixelSize(int(std::min<int64_t>(textSize_, 10000)));
  return font;
}

void MivoImgViewButton::UpdateSize() {
  // Measured on a picture of the program's own kind, so the metrics are those of the surfaces
  // the buttons are drawn on.
  QImage scratch = MPicMng::NewMPicture(1, 1, 32, 1, 1);
  const QFontMetricsF fm(Font(), &scratch);
  width_ = Numbers::ToInt64(fm.horizontalAdvance(caption_) + 20);
  height_ = Numbers::ToInt64(fm.height() + 8);
}

Coordinates::sRect MivoImgViewButton::GetArea() const { return {Left, Top, width_, height_}; }

bool MivoImgViewButton::IsIn(int64_t x, int64_t y) const { return Coordinates::IsIn(GetArea(), x, y); }

void MivoImgViewButton::DrawButton(const MivoImgView* view, QPainter* g) const {
  if (!view || !g || !Visible) return;
  g->setPen(QColor(255, 255, 255));
  QFont font = Font();
  // Read before the font is replaced, so that the painter's own underline flag can be put back
  // after the caption is drawn.
  const bool underline = g->font().underline();
  font.setUnderline(true);
  g->setFont(font);
  view->DrawText(g, caption_, Left, Top, 0, 1, true);
  font.setUnderline(underline);
  g->setFont(font);
}

void MivoImgViewButton::DoAction(bool raiseOnFailure) {
  if (Action) Action->Execute(raiseOnFailure);
}
