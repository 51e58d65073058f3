/*
 * Checks how a row of caption buttons is arranged, painted and hit. Drawing is also what arranges
 * the row: DrawButtons writes Left and Top into the buttons and ButtonAt answers from those
 * places, so the tests draw before they ask. Caption boxes stand 8 points apart, 8 from the side
 * and 16 from the top or bottom, and the visible plate is shifted against its box. The rows are
 * painted on white images, so pixels and whole-image comparisons show what was drawn.
 */
#include "picview/MivoImgViewButtonLine.h"

#include "core/MivoCallback.h"
#include "picview/MivoImgView.h"
#include "picview/MivoImgViewButton.h"

#include <QPainter>
#include <gtest/gtest.h>

using Coordinates::sRect;

namespace {

using ButtonPtr = std::shared_ptr<MivoImgViewButton>;

ButtonPtr MakeButton(const QString& caption) { return std::make_shared<MivoImgViewButton>(caption, nullptr, QString(), 12); }

// The single-picture panel's row: top, right-aligned, six captions.
MivoImgViewButtonLine PanelRow() {
  MivoImgViewButtonLine line;
  line.Align = 1;
  for (const char* caption : {"Copy", "Open", "Edit", "List", "\u25B2", "\u25BC"}) line.Buttons.push_back(MakeButton(caption));
  return line;
}

// The image has the view's size because the row is placed against the view's edges; the view
// itself is not shown or painted.
QImage DrawRow(MivoImgViewButtonLine& line, const MivoImgView& view) {
  QImage img(view.width(), view.height(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  line.DrawButtons(&view, &p);
  return img;
}

bool Darkened(QRgb c) { return qRed(c) < 230; }

TEST(MivoImgViewButtonLine, PanelRowSitsTopRightWithTwelvePointsBetweenPlates) {
  MivoImgView view;
  view.resize(600, 200);
  MivoImgViewButtonLine line = PanelRow();
  const QImage img = DrawRow(line, view);
  const ButtonPtr& last = line.Buttons.back();
  EXPECT_EQ(last->Left + last->Width(), 600 - 8);
  for (size_t i = 0; i < line.Buttons.size(); ++i) {
    const ButtonPtr& b = line.Buttons[i];
    EXPECT_EQ(b->Top, 16);
    // The plate: from 8 left of the caption box to 12 short of its right edge, its top 7 above.
    const int plateLeft = int(b->Left - 8);
    // The plate starts 8 before the box and is 4 narrower than it, so it ends 12 before the box
    // does.
    const int plateRight = int(b->Left + b->Width() - 12);  // exclusive
    const int mid = int(b->Top + 3);
    EXPECT_TRUE(Darkened(img.pixel(plateLeft + 1, mid))) << i;
    EXPECT_TRUE(Darkened(img.pixel(plateRight - 2, mid))) << i;
    EXPECT_FALSE(Darkened(img.pixel(plateRight + 1, mid))) << i;
    // With Top at 16 the plate begins at 16 - 7 = 9, so row 7 is still white and row 9 is dark.
    EXPECT_FALSE(Darkened(img.pixel(plateLeft + 6, 7))) << i;
    EXPECT_TRUE(Darkened(img.pixel(plateLeft + 6, 9))) << i;
    if (i + 1 < line.Buttons.size()) {
      // The 8 between the boxes, less the 8 the next plate reaches back, plus the 12 this one
      // falls short, gives 12.
      EXPECT_EQ(line.Buttons[i + 1]->Left - 8 - plateRight, 12) << i;
    }
    // Hit testing uses the caption box, not the plate.
    EXPECT_EQ(line.ButtonAt(plateLeft + 4, mid), nullptr) << i;
    // This x is exactly Left + Width(): the right edge belongs to the box, and the next check
    // shows the same for the bottom edge.
    EXPECT_EQ(line.ButtonAt(plateRight + 12, mid), b) << i;
    EXPECT_EQ(line.ButtonAt(b->Left + b->Width(), b->Top + b->Height()), b) << i;
  }
}

TEST(MivoImgViewButtonLine, BottomLeftRowAndOtherValuesActingAsZero) {
  MivoImgView view;
  view.resize(400, 300);
  MivoImgViewButtonLine line;
  line.Buttons = {MakeButton("One"), MakeButton("Two")};
  line.Position = 1;
  DrawRow(line, view);
  EXPECT_EQ(line.Buttons[0]->Left, 8);
  EXPECT_EQ(line.Buttons[1]->Left, 8 + line.Buttons[0]->Width() + 8);
  EXPECT_EQ(line.Buttons[0]->Top, 300 - line.Buttons[0]->Height() - 16);
  // The same buttons are drawn again, so this also shows that a new draw replaces the places the
  // bottom row gave them.
  line.Position = 7;
  line.Align = 5;
  DrawRow(line, view);
  EXPECT_EQ(line.Buttons[0]->Left, 8);
  EXPECT_EQ(line.Buttons[0]->Top, 16);
}

TEST(MivoImgViewButtonLine, EmptyNilAndHiddenEntries) {
  MivoImgView view;
  view.resize(600, 200);
  MivoImgViewButtonLine empty;
  QImage blank(600, 200, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::white);
  EXPECT_EQ(DrawRow(empty, view), blank);
  EXPECT_EQ(empty.ButtonAt(0, 0), nullptr);

  MivoImgViewButtonLine line;
  line.Buttons = {MakeButton("A"), nullptr, MakeButton("B"), MakeButton("C")};
  DrawRow(line, view);
  // The null entry is skipped together with its gap, so a single 8 separates A and B.
  EXPECT_EQ(line.Buttons[2]->Left, line.Buttons[0]->Left + line.Buttons[0]->Width() + 8);
  // Hidden: no room taken, never hit, not drawn, even over an earlier place.
  const sRect oldB = line.Buttons[2]->GetArea();
  line.Buttons[2]->Visible = false;
  const QImage img = DrawRow(line, view);
  EXPECT_EQ(line.Buttons[3]->Left, oldB.x);
  // B still holds its old place, which C now shares. The lookup therefore has to pass over hidden
  // buttons, as comparing rectangles alone would find B first.
  EXPECT_EQ(line.ButtonAt(oldB.x + 1, oldB.y + 1), line.Buttons[3]);
  line.Buttons[3]->Visible = false;
  // There is no redraw in between: Visible counts at the moment of the lookup, not at the last
  // layout.
  EXPECT_EQ(line.ButtonAt(oldB.x + 1, oldB.y + 1), nullptr);
  MivoImgViewButtonLine same;
  same.Buttons = {MakeButton("A"), MakeButton("C")};
  EXPECT_EQ(img, DrawRow(same, view));

  // No view: nothing arranged, nothing drawn.
  line.Buttons[0]->Left = 77;
  QPainter p(&blank);
  line.DrawButtons(nullptr, &p);
  EXPECT_EQ(line.Buttons[0]->Left, 77);
}

TEST(MivoImgViewButtonLine, EmptyCaptionIsTwentyWideDrawsNothingAndIsHit) {
  MivoImgView view;
  view.resize(300, 100);
  MivoImgViewButtonLine line;
  line.Buttons = {MakeButton(QString())};
  const QImage img = DrawRow(line, view);
  QImage blank(300, 100, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::white);
  // The width is the caption's advance plus 20, so no text leaves 20. The box starts at (8, 16),
  // which puts the point (10, 20) inside it.
  EXPECT_EQ(line.Buttons[0]->Width(), 20);
  EXPECT_EQ(img, blank);
  EXPECT_EQ(line.ButtonAt(10, 20), line.Buttons[0]);
}

TEST(MivoImgViewButton, MeasuresItsCaptionOnceAndRestoresUnderline) {
  const ButtonPtr b = MakeButton("Open");
  QFont font = QApplication::font();
  font.setPixelSize(12);
  // Measuring for an image ties the expected sizes to an image's resolution instead of a screen's.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  const QFontMetricsF fm(font, &scratch);
  // The fraction is cut after the addition: an advance of 27.6 would give 47.
  EXPECT_EQ(b->Width(), int64_t(fm.horizontalAdvance("Open") + 20));
  EXPECT_EQ(b->Height(), int64_t(fm.height() + 8));
  MivoImgView view;
  QImage img(100, 50, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  b->DrawButton(&view, &p);
  EXPECT_FALSE(p.font().underline());
  // The underline is put back, but the white pen stays on the painter, so whoever draws next with
  // it has to set a pen.
  EXPECT_EQ(p.pen().color(), QColor(255, 255, 255));
}

class Clicks : public CallbackTarget {
 public:
  int count = 0;
  const MethodTable& CallbackMethods() const override {
    // One table serves all instances, so the entry captures nothing and reaches its object through
    // the argument.
    static const MethodTable table = {{"Clicked", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         ++Self<Clicks>(t).count;
                                         return {};
                                       }}};
    return table;
  }
};

TEST(MivoImgViewButton, DoActionRunsTheActionWhenThereIsOne) {
  EXPECT_NO_THROW(MakeButton("None")->DoAction(true));
  auto target = std::make_shared<Clicks>();
  MivoImgViewButton b("Go", std::make_shared<MivoCallback>(target, "Clicked", nullptr, false), QString(), 12);
  b.DoAction(false);
  EXPECT_EQ(target->count, 1);
}

}  // namespace
