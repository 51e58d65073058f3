#pragma once
// The picture properties of a file as a photographer reads them. The raw properties (the top
// level and the "{TIFF}", "{Exif}", "{GPS}", "{IPTC}" groups that OSLib reads) become rows under
// the catalogue's labels with readable values: "1/250 s", "F2.8", "35.0 mm", "ISO 200",
// "4000 ピクセル", "72 dpi", the orientation in words ("時計回りに90°回転"); dates become date
// values for the caller to show in the locale's form. Only the entries the table knows are kept,
// in the table's order, so internal entries (directory offsets, tag numbers, version bytes)
// never reach the user; a group left without rows is dropped. Pure functions; any thread.
#include "core/Dictionary.h"

#include <memory>

namespace PictureFacts {

// Null for null.
std::shared_ptr<Dictionary> Readable(const std::shared_ptr<Dictionary>& raw);

// The readable text of an exposure time in seconds: "1/250 s" for the usual fractions of a
// second, "0.3 s", "2 s", and beyond what a shutter does (below a millionth of a second or
// above a million seconds) the value in exponent form ("1e-300 s"); empty for none, a
// non-positive time or an infinite one.
QString ExposureTimeText(double seconds);

}  // namespace PictureFacts
