#pragma once
// What every reader of picture metadata through libexiv2 shares: the library's one-time set-up
// and the reading of the orientation tag. Free of the program's own libraries, so that the
// thumbnail plug-in compiles it too.
#include <exiv2/types.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Exiv2 {
class ExifData;
class Image;
}

namespace Exiv2Support {

// Sets up the library once per process (XMP parser with its namespace lock, its log muted).
// Every reader calls it first; calling it at start-up as well keeps the first reader cheap. Any
// thread. The library's log has one handler for the whole process, and the thumbnail plug-in
// carries its own copy of this code: a copy sets its handler only where none but the library's
// own is set, and a reader that asks what was passed over (ReadMetadata's unread) sets its own
// copy's, so that it hears what the library says on its thread whoever set up first.
void Initialize();

// Releases the XMP parser's process-wide state, the namespaces that reads and writes registered
// included, which the library otherwise keeps past the process's end. Only once no other thread
// reads or writes metadata any more: at the end of the run. A later Initialize sets the library
// up again.
void Terminate();

// The image's readMetadata and writeMetadata, one thread at a time. Reading and writing
// XMP change the library's process-wide namespace tables (a write registers every namespace
// met so far again), beyond the registration that the parser's own lock guards: workers reading
// and writing at once would otherwise lose or drop the properties of their namespaces. Any
// thread; the library's errors pass through.
// unread, when given, gets the library's words for a block it found but passed over without
// reading it (a directory it judged invalid, a block it failed to decode), empty when it read
// everything it found; its complaints about a camera's maker note, inside a block otherwise read,
// do not count, nor those about an XMP packet it cannot parse (the image's XmpData holds the
// packet still, to be carried as it is).
void ReadMetadata(Exiv2::Image& image, std::string* unread = nullptr);
void WriteMetadata(Exiv2::Image& image);

// packet, an XMP packet, with its orientation (Xmp.tiff.Orientation) 1 and its pixel size
// (Xmp.exif.PixelXDimension, PixelYDimension, Xmp.tiff.ImageWidth, ImageLength) width x height
// where it states them otherwise, and, turned (the picture is the packet's turned a quarter), its
// resolution (Xmp.tiff.XResolution, YResolution) the other way round. The properties are found
// by the packet's XML structure, their names resolved through the namespaces in scope: a name
// quoted in a text, a comment or another property's value is left as it is. Byte for byte as it
// was but for those values, each changed where it stands (an attribute or an element holding
// only its text), so that a packet the library cannot parse (a property repeated, which other
// readers take) goes on as the file had it. A value that stands in another form is written by
// the library, which writes the packet anew; nothing when the library cannot read such a packet.
// Any thread, one at a time with the other XMP work as above.
std::optional<std::string> UprightXmp(const std::string& packet, uint32_t width, uint32_t height, bool turned = false);

// A new XMP packet holding properties, each a key ("Xmp.dc.title") and its text, set as the
// property's type reads it (a language alternative's default, an array's one item); nothing when
// the library cannot write it. Any thread, one at a time with the other XMP work as above.
std::optional<std::string> NewXmpPacket(const std::vector<std::pair<std::string, std::string>>& properties);

// Whether UprightXmp gives an answer for packet whatever the size asked.
bool CanUprightXmp(const std::string& packet);

// Whether values of the type read as integers.
bool IsIntegerType(Exiv2::TypeId type);

// The stored orientation tag, 0 when there is none or it is not one integer.
int64_t Orientation(const Exiv2::ExifData& exif);

}  // namespace Exiv2Support
