#pragma once
// Writes one image to a file of a given uniform type identifier: public.jpeg (at quality 90
// unless set), public.png, public.tiff or com.microsoft.bmp. The file is written atomically when finalised:
// a failed write leaves any earlier file as it was. The URL's path is taken as bytes (%XX escapes
// decoded byte for byte), so a name that is not valid UTF-8 is written under its own name.
// Order of use: CGImageDestinationCreateWithURL, one CGImageDestinationAddImage,
// CGImageDestinationFinalize.
#include "core/Dictionary.h"
#include "osbridge/CGImageRef.h"
#include "osbridge/PictureForm.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class QIODevice;
#include <filesystem>
#include <memory>
#include <optional>

namespace OSLib {

class CGImageDestination {
 public:
  // NilObjectException for an empty url; nil for a type it cannot write or a url that is not
  // a local file.
  static std::shared_ptr<CGImageDestination> CGImageDestinationCreateWithURL(const QUrl& url,
                                                                             const QString& uti);
  // The types a destination can be made for here, in this order: public.jpeg, public.png,
  // public.tiff, com.microsoft.bmp, each only when its picture writer is installed.
  static QStringList WritableTypes();

  // properties, when given, are the writer's options for this image and win over SetQuality:
  // "Quality" (JPEG, 0 to 100) and "Compression" (TIFF: 0 none, 1 LZW); other keys, and keys a
  // format has no use for, are ignored. They are read here: later changes to the dictionary
  // do not reach the file.
  void CGImageDestinationAddImage(const CGImageRef& image, const std::shared_ptr<Dictionary>& properties = nullptr);
  // The JPEG quality, 0 to 100; -1 (the start value) means kJpegQuality. Other formats ignore it.
  void SetQuality(int quality) { quality_ = quality; }
  // Writes the file; false (and a log line) when it cannot be written or no image was added.
  bool CGImageDestinationFinalize();
  // Why the last Finalize failed, in words for the user (the system's text for a full disk, a
  // read-only volume, a refused permission); empty after a success.
  QString FailureReason() const { return failure_; }

  // The quality a JPEG gets when none is set: the encoder's own default (75) visibly degrades
  // photos.
  static constexpr int kJpegQuality = 90;

  // Encodes image in the Qt format into device, the way Finalize writes files (quality as for
  // SetQuality; compression the TIFF one as the "Compression" property gives it, -1 for none
  // chosen); false with the encoder's reason in whyNot (when given) when it cannot. Every picture
  // file the program writes comes through here, its pixels as ForFormat gives them, and a PNG
  // keeps only the texts whose keys it can hold as they are (the others are left out and
  // logged). form is that of the file the picture replaces or was made from (PictureForm): a
  // PNG or TIFF keeps its grey or palette where the pixels still fit one, a PNG its chunks, a
  // TIFF its compression unless one is chosen (LZW when neither chooses), and a JPEG the
  // sampling factors of the JPEG and, when quality is -1, its quality (kJpegQuality when it
  // has none).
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

  CGImageDestination(std::filesystem::path path, QByteArray format)
      : path_(std::move(path)), format_(std::move(format)) {}

 private:
  std::filesystem::path path_;
  QByteArray format_;
  CGImageRef image_;
  int quality_ = -1;
  std::optional<int> propertyQuality_;
  int compression_ = -1;
  QString failure_;
};

}  // namespace OSLib
