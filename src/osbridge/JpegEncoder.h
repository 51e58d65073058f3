#pragma once
// A JPEG encoder through libjpeg, which, unlike Qt's writer, sets each component's sampling
// factors: a JPEG written in place of another keeps the other's chroma resolution (4:4:4, 4:2:2,
// 4:2:0) and its progressive coding and, unless a quality is asked for, a quality near its own.
// Otherwise baseline; YCbCr, or one grey component for a picture stored as grey (as
// PictureForm::Shaped makes a grey file's picture while every pixel is grey); with the
// picture's colour profile, resolution and texts as Qt's writer writes them, or, given the
// layout of a JPEG it replaces, its JFIF density. Any thread; keeps nothing between calls. Errors
// of the library end the write or read, never the process.
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace JpegEncoder {

// A JFIF header's density: unit 0 (x and y state only their ratio), 1 (dots per inch) or 2 (dots
// per centimetre).
struct Density {
  int unit = 0;
  int x = 1;
  int y = 1;
  friend bool operator==(const Density&, const Density&) = default;
};

// How a JPEG's pixels were stored: the sampling factors (horizontal, vertical) of each component,
// luminance first (one pair for a grey JPEG), the quality (1 to 100) whose standard tables come
// nearest its luminance table (-1 when it has none), whether it is coded progressively, its JFIF
// header's density and its size.
struct Layout {
  std::vector<std::pair<int, int>> sampling;
  int quality = -1;
  bool progressive = false;
  // None where the file has no JFIF header (a camera's, with EXIF alone): none is written.
  std::optional<Density> density = Density{};
  // The resolution its EXIF states (IFD0's, with the unit as EXIF counts it: 1 none, 2 inch, 3
  // centimetre), what readers take where there is no JFIF header; none where it states none.
  struct ExifResolution {
    double x = 0;
    double y = 0;
    int unit = 2;
    friend bool operator==(const ExifResolution&, const ExifResolution&) = default;
  };
  std::optional<ExifResolution> exifResolution = std::nullopt;
  QSize size = QSize();

  friend bool operator==(const Layout&, const Layout&) = default;
};

// The layout of a JPEG file, from its header alone; nothing for any other file.
std::optional<Layout> ReadLayout(const std::filesystem::path& file);
// The same for a JPEG held in memory.
std::optional<Layout> ReadLayout(const QByteArray& jpeg);

// Writes picture as JPEG into device at quality (0 to 100) with the sampling factors of like when
// it has one per component written, else the library's (4:2:0), like's JFIF density (no JFIF
// header without one) and like's progressive coding; in one grey component where picture is
// stored as grey (Format_Grayscale8 or 16, or a grey palette), without its colour profile (an
// RGB one); comment, when given, as its comment, else the picture's texts. False with the
// library's or the device's reason in whyNot (when given). An alpha channel is dropped
// as it stands: lay the picture on a background first.
bool Encode(const QImage& picture, QIODevice& device, int quality, const Layout& like = {},
            QString* whyNot = nullptr, const std::optional<QString>& comment = std::nullopt);

}  // namespace JpegEncoder
