/*
 * Holds a convolution filter, reads and writes it as comma-separated text, and applies it to a
 * picture. ReadText and Archive depend on the same field order, so a change to one needs the same
 * change in the other. A Size below 1 marks a filter without a table, and AcceptFilterToPicture
 * then leaves the picture alone. The filtered pixels go into a separate image that is drawn over
 * the picture at the end; until then Progress reports the rows done and ShouldStop can end the
 * run.
 */
#include "picedit/PictureFilter.h"

#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "fileops/FileAction.h"
#include "messages/MC.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <QLocale>

namespace {

// Brings a side down to an odd number, so that the table has a centre cell: 4 gives 2 * (3 / 2) +
// 1 = 3, and 5 stays 5. Outside 1..kMaxSize the answer is 0, which means no table.
int64_t OddSideOf(int64_t size) { return size < 1 || size > PictureFilter::kMaxSize ? 0 : 2 * ((size - 1) / 2) + 1; }

double Luminance(int64_t r, int64_t g, int64_t b) { return 0.3 * r + 0.59 * g + 0.11 * b; }

int FilterChannel(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, 255)); }

// A filtered value kept where the paint modes' products and differences with a channel stay far
// inside 64 bits (a tiny weight makes any sum huge); every mode gives the same colour for it as
// for the value itself, which is far outside 0..255 either way.
constexpr int64_t kFilteredLimit = int64_t(1) << 40;
int64_t FilteredValue(double value) {
  return std::clamp<int64_t>(Numbers::ToInt64(value), -kFilteredLimit, kFilteredLimit);
}

// The fields of a text form one after the other; past the end, or after a field without its
// comma, every field reads 0.
class FieldReader {
 public:
  // Keeps a reference, so text must outlive the reader.
  explicit FieldReader(const QByteArray& text) : text_(text) {}

  // The next field as written ("" past the end).
  QString NextField() {
    if (pos_ < 0) return {};
    const qsizetype comma = text_.indexOf(',', pos_);
    const QByteArray field = text_.mid(pos_, comma < 0 ? -1 : comma - pos_);
    pos_ = comma < 0 ? -1 : comma + 1;
    return QString::fromLatin1(field);
  }
  double Next() { return Numbers::Val(NextField()); }
  int64_t NextInteger() { return Numbers::ToInt64(Next()); }

 private:
  const QByteArray& text_;
  qsizetype pos_ = 0;
};

}  // namespace

// Starts with an identity table: the single 1 in the centre makes each sum equal to the pixel
// itself, before Weight and PaintMode are applied.
PictureFilter::PictureFilter(int64_t size) : Size(OddSideOf(size)) {
  if (Size < 1) return;
  FilterTable.assign(size_t(Size), std::vector<int64_t>(size_t(Size), 0));
  const int64_t centre = (Size - 1) / 2;
  FilterTable[size_t(centre)][size_t(centre)] = 1;
}

// The shortest text that reads back to the same weight; integral weights without a point.
QByteArray PictureFilter::WeightText(double weight) {
  // Below 1e15 the cast to qint64 is exact. 9.0 is written as 9, while 0.1 takes the line below.
  if (std::isfinite(weight) && weight == std::trunc(weight) && std::abs(weight) < 1e15)
    return QByteArray::number(static_cast<qint64>(weight));
  return QByteArray::number(weight, 'g', QLocale::FloatingPointShortest);
}

// Progress and ShouldStop are left out: a stop asked of the original does not reach the copy. The
// table's cells are copied, so changing them in one filter leaves the other as it was.
PictureFilter::PictureFilter(const PictureFilter& other)
    : Object(),
      Archivable(),
      FilterTable(other.FilterTable),
      Weight(other.Weight),
      PaintMode(other.PaintMode),
      Alpher(other.Alpher),
      Size(other.Size) {}

