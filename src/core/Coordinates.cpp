/*
 * Computes with integer rectangles, points and sizes, and converts them to framework rectangles,
 * text and byte images. For structures of integers, IntImage writes the fields through Put and
 * ReadInts reads them back through Get, filling the structure in declaration order; each ToBytes
 * must therefore list its fields in that order. Structures of doubles go through Put and Get
 * directly, as bit patterns.
 */
#include "core/Coordinates.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <tuple>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace Coordinates {

bool IsIn(sRect r, int64_t px, int64_t py) {
  return r.x <= px && px <= r.x + r.w && r.y <= py && py <= r.y + r.h;
}

sRect sRectAnd(sRect a, sRect b) {
  const int64_t x = std::max(a.x, b.x);
  const int64_t w = std::min(a.x + a.w, b.x + b.w) - x;
  const int64_t y = std::max(a.y, b.y);
  const int64_t h = std::min(a.y + a.h, b.y + b.h) - y;
  // Spans that only touch end up here: x 0 with w 10 against x 10 with w 5 gives a width of 10 -
  // 10 = 0.
  if (w < 1 || h < 1) return {};
  return {x, y, w, h};
}

// Each piece runs past one corner of r2 and stops at the next, so no pixel is given twice. For r1
// (0,0,10,10) and r2 (3,3,4,4) the pieces are left (0,3,3,7), top (0,0,7,3), right (7,0,3,7) and
// bottom (3,7,7,3): 84 pixels, which is 100 less the 16 of r2. If the two do not meet, the pieces
// still add up to r1, but there may be several of them.
std::vector<sRect> sRectSub(sRect r1, sRect r2) {
  const int64_t l1 = r1.x, t1 = r1.y, rt1 = r1.x + r1.w, b1 = r1.y + r1.h;
  const int64_t l2 = r2.x, t2 = r2.y, rt2 = r2.x + r2.w, b2 = r2.y + r2.h;

  sRect left;
  left.x = l1;
  left.y = std::max(t1, t2);
  left.w = std::min(l2, rt1) - l1;
  left.h = b1 - left.y;

  sRect top;
  top.x = l1;
  top.y = t1;
  top.w = std::min(rt2, rt1) - l1;
  top.h = std::min(t2, b1) - t1;

  sRect right;
  right.x = std::max(l1, rt2);
  right.y = t1;
  right.w = rt1 - right.x;
  right.h = std::min(b2, b1) - t1;

  sRect bottom;
  bottom.x = std::max(l1, l2);
  bottom.y = std::max(t1, b2);
  bottom.w = rt1 - bottom.x;
  bottom.h = b1 - bottom.y;

  std::vector<sRect> pieces;
  for (const sRect& piece : {left, top, right, bottom}) {
    // A side on which r2 reaches or passes the edge of r1 yields a zero or negative size here.
    if (piece.w >= 1 && piece.h >= 1) pieces.push_back(piece);
  }
  return pieces;
}

// The origin moves by the negative size before the sign is flipped: (10,10,-4,6) becomes
// (6,10,4,6).
sRect sRectNormalize(sRect r) {
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  return r;
}

sRect sRectMake(int64_t x, int64_t y, int64_t w, int64_t h, bool normalize) {
  const sRect r{x, y, w, h};
  return normalize ? sRectNormalize(r) : r;
}

sRect sRectShift(sRect r, int64_t dx, int64_t dy) { return {r.x + dx, r.y + dy, r.w, r.h}; }

// The result is not normalized: shrinking a width of 10 by 6 on each side gives -2.
sRect sRectOffset(sRect r, int64_t dx, int64_t dy) {
  return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy};
}

sRect sRectOffset(sRect r, int64_t d) { return sRectOffset(r, d, d); }

sSize GetSize(int64_t w, int64_t h) { return {w, h}; }

