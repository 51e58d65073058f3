#pragma once
// The styled half of the file cell: its minimum size, where the picture and the name go, which
// points react to the mouse, and how it is drawn in the theme's cell style
// ("app.folderView.panel", or "app.folderView.panel.pickup" for pickup folders). The value half
// (settings and cell pictures) is in fileops/OrvelFileView.h.
//
// Any thread: the grid panel, dialogs and printing draw on the main thread, the side folder
// preview on workers (QImage painters only). The two style graphics are made once, then only
// read.
#include "core/Coordinates.h"
#include "fileops/OrvelFileView.h"
#include "fileops/OrvelFileViewSettings.h"

#include <QFontMetricsF>
#include <QImage>

#include <cstdint>
#include <memory>

class OrvelFile;
class OrvelStyleGraphics;
class QPainter;

namespace OrvelFileView {

// Where the picture sits: centred above the name, or at the left edge with the name to its
// right (pictures of 48 points or less).
enum class ImgPosition { Above = 0, Left = 1 };

// The style graphics of the cell style, made on first use and kept for the run.
std::shared_ptr<OrvelStyleGraphics> StyleGraphics(bool isPickup);
// "textSize" of the cell style; 0 when unset.
int64_t StyleTextSize(bool isPickup);
// "textFont" at pixel size "textSize" of the cell style (the application's font and size
// where they are unset).
QFont StyleTextFont(bool isPickup);

ImgPosition GetImgPosition(const OrvelFileViewSettings& settings);
// The smallest cell that holds the picture and a line of text.
int64_t MinWidth(const OrvelFileViewSettings& settings);
int64_t MinHeight(const OrvelFileViewSettings& settings);
int64_t MaxImgSize(const OrvelFileViewSettings& settings);

// The picture's square and the name's area in cell coordinates, for a name line textHeight
// high and a name textWidth wide. A name area below 1 wide means no name is drawn.
Coordinates::sRect GetImgAria(const OrvelFileViewSettings& settings, double textHeight);
Coordinates::sRect GetTextAria(const OrvelFileViewSettings& settings, double textHeight, double textWidth);

// Hit tests in cell coordinates, edges included. The name area is that of 25 spaces in the
// style's text size, so every cell has the same clickable name width.
bool IsPointSelectable(const OrvelFileViewSettings& settings, int64_t x, int64_t y);
bool IsPointNameEdit(const OrvelFileViewSettings& settings, int64_t x, int64_t y);

// Draws the cell of file with its top-left corner at (x, y) of g, in points. With loadNow
// false only a preview the item already holds is drawn, else its icon; with loadNow true a
// missing preview is made on the spot (slow: never on the main thread's paint). Leaves the
// painter's font, colour and, for pickup cells, italic as it last set them. Throws what the
// item throws. A selected item is drawn as selected unless selection is Plain (a printed sheet).
enum class SelectionLook { Shown, Plain };
void PlotImgView(const OrvelFileViewSettings& settings, QPainter& g, OrvelFile& file, int64_t x, int64_t y,
                 bool loadNow, SelectionLook selection = SelectionLook::Shown);

// The picture scaled to fit the area (enlarged or reduced) and centred in it.
void PaintPictureContain(QPainter& g, const QImage& picture, Coordinates::sRect area);

// The cell painter that GetImgView uses once the file panels are registered.
void PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow);

}  // namespace OrvelFileView