// The order is Size, Weight, the cells row by row, PaintMode and Alpher, each followed by a comma.
// Size 1, Weight 2.5, cell 3 and PaintMode 1 begin the text with "1,2.5,3,1,".
QByteArray PictureFilter::Archive() {
  QByteArray text = QByteArray::number(Size) + ',' + WeightText(Weight) + ',';
  for (int64_t y = 0; y < Size; ++y)
    for (int64_t x = 0; x < Size; ++x) text += QByteArray::number(FilterTable[size_t(y)][size_t(x)]) + ',';
  text += QByteArray::number(PaintMode) + ',';
  text += Numbers::Format(Alpher, QStringLiteral("0.000")).toLatin1() + ',';
  return text;
}

bool PictureFilter::ReadText(const QByteArray& text, QString* whyNot) {
  FieldReader fields(text);
  Size = fields.NextInteger();
  Weight = fields.Next();
  // Checked before the table is allocated, so a huge number in the text cannot ask for huge
  // memory. An even side is kept as it is, unlike in the constructor.
  const bool usable = Size >= 1 && Size <= kMaxSize;
  FilterTable.assign(usable ? size_t(Size) : 0, std::vector<int64_t>(usable ? size_t(Size) : 0, 0));
  if (!usable) Size = Size > kMaxSize ? 0 : Size;
  QString refused;
  bool accepted = true;
  for (int64_t y = 0; y < Size && usable; ++y)
    for (int64_t x = 0; x < Size; ++x) {
      const QString cell = fields.NextField();
      const int64_t number = Numbers::ToInt64(Numbers::Val(cell));
      // Reading goes on after a bad cell, so that PaintMode and Alpher still come from their own
      // fields; the first bad cell is the one reported.
      if (accepted && (number < kMinCell || number > kMaxCell)) {
        accepted = false;
        refused = cell.trimmed();
      }
      FilterTable[size_t(y)][size_t(x)] = number;
    }
  PaintMode = fields.NextInteger();
  Alpher = fields.Next();
  if (accepted) return true;
  // A refused filter keeps the Weight, PaintMode and Alpher just read, but without a table it
  // changes no picture.
  Size = 0;
  FilterTable.clear();
  if (whyNot)
    *whyNot = MC::FillMsg(MC::Msg_Filter_CellOutOfRange(), refused,
                          QString::number(kMinCell) + QStringLiteral(" 〜 ") + QString::number(kMaxCell));
  return false;
}

bool PictureFilter::InitWithFolderItem(const std::filesystem::path& file, QString* whyNot) {
  // An empty path, like a file that does not open, counts as success and leaves the filter as it
  // was; false comes only from a cell out of range.
  if (file.empty()) return true;
  const std::unique_ptr<QFile> in = FileAction::OpenTextFile(file);
  if (!in) return true;
  // The filter is the first line alone; later lines are not read.
  QByteArray line = in->readLine();
  in->close();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return ReadText(line, whyNot);
}

