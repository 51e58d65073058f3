#pragma once
// How a picture file stores its pixels, beside the pixels themselves: grey, a palette or full
// colour and at how many bits, whether it has alpha, its resolution, a TIFF's compression, layout
// and the fields that describe its picture, a JPEG's sampling and quality, and the PNG chunks
// that describe the picture without being pixels (its texts, time of last change, resolution,
// background colour, significant bits, gamma and primaries when no profile came with them, and
// the chunks marked safe to copy). A picture's decoders hand over pixels only; this is read from the same file, from its
// headers alone (never its pixels; only a regular file is opened, never a pipe or a device), and
// given to the encoder that writes the picture over the
// file or in its place (PictureWrite), so that a save keeps the file's form unless the pixels
// need another: a grey picture painted in colour becomes colour, a palette picture with more
// colours than a palette holds becomes the smallest lossless form without one.
// Any thread; a value, keeps nothing between calls. A file that cannot be read, whose format has
// nothing of this, or whose header states what no such file holds (a PNG of depth 0), gives the
// empty form (Colours::Unknown), which asks for nothing.
#include "osbridge/JpegEncoder.h"
#include "osbridge/TiffEncoder.h"

#include <QByteArray>
#include <QImage>
#include <QRgba64>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

struct PictureForm {
  enum class Colours { Unknown, Grey, Palette, Colour };

  // A chunk of a PNG as the file holds it: its four-letter type, its data and where it stood.
  enum class Place { BeforePalette, BeforeData, AfterData };
  struct Chunk {
    QByteArray type;
    QByteArray data;
    Place place = Place::BeforeData;
    friend bool operator==(const Chunk&, const Chunk&) = default;
  };

  // A resolution as a file states it: dots a unit along x and along y, or, without a unit, only
  // their ratio (a JPEG's "1:1, no unit"). Each writer puts it in its format's own fields.
  struct Resolution {
    enum class Unit { None, Inch, Centimetre };
    double x = 0;
    double y = 0;
    Unit unit = Unit::None;
    friend bool operator==(const Resolution&, const Resolution&) = default;

    // From dots per metre (a PNG's pHYs, a picture's own): whole dots per inch where they read
    // back as the same dots per metre, else whole dots per centimetre where those are exact,
    // else dots per inch as they are.
    static Resolution FromDotsPerMetre(double x, double y);
    // x and y in dots per metre; false, leaving them, without a unit.
    bool PerMetre(double& perMetreX, double& perMetreY) const;
  };

  Colours colours = Colours::Unknown;
  int depth = 0;       // bits a sample (an index, for a palette)
  bool alpha = false;  // an alpha channel or transparent palette entries
  // The resolution the file states: the first of its format's own fields that states one with a
  // unit (a TIFF's fields, a PNG's pHYs, a JPEG's JFIF density), else its EXIF's, else the ratio
  // its own fields state without a unit; none where it states none. The one reading that a write
  // carries and the information window shows.
  std::optional<Resolution> resolution;
  // Whether resolution (none included) is all a picture written with this form states, though
  // the form is otherwise empty or a PNG's: set for a picture from no file, whose dots per metre
  // (every QImage holds some) may state nothing, and which says nothing of a file it replaces.
  bool resolutionGiven = false;
  QSize size;  // the picture's, as the file stores it: tells a picture turned since
  // The quarter turns, clockwise, between the pixels the file stores and the picture this form
  // goes with, as the program counted them: the file's orientation, upright on reading, then
  // each edit's (PictureObject::Passed). None where nobody counted: the size then tells, and
  // cannot for a square picture.
  std::optional<int> quarterTurns;
  // A TIFF's compression, predictor, tiles and resolution fields; none for a file that is no TIFF.
  std::optional<TiffEncoder::Layout> tiff;
  JpegEncoder::Layout jpeg;  // a JPEG's
  // A PNG's chunks kept as they are, in the file's order: tEXt, zTXt, iTXt, tIME, pHYs and eXIf,
  // those that say what its colours mean (iCCP, sRGB, gAMA, cHRM, cICP), which the encoder
  // keeps while the picture's colour space is still the one they describe, sBIT, kept while the
  // samples are stored as they were, and every other ancillary chunk marked safe to copy.
  std::vector<Chunk> pngChunks;
  // The texts that describe the picture of a file that is no PNG, under the PNG keywords that
  // hold the same (Title, Author, Description, Copyright, Software, Creation Time, Comment): a
  // TIFF's text fields, a JPEG's comment.
  std::vector<std::pair<QByteArray, QString>> texts;
  // A PNG's background colour (bKGD), in 16 bits a channel: kept as a colour, since the chunk's
  // bytes mean a palette index or a grey level that the written file may not share.
  std::optional<QRgba64> pngBackground;
  // A PNG's header and the chunks that say how its samples are stored, as the file holds them:
  // a write over it stores the pixels the same way wherever they still fit.
  struct PngLayout {
    int colourType = -1;  // the header's; -1 for a file that is no PNG
    int width = 0;
    int height = 0;
    bool interlaced = false;
    QByteArray palette;       // PLTE
    QByteArray transparency;  // tRNS: a palette's alphas, or the one transparent grey or RGB
    QByteArray background;    // bKGD
    qint64 fileBytes = 0;     // the whole file's size
  };
  PngLayout png;