double Distance(sPoint a, sPoint b) {
  const int64_t dx = a.x - b.x;
  const int64_t dy = a.y - b.y;
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

QString SizeToString(sSize s) {
  return QStringLiteral("[w=%1,h=%2]").arg(s.w).arg(s.h);
}

sRect RBRectToSRect(const std::optional<QRect>& r) {
  if (!r) return {};
  return {r->left(), r->top(), r->width(), r->height()};
}

namespace {

// Clamping comes before the cast because a plain narrowing would lose the high bits: 3,000,000,000
// becomes 2,147,483,647.
int Clamp32(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// The byte order is set explicitly, so an image does not depend on the machine that writes it. The
// value 1 starts with byte 01 in little-endian form and ends with it in big-endian form.
void Put(QByteArray& out, uint64_t bits, bool bigEndian) {
  char bytes[8];
  if (bigEndian) {
    qToBigEndian(bits, bytes);
  } else {
    qToLittleEndian(bits, bytes);
  }
  out.append(bytes, 8);
}

// Does not check index; callers compare the image's size first. Index 1 reads bytes 8 to 15.
uint64_t Get(const QByteArray& in, int index, bool bigEndian) {
  const char* p = in.constData() + index * 8;
  return bigEndian ? qFromBigEndian<uint64_t>(p) : qFromLittleEndian<uint64_t>(p);
}

QByteArray IntImage(std::initializer_list<int64_t> fields, bool bigEndian) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(fields.size() * 8));
  for (int64_t f : fields) Put(out, static_cast<uint64_t>(f), bigEndian);
  return out;
}

// Reads an image of N 64-bit integer fields into T; false unless it has exactly that size.
template <typename T, size_t N>
bool ReadInts(const QByteArray& in, T& out, bool bigEndian) {
  if (in.size() != static_cast<qsizetype>(N * 8)) return false;
  std::array<int64_t, N> fields{};
  for (size_t i = 0; i < N; ++i) fields[i] = static_cast<int64_t>(Get(in, static_cast<int>(i), bigEndian));
  // Unpacks the array into T's aggregate initializer, so N must equal the number of fields in T:
  // with a smaller N the remaining fields would silently keep their default of 0. Assigning only
  // here leaves out untouched when the size is wrong.
  out = std::apply([](auto... f) { return T{f...}; }, fields);
  return true;
}

}  // namespace

QRect sRectToRBRect(sRect r) { return QRect(Clamp32(r.x), Clamp32(r.y), Clamp32(r.w), Clamp32(r.h)); }

QByteArray ToBytes(const sRect& v, bool bigEndian) { return IntImage({v.x, v.y, v.w, v.h}, bigEndian); }
QByteArray ToBytes(const sPoint& v, bool bigEndian) { return IntImage({v.x, v.y}, bigEndian); }
QByteArray ToBytes(const sSize& v, bool bigEndian) { return IntImage({v.w, v.h}, bigEndian); }
QByteArray ToBytes(const sRange& v, bool bigEndian) { return IntImage({v.start, v.length}, bigEndian); }
QByteArray ToBytes(const sBorder& v, bool bigEndian) {
  return IntImage({v.top, v.right, v.bottom, v.left}, bigEndian);
}
QByteArray ToBytes(const sSizeDbl& v, bool bigEndian) {
  QByteArray out;
  // Copies the bits rather than converting the number, so fractions survive exactly.
  Put(out, std::bit_cast<uint64_t>(v.w), bigEndian);
  Put(out, std::bit_cast<uint64_t>(v.h), bigEndian);
  return out;
}

bool FromBytes(const QByteArray& bytes, sRect& out, bool bigEndian) { return ReadInts<sRect, 4>(bytes, out, bigEndian); }
bool FromBytes(const QByteArray& bytes, sPoint& out, bool bigEndian) { return ReadInts<sPoint, 2>(bytes, out, bigEndian); }
bool FromBytes(const QByteArray& bytes, sSize& out, bool bigEndian) { return ReadInts<sSize, 2>(bytes, out, bigEndian); }
bool FromBytes(const QByteArray& bytes, sRange& out, bool bigEndian) { return ReadInts<sRange, 2>(bytes, out, bigEndian); }
bool FromBytes(const QByteArray& bytes, sBorder& out, bool bigEndian) { return ReadInts<sBorder, 4>(bytes, out, bigEndian); }
bool FromBytes(const QByteArray& bytes, sSizeDbl& out, bool bigEndian) {
  if (bytes.size() != 16) return false;
  out = {std::bit_cast<double>(Get(bytes, 0, bigEndian)), std::bit_cast<double>(Get(bytes, 1, bigEndian))};
  return true;
}

}  // namespace Coordinates