void PictureFilter::AcceptFilterToPicture(QImage& picture) {
  if (Size < 1 || picture.isNull()) return;
  const int w = picture.width();
  const int h = picture.height();
  // The source as plain colours; the picture itself is changed only at the end.
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage filtered = MPicMng::NewMPicture(w, h, 32, 1, 1);
  // A weight of zero would divide by zero, so it counts as 1, as do infinity and NaN.
  const double weight = Weight == 0 || !std::isfinite(Weight) ? 1.0 : Weight;
  const double c = double(Size - 1) / 2;
  // Alpher 0 gives alpha 255, the filtered picture alone; 1 gives alpha 0, the picture as it was;
  // 0.5 gives grey 127 and alpha 128.
  const int64_t grey = std::clamp<int64_t>(Numbers::ToInt64(255 * Alpher), 0, 255);
  const int alpha = int(255 - grey);

  // A position outside the picture reads the nearest border pixel, so the whole table counts at
  // the edges too.
  auto at = [&](int x, int y) {
    return reinterpret_cast<const QRgb*>(source.constScanLine(std::clamp(y, 0, h - 1)))[std::clamp(x, 0, w - 1)];
  };
  for (int i = 0; i < h; ++i) {
    Progress = static_cast<int64_t>(double(i) / h * 100);
    // The exchange clears the request as it reads it, so it does not stop the next run as well.
    // The picture has not been touched yet.
    if (ShouldStop.exchange(false)) return;
    auto* out = reinterpret_cast<QRgb*>(filtered.scanLine(i));
    for (int j = 0; j < w; ++j) {
      int64_t sumR = 0, sumG = 0, sumB = 0;
      for (int64_t y = 0; y < Size; ++y) {
        const std::vector<int64_t>& cells = FilterTable[size_t(y)];
        // For side 3, c is 1 and rows i - 1 to i + 1 are read. For side 4, c is 1.5 and truncation
        // gives i - 2 to i + 1, away from the top edge.
        const int ny = static_cast<int>(i + y - c);
        for (int64_t x = 0; x < Size; ++x) {
          const QRgb n = at(static_cast<int>(j + x - c), ny);
          sumR += qRed(n) * cells[size_t(x)];
          sumG += qGreen(n) * cells[size_t(x)];
          sumB += qBlue(n) * cells[size_t(x)];
        }
      }
      // Nine cells of 1 with weight 9 over an even 90 give 810 / 9 = 90.
      const int64_t fr = FilteredValue(sumR / weight);
      const int64_t fg = FilteredValue(sumG / weight);
      const int64_t fb = FilteredValue(sumB / weight);
      const QRgb s = at(j, i);
      const int64_t sr = qRed(s), sg = qGreen(s), sb = qBlue(s);
      int64_t r = 0, g = 0, b = 0;
      // The filtered values may lie outside 0..255 here; clamping waits until the mode is done.
      // Mode 1 multiplies (200 and 100 give 20000 / 255, so 78) and mode 4 takes the distance (30
      // and 80 give 50).
      switch (PaintMode) {
        case 0:
          r = fr, g = fg, b = fb;
          break;
        case 1:
          r = Numbers::ToInt64(double(sr * fr) / 255);
          g = Numbers::ToInt64(double(sg * fg) / 255);
          b = Numbers::ToInt64(double(sb * fb) / 255);
          break;
        case 2:
        case 3: {
          const double lf = Luminance(fr, fg, fb), ls = Luminance(sr, sg, sb);
          // The three channels come from the same side: the brighter pixel in mode 2, the darker
          // in mode 3. Equal luminance keeps the source.
          const bool takeFiltered = PaintMode == 2 ? lf > ls : ls > lf;
          r = takeFiltered ? fr : sr, g = takeFiltered ? fg : sg, b = takeFiltered ? fb : sb;
          break;
        }
        case 4:
          r = std::abs(sr - fr), g = std::abs(sg - fg), b = std::abs(sb - fb);
          break;
        default:
          continue;  // the new picture's white stays
      }
      out[j] = qRgb(FilterChannel(r), FilterChannel(g), FilterChannel(b));
    }
  }
  // The mask's grey G lets the source through: alpha 255 - G over the picture.
  if (alpha < 255) {
    for (int i = 0; i < h; ++i) {
      auto* out = reinterpret_cast<QRgb*>(filtered.scanLine(i));
      // Colours are stored multiplied by their alpha: 200 at alpha 128 becomes 100.
      for (int j = 0; j < w; ++j) out[j] = qPremultiply(qRgba(qRed(out[j]), qGreen(out[j]), qBlue(out[j]), alpha));
    }
  }
  // QPainter cannot paint on some formats, such as indexed ones. Anything but these three is
  // converted first, so the caller's picture may come back in another format.
  if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_ARGB32 &&
      picture.format() != QImage::Format_RGB32)
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  // Below alpha 255 this blends: a filtered 200 at alpha 128 over a 50 gives about 125.
  painter.drawImage(0, 0, filtered);
}
