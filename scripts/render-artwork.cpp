// Renders the interface pictures from their SVG sources (src/widgets/resources/artwork.list).
// Run by scripts/render-artwork.sh after an SVG changed; the PNGs are committed, so the build
// itself never needs this tool.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// Gives a null image when the SVG does not load, which main counts as a failure. The drawing is
// stretched to width x height, so a size of another shape distorts it.
QImage Render(const QString& svg, int width, int height) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, which would show wherever the SVG draws nothing.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, width, height));
  return picture;
}

// The picture drawn over white, and its coverage as a grey mask: black where it is opaque,
// white where it is clear.
void SplitMask(const QImage& rendered, QImage& opaque, QImage& mask) {
  opaque = QImage(rendered.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  // The unnamed painter ends with this statement, so nothing still paints on the picture when it
  // is saved.
  QPainter(&opaque).drawImage(0, 0, rendered);
  mask = QImage(rendered.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < rendered.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
    uchar* to = mask.scanLine(y);
    // Premultiplying leaves alpha itself unchanged, so it is read directly: alpha 255 gives 0, 64
    // gives 191, 0 gives 255.
    for (int x = 0; x < rendered.width(); ++x) to[x] = static_cast<uchar>(255 - qAlpha(from[x]));
  }
}

bool Save(const QImage& picture, const QString& path) {
  // QImage::save creates no folders; a failure here shows up in the save below.
  QDir().mkpath(QFileInfo(path).path());
  if (picture.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-artwork <folder of artwork.list>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  QFile list(folder.filePath(QStringLiteral("artwork.list")));
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return 1;
  QTextStream in(&list);
  int failures = 0;
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.isEmpty() || f[0].startsWith(QLatin1Char('#'))) continue;
    const bool masked = f[0] == QLatin1String("masked");
    // A masked line has six fields, as in "masked a.svg a.png a-mask.png 32 16"; any other first
    // word means five, without the mask. Fields split at spaces, so no path may contain one.
    if (f.size() != (masked ? 6 : 5)) {
      std::fprintf(stderr, "bad line: %s\n", qPrintable(f.join(QLatin1Char(' '))));
      ++failures;
      continue;
    }
    // Text that is no number becomes 0, which makes a null image and is reported below as not
    // rendered.
    const int width = f[f.size() - 2].toInt();
    const int height = f[f.size() - 1].toInt();
    const QImage rendered = Render(folder.filePath(QStringLiteral("svg/") + f[1]), width, height);
    if (rendered.isNull()) {
      std::fprintf(stderr, "cannot render %s\n", qPrintable(f[1]));
      ++failures;
      continue;
    }
    if (masked) {
      QImage opaque, mask;
      SplitMask(rendered, opaque, mask);
      // The + runs both saves even if the first fails, and adds one per failure.
      failures += !Save(opaque, folder.filePath(f[2])) + !Save(mask, folder.filePath(f[3]));
    } else {
      failures += !Save(rendered, folder.filePath(f[2]));
    }
  }
  // A bad line stops no later one; it only turns the exit status to 1.
  return failures == 0 ? 0 : 1;
}
