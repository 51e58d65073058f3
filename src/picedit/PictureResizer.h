#pragma once
// How a picture is resized: a target box in percent of the picture or in pixels, one of three
// ways of fitting the picture to it, and a canvas rule. GetSizeFor says what sizes a picture gets;
// Resize makes the new picture (the given one is never changed). A plain value without threads:
// each user holds its own copy, and GetSizeFor, Resize and Preview only read it, so any thread.
//
// Sizes: the box is (Width, Height) in pixels, or the picture's size times Width and Height
// percent. FitInBox stretches the picture to the box; MaxBox keeps the aspect ratio and fits the
// picture inside the box (Trim cuts the canvas down to the picture); MinBox keeps the ratio and
// covers the box (Extend grows the canvas to the picture). Each size is rounded by adding 0.5 and
// truncating. The picture is drawn centred on a transparent canvas: margins stay clear, and what
// overflows is cut off equally on both sides. A result needs 1..32767 pixels a side and an image
// of at least 1 x 1; anything else is logged ("Invalid Size : ...") and makes no picture.
//
// OnlyCondense is kept, archived and read back but never consulted: a picture smaller than the
// box is enlarged to fit it.
//
// Archive: the signed dictionary "class:PictureResizer" = True, "ClipMethod", "ResizeMethod",
// "Unit" (integers), "Width", "Height" (doubles), "OnlyCondense" (Boolean), in this order. Reading
// a dictionary of another class changes nothing; a missing key or an unreadable archive stops the
// reading there (the values read before it stay). Both are logged, never thrown.
#include "core/Archivable.h"
#include "core/Coordinates.h"
#include "core/Dictionary.h"
#include "core/Object.h"

#include <QImage>

#include <cstdint>
#include <memory>

class PictureResizer : public Object, public Archivable {
 public:
  enum class eResizeMethod : int64_t { FitInBox = 0, MaxBox = 1, MinBox = 2 };
  enum class eUnit : int64_t { Percent = 0, Pixel = 1 };
  enum class eClipMethod : int64_t { None = 0, Trim = 1, Extend = 2 };

  // The largest side a result may have.
  static constexpr int64_t kMaxSide = 32767;

  // Without arguments: the neutral rule, which leaves a picture's size as it is.
  explicit PictureResizer(double width = 100, double height = 100, eResizeMethod method = eResizeMethod::FitInBox,
                          eUnit unit = eUnit::Percent, eClipMethod clip = eClipMethod::None);

  // Fits a picture inside maxWidth x maxHeight with its aspect ratio and no margins. onlyCondense
  // is not used: a smaller picture is enlarged too.
  static PictureResizer CreateMaxPixelResizer(int64_t maxWidth, int64_t maxHeight, bool onlyCondense);

  QString FullTypeName() const override { return QStringLiteral("PictureResizer"); }

  // The size of the result (canvas) and the size the picture is drawn at in it (image). A null
  // picture leaves both as they are.
  void GetSizeFor(const QImage& picture, Coordinates::sSize& canvas, Coordinates::sSize& image) const;
  // Whether a canvas and an image of these sizes can be made.
  static bool IsValid(const Coordinates::sSize& canvas, const Coordinates::sSize& image);
  // The resized picture in Format_ARGB32_Premultiplied (Format_RGBA64_Premultiplied for a
  // picture of more than 8 bits a channel; Format_RGBX64 for one without alpha whose image
  // covers the canvas, so that it stays opaque), in the picture's colour space; null for a null
  // picture, for sizes out of range (logged) and when its memory cannot be had (logged).
  QImage Resize(const QImage& picture) const;
  // The picture Resize makes, drawn at scale times its size (at least 1 x 1), without ever
  // making the full result: a preview shown at that scale. Null as for Resize.
  QImage Preview(const QImage& picture, double scale) const;

  QByteArray Archive() override;
  void InitWithArchive(const QByteArray& archive) override;
  std::shared_ptr<Dictionary> ArchiveAsDict() const;
  void InitWithArchiveDict(const std::shared_ptr<Dictionary>& dict);

  eResizeMethod ResizeMethod = eResizeMethod::FitInBox;
  double Width = 100;
  double Height = 100;
  eUnit Unit = eUnit::Percent;
  eClipMethod ClipMethod = eClipMethod::None;
  bool OnlyCondense = false;

 private:
  QImage Draw(const QImage& picture, double scale) const;
};
