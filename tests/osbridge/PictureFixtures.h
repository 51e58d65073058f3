#pragma once
// Picture files made at test time: solid-colour quadrants, EXIF tags written through
// libexiv2, and hand-built multi-image files.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

namespace PictureFixtures {

inline const QColor kTopLeft = QColor(255, 0, 0);
inline const QColor kTopRight = QColor(0, 255, 0);
inline const QColor kBottomLeft = QColor(0, 0, 255);
inline const QColor kBottomRight = QColor(255, 255, 0);

// width x height, four solid quadrants in the colours above.
QImage Quadrants(int width, int height);
// Writes image in format ("jpeg", "tiff", "png", ...); JPEG at the highest quality.
void Write(const std::filesystem::path& file, const QImage& image, const char* format);
// Sets one EXIF tag through libexiv2, e.g. ("Exif.Image.Orientation", "6").
void SetExifTag(const std::filesystem::path& file, const char* key, const char* value);
// What a camera and a photo library put into a picture file, as tests set and read it.
struct CameraMetadata {
  std::string make;      // Exif.Image.Make
  std::string taken;     // Exif.Photo.DateTimeOriginal
  std::string keywords;  // Iptc.Application2.Keywords
  std::string subject;   // Xmp.dc.subject
  QByteArray icc;        // the embedded ICC profile
};
// Sets those values (and a Display P3 profile) into the picture file through libexiv2.
void SetCameraMetadata(const std::filesystem::path& file);
// Reads them back; an entry the file lacks is empty.
CameraMetadata ReadCameraMetadata(const std::filesystem::path& file);

// The nearest of the four quadrant colours to a pixel.
QColor NearestQuadrantColour(QRgb pixel);

// A little-endian TIFF of two 2 x 2 grey pages, grey levels first and second.
QByteArray TwoPageTiff(uchar first, uchar second);
// A PNG whose header declares width x height, with a token of pixel data.
QByteArray PngDeclaring(quint32 width, quint32 height);

// A PNG chunk of type holding data, its length and checksum right.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data);
// image as a PNG with a compressed text chunk that holds no zlib stream: picture readers pass
// over it, the metadata library cannot read the file's metadata at all.
QByteArray PngWithDamagedText(const QImage& image);
// image as a JPEG with an EXIF block (APP1) holding tiff, a little-endian TIFF structure.
QByteArray JpegWithExif(const QImage& image, const QByteArray& tiff);
// EXIF whose first directory claims `entries` entries in 40 bytes: the metadata library judges it
// invalid and passes it over unread.
QByteArray ExifClaimingEntries(quint16 entries);
// Well-formed EXIF (Make "Canon", a photo directory) whose maker note is a directory claiming 500
// entries in 20 bytes: the library complains of the maker note and reads the rest.
QByteArray ExifWithBrokenMakerNote();
// value as a little-endian TIFF structure stores it: 2 or 4 bytes.
QByteArray Le16Bytes(quint16 value);
QByteArray Le32Bytes(quint32 value);
// One 12-byte directory entry of a little-endian TIFF structure: tag, type, count, value or offset.
QByteArray ExifEntryLe(quint16 tag, quint16 type, quint32 count, quint32 value);

// A TIFF structure whose photo directory claims 500 entries in 18 bytes, its first directory
// whole with Make "Canon".
QByteArray ExifWithDamagedPhotoDirectory();

// TIFF structures whose first directory is damaged, each as the program reads it: Make "Maker"
// where make, and the orientation it states (0 for none).
struct DamagedExif {
  const char* name;
  QByteArray tiff;
  bool make;
  int orientation;
};
std::vector<DamagedExif> DamagedExifForms();
// EXIF (a little-endian TIFF structure) whose first directory states the orientation and a
// resolution in dots per inch; cut short, the directory ends the block without the offset of a
// next one.
QByteArray ExifStating(quint16 orientation, quint32 dpiX, quint32 dpiY, bool cutShort = false);
// image as a JPEG whose EXIF holds a camera's maker note (Minolta's) pointing at preview, a JPEG
// stored after the picture's end, as such cameras store it.
QByteArray JpegWithPreviewAfterIt(const QImage& image, const QImage& preview);
// A two-frame 1 x 1 GIF: a red frame, then a blue one.
QByteArray TwoFrameGif();

}  // namespace PictureFixtures
