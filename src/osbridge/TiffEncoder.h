#pragma once
// A TIFF encoder through libtiff, which, unlike Qt's writer, compresses with Deflate and
// PackBits as well as LZW, and writes 16-bit grey: a TIFF written over another keeps the other's
// compression, colours and layout. One image, interleaved, in strips or, like the file it
// replaces, in tiles: grey (8 or 16 bits) from Format_Grayscale8/16, a palette from an opaque
// Format_Indexed8, RGB or RGB with alpha (8 or 16 bits; associated where the picture's colours
// are premultiplied, else unassociated) from every other picture, a see-through palette
// included, with its colour profile and resolution. LZW and Deflate rows are written with the
// predictor of the file replaced, or, where there is none, with the horizontal one, which makes
// photos far smaller.
// Any thread; keeps nothing between calls. Errors of the library end the write, never the
// process.
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QIODevice;

namespace TiffEncoder {

// How a TIFF's pixels are laid out beside their values, as its first directory says: what a
// TIFF written in its place keeps unless the picture needs another.
struct Layout {
  // The resolution fields as the file holds them (unit: RESUNIT_NONE, _INCH or _CENTIMETER).
  struct Resolution {
    float x = 0;
    float y = 0;
    int unit = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
  };

  // libtiff's code of a lossless compression every reader knows (COMPRESSION_NONE, _LZW,
  // _ADOBE_DEFLATE, _PACKBITS); 0 for one a write cannot keep (JPEG would lose at each save).
  int compression = 0;
  int predictor = 0;  // PREDICTOR_NONE or _HORIZONTAL as the file has it; 0 for any other
  uint32_t tileWidth = 0, tileLength = 0;  // 0: strips
  std::optional<Resolution> resolution;    // none when the file has no resolution
  int width = 0, height = 0;               // the image's, to tell a turned picture

  friend bool operator==(const Layout&, const Layout&) = default;
};

// The compression a TIFF gets when neither its settings nor the file it replaces choose one.
int DefaultCompression();

// Writes picture as TIFF into device (random access, as a QBuffer) with compression, a libtiff
// code: COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE or _PACKBITS (any other is taken as the
// default), laid out like like (the file the picture replaces or copies, when it was a TIFF):
// its predictor, tiles and resolution fields (swapped where the picture was turned a quarter;
// none where it had none); without like, the picture's resolution. False with the library's or
// the device's reason in whyNot (when given).
bool Encode(const QImage& picture, QIODevice& device, int compression, QString* whyNot = nullptr,
            const std::optional<Layout>& like = std::nullopt);

}  // namespace TiffEncoder
