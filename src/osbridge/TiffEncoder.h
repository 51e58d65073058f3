#pragma once
// A TIFF encoder through libtiff, which, unlike Qt's writer, compresses with Deflate and
// PackBits as well as LZW, and writes 16-bit grey: a TIFF written over another keeps the other's
// compression, colours and layout. One image, in strips or, like the file it replaces, in tiles,
// its samples interleaved or, like the file, each in a plane of its own: grey (8 or 16 bits, or 1
// bit where the file replaced had it and the pixels are black and white) from
// Format_Grayscale8/16, a palette from an opaque
// Format_Indexed8, RGB or RGB with alpha (8 or 16 bits; associated where the picture's colours
// are premultiplied, else unassociated) from every other picture, a see-through palette
// included, with its colour profile. LZW and Deflate rows are written with the
// predictor of the file replaced, or, where there is none, with the horizontal one, which makes
// photos far smaller.
// Any thread; keeps nothing between calls. Errors of the library end the write, never the
// process.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace TiffEncoder {

// How a TIFF's pixels are laid out beside their values, and the fields that describe its picture,
// as its first directory says: what a TIFF written in its place keeps unless the picture needs
// another.
struct Layout {
  // The resolution fields (unit: RESUNIT_NONE, _INCH or _CENTIMETER).
  struct Resolution {
    float x = 0;
    float y = 0;
    int unit = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
  };

  // libtiff's code of a lossless compression every reader knows (COMPRESSION_NONE, _LZW,
  // _ADOBE_DEFLATE, _PACKBITS, and for a bilevel file _CCITTRLE, _CCITTFAX3 and _CCITTFAX4);
  // 0 for one a write cannot keep (JPEG would lose at each save).
  int compression = 0;
  int predictor = 0;  // PREDICTOR_NONE or _HORIZONTAL as the file has it; 0 for any other
  uint32_t tileWidth = 0, tileLength = 0;  // 0: strips
  // The resolution fields written; none writes none. (A file's own is PictureForm::resolution,
  // which the writer puts here, turned with the picture.)
  std::optional<Resolution> resolution;
  // A grey file's photometric interpretation (PHOTOMETRIC_MINISBLACK or _MINISWHITE) and bits a
  // sample: grey is written the way round the file had it, and 1 bit a sample while every pixel
  // is black or white. 0 for any other file.
  uint16_t greyPhotometric = 0;
  uint16_t greyBits = 0;
  // Fields no edit changes, as the file held them.
  uint16_t fillOrder = 0;            // 0: not stated
  std::vector<float> whitePoint;     // x, y; empty: not stated
  std::vector<float> primaries;      // red, green, blue x, y; empty: not stated
  std::optional<std::pair<uint16_t, uint16_t>> pageNumber;
  std::optional<uint32_t> subfileType;  // NewSubfileType
  bool unsignedSamples = false;         // SampleFormat stated, as unsigned integers
  std::optional<uint32_t> faxOptions;   // T4Options or T6Options of a CCITT compression
  // Text fields written (TIFFTAG_IMAGEDESCRIPTION, _ARTIST...), each tag with its value.
  std::vector<std::pair<uint32_t, QByteArray>> texts;
  // Each sample in a plane of its own (PLANARCONFIG_SEPARATE), as the file had its RGB (and
  // alpha) samples; false: interleaved.
  bool planar = false;
  // The pages (directories) the file holds; the picture is its first, a write over it or a TIFF
  // made from it keeps the others (AppendPages).
  int pages = 1;

  friend bool operator==(const Layout&, const Layout&) = default;
};

// The compression a TIFF gets when neither its settings nor the file it replaces choose one.
int DefaultCompression();

// Writes picture as TIFF into device (random access, as a QBuffer) with compression, a libtiff
// code: COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE or _PACKBITS (any other is taken as the
// default; a CCITT one only for bilevel rows), laid out like like (the file the picture replaces
// or copies): its predictor, tiles, grey storage and fields, its resolution fields and texts;
// without like, none of these. False with the library's or the device's reason in
// whyNot (when given).
bool Encode(const QImage& picture, QIODevice& device, int compression, QString* whyNot = nullptr,
            const std::optional<Layout>& like = std::nullopt);

// Appends to tiff, a whole TIFF in memory, the pages after the first of the TIFF file source, each
// as it is there: its fields, its metadata (XMP, IPTC, Photoshop's resources, and its EXIF
// directory, with the interoperability directory it points at, and GPS directory, each copied
// with the page pointing at the copy), its samples' bytes in their own coding, never decoded,
// and its reduced-resolution images (sub-directories), copied the same way. A pointer to no
// directory libtiff reads is dropped. Nothing to append for a source of one page.
// False, tiff as it was, with the library's reason in whyNot (when given), where a page cannot be
// copied (a coding this library cannot write, a directory it cannot write again).
bool AppendPages(QByteArray& tiff, const std::filesystem::path& source, QString* whyNot = nullptr);

}  // namespace TiffEncoder
