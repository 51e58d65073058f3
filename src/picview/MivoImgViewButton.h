#pragma once
// A caption button painted over a picture view instead of being a control of its own: an
// underlined white caption on a dark translucent rounded plate. Its size is measured once from
// the caption, font and text size given at construction; its place (Left, Top) is set by the
// row that lays it out (MivoImgViewButtonLine). It has no events: the owner asks the row which
// button lies under a point. Main thread only.
#include "core/Coordinates.h"

#include <QString>

#include <cstdint>
#include <memory>

class MivoCallback;
class MivoImgView;
class QFont;
class QPainter;

class MivoImgViewButton {
 public:
  // An empty font name is the application font; the text size is in pixels. The action may be
  // null.
  MivoImgViewButton(const QString& caption, std::shared_ptr<MivoCallback> action, const QString& fontName,
                    int64_t textSize);

  std::shared_ptr<MivoCallback> Action;
  int64_t Left = 0;
  int64_t Top = 0;
  // A hidden button is neither laid out nor drawn nor hit.
  bool Visible = true;

  int64_t Width() const { return width_; }
  int64_t Height() const { return height_; }
  const QString& Caption() const { return caption_; }

  // (Left, Top, Width, Height): the caption's box, 8 points right of and 7 below the plate's
  // corner, reaching 12 points past the plate's right edge.
  Coordinates::sRect GetArea() const;
  // Whether the point lies in GetArea, edges included (Visible plays no part).
  bool IsIn(int64_t x, int64_t y) const;
  // Paints the button; nothing for a null view or painter or while hidden. Leaves the painter's
  // pen and font as the button set them.
  void DrawButton(const MivoImgView* view, QPainter* g) const;
  // Runs the action; raiseOnFailure asks it to rethrow a failure. Nothing without an action.
  void DoAction(bool raiseOnFailure);

 private:
  QFont Font() const;
  void UpdateSize();

  QString caption_;
  QString fontName_;
  int64_t textSize_ = 0;
  int64_t width_ = 0;
  int64_t height_ = 0;
};
