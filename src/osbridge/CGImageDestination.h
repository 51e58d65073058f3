#pragma once
// How a picture becomes the bytes of a file of one of the four types the program writes
// (public.jpeg, public.png, public.tiff, com.microsoft.bmp): the pixels a format gets
// (ForFormat) and the encoding (Encode). Every picture file is written from these bytes by
// PictureWrite (src/viewer), in one atomic write. Stateless: any thread.
#include "osbridge/PictureForm.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;

namespace OSLib {

class CGImageDestination {
 public:
  // The types a picture can be written as here, in this order: public.jpeg, public.png,
  // public.tiff, com.microsoft.bmp, each only when its picture writer is installed.
  static QStringList WritableTypes();
  // The Qt format ("jpeg") of a type in WritableTypes; empty for any other type.
  static QByteArray FormatForType(const QString& uti);

  // The quality a JPEG gets when none is set: the encoder's own default (75) visibly degrades
  // photos.
  static constexpr int kJpegQuality = 90;

  // Encodes image in the Qt format into device (quality the JPEG one, 0 to 100, -1 for
  // kJpegQuality; compression the TIFF one, 0 none and 1 LZW, -1 for none chosen); false with the
  // encoder's reason in whyNot (when given) when it cannot. Every picture file the program writes
  // comes through here, its pixels as ForFormat gives them, and a PNG keeps only the texts whose
  // keys it can hold as they are (the others are left out and logged). form is that of the file the
  // picture replaces or was made from (PictureForm): a PNG or TIFF keeps its grey or palette, a
  // JPEG its grey, where the pixels still fit one, a PNG its chunks, a TIFF its compression
  // unless one is chosen (LZW when neither chooses) and its layout (TiffEncoder::Layout), and a JPEG the sampling factors of the JPEG and, when quality is -1, its
  // quality (kJpegQuality when it has none). Across formats the file's resolution goes into the
  // new format's own fields with its unit (none where it had none; a picture from no file states
  // its own), and a PNG's texts into a TIFF's text fields or a JPEG's comment.
  static bool Encode(const QImage& image, const QByteArray& format, int quality, QIODevice& device,
                     QString* whyNot = nullptr, int compression = -1, const PictureForm& form = {});

  // The pixels a file of the Qt format gets from picture: an opaque picture without an alpha
  // channel (WithoutUnusedAlpha); a see-through one as it is where the format holds alpha (PNG,
  // TIFF), laid on white where it does not (JPEG, BMP), never with its hidden colours showing.
  // Where the format holds no colour profile (BMP) they are converted from the picture's colour
  // space to sRGB (DisplayColours::ToShown); elsewhere they keep their values and the profile.
  static QImage ForFormat(const QImage& picture, const QByteArray& format);

  // picture as RGB32 when it is 32-bit ARGB (premultiplied or not), as RGBX64 when it is 64-bit
  // RGBA, and every pixel is fully opaque: the same pixels, with no alpha channel for a writer to
  // store. Any other picture
  // comes back as it is. Decided by a scan of the pixels where they lie, and the RGB32 picture
  // shares picture's pixels (and keeps them alive): nothing is copied.
  static QImage WithoutUnusedAlpha(const QImage& picture);

  // Whether a PNG text of key holds metadata of its own (EXIF, IPTC or XMP as a raw profile, an
  // XMP packet), which goes to its own places rather than among the describing texts.
  static bool IsMetadataText(const QByteArray& key);
  // picture without its texts that hold metadata (IsMetadataText): what a picture that came from
  // no file is written with, since they describe the file a reader took them from. The pixels are
  // shared, not copied; picture itself where it has none.
  static QImage WithoutMetadataTexts(const QImage& picture);
};

}  // namespace OSLib
