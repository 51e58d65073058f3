#pragma once
// Integer geometry values of all drawing and layout code, and the functions on rectangles.
// Every structure is a plain value; every function takes its arguments by value, returns a new
// value and keeps no state, so all of them are safe on any thread.
//
// Rectangles are spans of pixels: (x, y, w, h) covers x .. x + w - 1 and y .. y + h - 1 for
// sRectAnd and sRectSub (touching rectangles do not intersect); IsIn alone counts the right and
// bottom edges as inside.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace Coordinates {

struct sRect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t w = 0;
  int64_t h = 0;
  bool operator==(const sRect&) const = default;
};

struct sPoint {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const sPoint&) const = default;
};

struct sSize {
  int64_t w = 0;
  int64_t h = 0;
  bool operator==(const sSize&) const = default;
};

// The first position of a run of items and the number of items in it.
struct sRange {
  int64_t start = 0;
  int64_t length = 0;
  bool operator==(const sRange&) const = default;
};

// Widths of the four edges of an inner margin.
struct sBorder {
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  int64_t left = 0;
  bool operator==(const sBorder&) const = default;
};

struct sSizeDbl {
  double w = 0;
  double h = 0;
  bool operator==(const sSizeDbl&) const = default;
};

// Names one field of an sRect (the selection-size dialog edits one at a time).
enum class RectMember : int { x = 1, y = 2, w = 3, h = 4 };

// True when x <= px <= x + w and y <= py <= y + h.
bool IsIn(sRect r, int64_t px, int64_t py);
// The pixels both cover; (0, 0, 0, 0) unless they overlap by at least one pixel each way.
sRect sRectAnd(sRect a, sRect b);
// The pixels of r1 outside r2 as up to four pieces, in the order left, top, right, bottom
// (a pinwheel around r2); empty pieces are left out, so r2 covering r1 gives none.
std::vector<sRect> sRectSub(sRect r1, sRect r2);
// The same area with a non-negative width and height.
sRect sRectNormalize(sRect r);
sRect sRectMake(int64_t x, int64_t y, int64_t w, int64_t h, bool normalize);
sRect sRectShift(sRect r, int64_t dx, int64_t dy);
// Grown by dx on the left and right and by dy at the top and bottom; negative values shrink.
sRect sRectOffset(sRect r, int64_t dx, int64_t dy);
sRect sRectOffset(sRect r, int64_t d);
sSize GetSize(int64_t w, int64_t h);
double Distance(sPoint a, sPoint b);
// "[w=640,h=480]"
QString SizeToString(sSize s);
// Left, top, width and height of a framework rectangle; (0, 0, 0, 0) for none.
sRect RBRectToSRect(const std::optional<QRect>& r);
// Values outside the framework's 32-bit range saturate.
QRect sRectToRBRect(sRect r);

// Byte images, as stored in archives and settings: the fields in declaration order, 8 bytes
// each, little-endian unless bigEndian (each field's bytes reversed).
QByteArray ToBytes(const sRect& v, bool bigEndian = false);
QByteArray ToBytes(const sPoint& v, bool bigEndian = false);
QByteArray ToBytes(const sSize& v, bool bigEndian = false);
QByteArray ToBytes(const sRange& v, bool bigEndian = false);
QByteArray ToBytes(const sBorder& v, bool bigEndian = false);
QByteArray ToBytes(const sSizeDbl& v, bool bigEndian = false);

// Reads an image written by ToBytes; false (and out unchanged) unless bytes has exactly the
// structure's size.
bool FromBytes(const QByteArray& bytes, sRect& out, bool bigEndian = false);
bool FromBytes(const QByteArray& bytes, sPoint& out, bool bigEndian = false);
bool FromBytes(const QByteArray& bytes, sSize& out, bool bigEndian = false);
bool FromBytes(const QByteArray& bytes, sRange& out, bool bigEndian = false);
bool FromBytes(const QByteArray& bytes, sBorder& out, bool bigEndian = false);
bool FromBytes(const QByteArray& bytes, sSizeDbl& out, bool bigEndian = false);

}  // namespace Coordinates
