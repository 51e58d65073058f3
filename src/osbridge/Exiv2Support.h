#pragma once
// What every reader of picture metadata through libexiv2 shares: the library's one-time set-up
// and the reading of the orientation tag. Free of the program's own libraries, so that the
// thumbnail plug-in compiles it too.
#include <exiv2/types.hpp>

#include <cstdint>

namespace Exiv2 {
class ExifData;
}

namespace Exiv2Support {

// Sets up the library once per process (XMP parser, its log muted). Every reader calls it
// first; calling it at start-up as well keeps the first reader cheap. Any thread.
void Initialize();

// Whether values of the type read as integers.
bool IsIntegerType(Exiv2::TypeId type);

// The stored orientation tag, 0 when there is none or it is not one integer.
int64_t Orientation(const Exiv2::ExifData& exif);

}  // namespace Exiv2Support