  // The form of the file; the empty form when it cannot be read or tells nothing.
  static PictureForm Of(const std::filesystem::path& file);
  // The form of file as it goes with the picture the program reads of it, which its orientation
  // turned upright: Of(file) with those quarter turns counted.
  static PictureForm OfUpright(const std::filesystem::path& file);

  // Whether values, pairs of x and y, are each a chromaticity: a point of the CIE diagram (none
  // negative, x + y at most 1, y above 0). A white point or primaries that are not describe
  // nothing a reader can use, and are written nowhere.
  static bool AreChromaticities(const std::vector<double>& values);

  bool IsKnown() const { return colours != Colours::Unknown; }
  // Whether the PNG chunks kept include one of type. (Here, not in the source file, as the PNG
  // encoder, which the thumbnail plug-in compiles too, needs nothing else of this.)
  bool HasPngChunk(const char* type) const {
    for (const Chunk& chunk : pngChunks)
      if (chunk.type == type) return true;
    return false;
  }
  // The keys of the PNG's text chunks kept, as the file spells them (Latin-1).
  std::vector<QByteArray> PngTextKeys() const {
    std::vector<QByteArray> keys;
    for (const Chunk& chunk : pngChunks)
      if (chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt")
        keys.push_back(chunk.data.left(chunk.data.indexOf('\0')));
    return keys;
  }

  // A PNG's texts (tEXt, zTXt, iTXt) as key and value, in the file's order; a text whose data is
  // damaged is left out.
  std::vector<std::pair<QByteArray, QString>> PngTexts() const;
  // The texts that describe the picture, as key and value: a PNG's (PngTexts), another file's
  // (texts).
  std::vector<std::pair<QByteArray, QString>> Texts() const;
  // A PNG's EXIF block: its eXIf chunk, else the EXIF of a text that holds it as a raw profile
  // ("Raw profile type exif" or "APP1", in hexadecimal); empty for none.
  QByteArray PngExif() const;

  // The resolution a file written from picture states: the file's, its x and y swapped where
  // picture is the file's turned a quarter; none where the file states none. The empty form
  // gives the picture's own, unless its resolution is given.
  std::optional<Resolution> ResolutionFor(const QImage& picture) const;
  // Whether picture is the file's picture turned a quarter: an odd count of quarter turns where
  // they were counted, else its size the file's turned (a square one when its resolution is the
  // file's swapped).
  bool IsTurnedIn(const QImage& picture) const;
  // This form going with a picture turned by quarterTurns more, clockwise (counted where they
  // were).
  PictureForm Turned(int quarterTurns) const;

  // picture in the storage this form asks for, when every pixel fits it: Format_Grayscale8 or
  // Format_Grayscale16 for a grey form when the picture is opaque and grey, Format_Indexed8
  // (with alpha in its colour table) for a palette form when it has at most 256 colours.
  // Otherwise, and for any other form, picture as it is. Pixel values are kept exactly; only the
  // pixels are made here: the caller gives a new picture the other facts of the old one.
  QImage Shaped(const QImage& picture) const;
};
