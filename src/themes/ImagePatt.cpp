#include "themes/ImagePatt.h"

#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "core/PlanePrefs.h"
#include "osbridge/BasicFileInfo.h"
#include "themes/StyleVal.h"
#include "themes/ThemeFiles.h"

#include <QBrush>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int64_t kMaxPattCompVersion = 100;

int64_t Width(const QImage& part) { return part.isNull() ? 0 : part.width(); }
int64_t Height(const QImage& part) { return part.isNull() ? 0 : part.height(); }

// Copies of part at its own size from (x, y) on, the last ones cut at the rectangle's far
// sides; nothing for an empty or negative span. A texture brush lays exactly those copies.
void Tile(QPainter& g, const QImage& part, int64_t x, int64_t y, int64_t w, int64_t h) {
  if (part.isNull() || w < 1 || h < 1) return;
  g.setBrushOrigin(static_cast<int>(x), static_cast<int>(y));
  g.fillRect(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)), QBrush(part));
}

void Stretch(QPainter& g, const QImage& part, int64_t x, int64_t y, int64_t w, int64_t h) {
  if (part.isNull() || w < 1 || h < 1) return;
  g.drawImage(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)), part);
}

void Place(QPainter& g, const QImage& part, int64_t x, int64_t y) {
  if (!part.isNull()) g.drawImage(QPoint(static_cast<int>(x), static_cast<int>(y)), part);
}

// An edge part along the span from..to, across at the fixed position: laid along x for the top
// and bottom edges (horizontal), along y for the left and right ones.
void DrawEdge(QPainter& g, const QImage& part, int64_t method, bool horizontal, int64_t from, int64_t to,
              int64_t across) {
  const int64_t span = to - from;
  if (part.isNull() || span < 0) return;
  const int64_t w = part.width(), h = part.height();
  if (method == ImagePatt::kTile) {
    if (horizontal) Tile(g, part, from, across, span, h);
    else Tile(g, part, across, from, w, span);
  } else if (method == ImagePatt::kCentre) {
    const int64_t at = from + (span - (horizontal ? w : h)) / 2;  // the half cut toward zero
    if (horizontal) Place(g, part, at, across);
    else Place(g, part, across, at);
  } else if (horizontal) {
    Stretch(g, part, from, across, span, h);
  } else {
    Stretch(g, part, across, from, w, span);
  }
}

}  // namespace

ImagePatt::ImagePatt(const std::filesystem::path& file) {
  if (!BasicFileInfo::IsFolderItemExist(file)) return;
  if (BasicFileInfo::FInfo_IsImageFile(file)) {
    // A plain picture is the centre alone, tiled over everything on the black background.
    imgs_[4] = ThemeFiles::OpenPicture(file);
    inited_ = !imgs_[4].isNull();
    return;
  }
  LoadDocument(file);
}

void ImagePatt::LoadDocument(const std::filesystem::path& file) {
  const PlanePrefs doc(file);
  if (doc.Name.compare(QLatin1String("Class:ImagePatt"), Qt::CaseInsensitive) != 0 ||
      doc.CompVersion > kMaxPattCompVersion)
    return;

  const std::filesystem::path folder = file.parent_path();
  const QString extension = doc.GetPrefForKey(QStringLiteral("ImgExtension"));
  for (int i = 1; i <= 9; ++i) {
    const QString number = QString::number(i);
    QImage part = ThemeFiles::OpenPicture(ThemeFiles::Child(folder, number + QLatin1Char('.') + extension));
    if (part.isNull()) continue;
    const QImage mask = ThemeFiles::OpenPicture(ThemeFiles::Child(folder, number + QStringLiteral("Mask.") + extension));
    if (!mask.isNull()) ThemeFiles::SetAlpha(part, ThemeFiles::MaskToAlpha(mask));
    imgs_[i - 1] = part;
  }

  resizeX_ = Numbers::ToInt64(StyleVal::Val(doc.GetPrefForKey(QStringLiteral("ImgResizeMethodX"))));
  resizeY_ = Numbers::ToInt64(StyleVal::Val(doc.GetPrefForKey(QStringLiteral("ImgResizeMethodY"))));
  const QString background = doc.GetPrefForKey(QStringLiteral("ColorBackground"));
  bgColor_ = background.isEmpty() ? QColor(255, 255, 255) : CreateColor(background);
  infoCreator_ = doc.GetPrefForKey(QStringLiteral("Info_Creator"));
  infoMessage_ = doc.GetPrefForKey(QStringLiteral("Info_Message"));
  infoUrl_ = doc.GetPrefForKey(QStringLiteral("Info_URL"));
  inited_ = true;
}

QColor ImagePatt::CreateColor(const QString& text) {
  return StyleVal::HasColorPrefix(text) ? StyleVal::ColorFromHexText(text) : StyleVal::ColorFromFields(text);
}

QImage ImagePatt::Part(int number) const {
  return number >= 1 && number <= 9 ? imgs_[static_cast<size_t>(number - 1)] : QImage();
}

QImage ImagePatt::CreateImg(int64_t width, int64_t height) const {
  if (width < 1 || height < 1) return {};
  QImage result = MPicMng::NewMPicture(width, height, 32, 1, 1);
  QPainter g(&result);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  // White is the allocator's blank, so a white background needs no fill.
  if (bgColor_.rgba() != qRgb(255, 255, 255)) g.fillRect(result.rect(), bgColor_);

  const auto& p = imgs_;  // part n at p[n - 1]
  // Only the corners size the grid.
  const int64_t x1 = std::max(Width(p[0]), Width(p[6]));
  const int64_t x2 = width - std::max(Width(p[2]), Width(p[8]));
  const int64_t y1 = std::max(Height(p[0]), Height(p[2]));
  const int64_t y2 = height - std::max(Height(p[6]), Height(p[8]));

  Tile(g, p[4], x1, y1, x2 - x1, y2 - y1);
  DrawEdge(g, p[1], resizeX_, true, x1, x2, 0);
  DrawEdge(g, p[7], resizeX_, true, x1, x2, height - Height(p[7]));
  DrawEdge(g, p[3], resizeY_, false, y1, y2, 0);
  DrawEdge(g, p[5], resizeY_, false, y1, y2, width - Width(p[5]));
  Place(g, p[0], 0, 0);
  Place(g, p[2], x2, 0);
  Place(g, p[6], 0, y2);
  Place(g, p[8], x2, y2);
  return result;
}
