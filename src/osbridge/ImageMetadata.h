#pragma once
// The metadata stored in a picture file (EXIF, GPS, IPTC), read through libexiv2. Reading is
// outside input: every library error is caught and gives "no metadata", never an exception.
// Callable from any thread; each call opens the file anew. A picture the program writes takes
// over its source's metadata through Keep and Restore.
#include "core/Dictionary.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

struct PictureForm;

namespace ImageMetadata {

// The groups of one file, each keyed by the tag's name; a group without entries is null.
struct Groups {
  std::shared_ptr<Dictionary> tiff;  // the main image directory
  std::shared_ptr<Dictionary> exif;  // the camera's photo directory
  std::shared_ptr<Dictionary> gps;
  std::shared_ptr<Dictionary> iptc;
  std::optional<int64_t> orientation;
  // Resolution in dots per inch when the file states it (inches or centimetres).
  std::optional<double> dpiX;
  std::optional<double> dpiY;
};

// Sets up the library once per process (XMP parser, its log muted). Every reader calls it
// first; calling it at start-up as well keeps the first reader cheap.
void Initialize();

// Nothing when the file cannot be read by the library.
std::optional<Groups> Read(const std::filesystem::path& file);

// The stored orientation tag, 0 when there is none or the file has no readable metadata. A PNG's
// eXIf, a JPEG's EXIF and a TIFF's first directory are read by the walk that Restore patches a
// PNG's by (ExifWalker): what is shown turned is what a save sets upright, and a save that
// writes the EXIF through the library sets to 1 whatever orientation the library read.
int64_t Orientation(const std::filesystem::path& file);

// A source's EXIF, XMP (its packet, as the file has it), IPTC and ICC profile, held while its
// picture is rewritten.
struct Kept;

// What a source holds to keep: its metadata (null when it has none, or when the library does not
// know its format), or why, as the user is told it (the catalogue's reason, then the library's
// words), when the library knows the format but cannot read the file's metadata, or passes a
// block of it over unread (damaged): a picture written over such a file would lose them without
// a word. Trouble inside a camera's maker note is no damage, nor a directory cut short after its
// last entry (every entry is read), nor a PNG text the library mistakes
// for EXIF, nor an XMP packet the library cannot parse whose orientation and size can be set where
// they stand (it is carried as it is); a PNG's reason names the chunks of metadata it holds.
// Only a regular file is read: a pipe or a device under the name holds nothing to keep.
struct Keeping {
  std::shared_ptr<const Kept> kept;
  QString unreadable;  // empty unless the metadata cannot be read

  bool IsUnreadable() const { return !unreadable.isEmpty(); }
};

Keeping Keep(const std::filesystem::path& source);

// The ICC profile kept; empty when the source had none.
QByteArray Icc(const Kept& kept);

// Puts kept into a picture file's bytes in memory (pixels, upright, written width x height),
// before the one write that stores them: the orientation becomes 1, the pixel size the written one
// (EXIF's as LONG), and where the pixels are the source's turned a quarter (turned, as the
// caller counted it: PictureForm::IsTurnedIn; none: told by their size, which for a square
// picture tells nothing) the x and y resolution change places (in EXIF and XMP). A file of another format than TIFF takes none of the fields
// that say how a TIFF stores its pixels (size, samples, compression, strips, tiles, page...), and
// a maker note's pointer to data of its own that the library did not read with the EXIF (a
// preview after a JPEG's end) goes with its length rather than point at nothing. The EXIF thumbnail is kept where it still shows pixels and remade from them
// where it does not (a turn, an edit), at its own size; a TIFF takes none (its second directory
// would be a page of its own), nor the interoperability directory that libtiff's reader does not
// know. Entries of a type TIFF does not define (a camera's tag 1 of type 0) are dropped, since the
// library writes its directories anew, and such an entry first leaves other readers reading none.
// The XMP packet goes as the file had it but for the orientation and size it states
// (Exiv2Support::UprightXmp). A format that holds no metadata at all (BMP) takes nothing and that
// is no failure. False, with a log line naming shownAs and the library's reason in whyNot (when
// given), when the metadata cannot be put in: picture then stays as it was. A PNG written over a
// PNG holds the source's metadata chunks as they were (PictureForm, the encoder keeps them): there
// only the orientation, the pixel size and a turn's resolution are set, the TIFF storage fields
// dropped and the thumbnail remade as above, in place in eXIf (every other entry and their order
// stay) and in XMP; EXIF that the
// source held in a text chunk, or an eXIf whose orientation cannot be set where it stands, is
// written by the library.
bool Restore(const Kept& kept, QByteArray& picture, const QImage& pixels, int width, int height,
             std::optional<bool> turned, const std::filesystem::path& shownAs, QString* whyNot = nullptr);

// Puts a PNG's describing texts (form's tEXt, zTXt and iTXt: Title, Author, Description,
// Copyright) into a JPEG's bytes in memory as XMP (dc:title, dc:creator, dc:description,
// dc:rights), where the JPEG holds no XMP packet yet: a packet carried from the source stays as it
// was. Nothing for another format or a form without such texts. False, with the library's reason
// in whyNot (when given) and a log line naming shownAs, when the packet cannot be written: jpeg
// then stays as it was.
bool PutPngTextsAsXmp(const PictureForm& form, QByteArray& jpeg, const std::filesystem::path& shownAs,
                      QString* whyNot = nullptr);

}  // namespace ImageMetadata
