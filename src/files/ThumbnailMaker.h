#pragma once
// Makes a thumbnail of a file, no larger than a requested size, the way the desktop does:
//   1. the freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails), when its entry carries the
//      file's URL and whole-second modification time, and its size where the entry records one
//      (entries made here always do);
//   2. pictures: a scaled, upright decode at the cache bucket's size, stored in the cache
//      (requests above 1024 pixels decode directly and store nothing). A JPEG is made from its
//      embedded thumbnail when one covers the size and has the picture's shape, else decoded
//      at the smallest reduced scale that covers it, then scaled down once;
//   3. other files: the MIME type's ".thumbnailer" entry from the XDG data folders, run as an
//      argument list with a time-out, its output kept in the program's private folder;
//   4. otherwise nothing.
// A picture that is shown but not whole (a cut GIF, a damaged JPEG) is never stored in the cache.
// A picture's thumbnail is in sRGB: converted from the picture's colour profile (DisplayColours).
// A failure (a damaged picture, a program that failed) is recorded in the cache's "fail" folder
// and not tried again until the file changes; a picture of a type the installed readers read is
// never handed to another program.
// Needs Qt Core and Gui, libjpeg, libpng and libexiv2, and of the program's own code only the
// platform layer's JPEG decoder, picture read, picture turn, metadata previews and display
// colours, so that the thumbnail plug-in can compile it too. Callable from any thread; each call
// works alone, with no state but the time-out and the switches below.
#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace ThumbnailMaker {
// A null picture when no thumbnail can be made (missing file, unknown type, failure). With
// damage given, a picture decoded from a damaged file (shown with what the file has) leaves the
// decoder's own words there, so that a caller tells it without decoding the file again; it is
// emptied otherwise.
QImage Make(const std::filesystem::path& file, int width, int height, QString* damage = nullptr);

// The first step of Make alone: the cache's entry for the file fitted inside (width, height);
// null when there is none that is current. Decodes nothing.
QImage Cached(const std::filesystem::path& file, int width, int height);

// The picture step of Make alone: the file's upright picture decoded to fit inside (width,
// height), never enlarged, a JPEG at the nearest reduced scale that covers it; no cache, no
// failure record, no other program. Null when the file holds no picture the readers decode.
QImage Decode(const std::filesystem::path& file, int width, int height);

// A JPEG's upright picture at the smallest reduced scale that covers it fitted inside (width,
// height), left at that scale for a caller that fits it to several sizes itself. Made for a
// one-off picture (the stand-in at start-up): a large one has its memory mapped in at once
// (JpegDecoder::NewPicture). Null for another kind of file or when the decode fails.
QImage DecodeCovering(const std::filesystem::path& file, int width, int height);

// How long a ".thumbnailer" program may run (10 s unless a test shortens it).
void SetThumbnailerTimeout(std::chrono::milliseconds timeout);

// While set, running ".thumbnailer" programs are stopped within a moment and none starts
// (used when the program quits); their calls make nothing.
void SetThumbnailersStopped(bool stopped);

// How JPEGs are made: Reduced as above, or Plain through Qt's general reader like every other
// picture (the yardstick that benchmarks compare the reduced path with).
enum class JpegPath { Reduced, Plain };
void SetJpegPath(JpegPath path);

// How many pictures this process has decoded from their own pixels for a thumbnail (not from
// the cache or an embedded thumbnail).
uint64_t PictureDecodes();

// The file's URL as the cache keys it: "file://" + the absolute path's bytes, each byte outside
// A-Z a-z 0-9 - . _ ~ / written as %XX (upper-case hex).
QString FileUrl(const std::filesystem::path& file);
// The cache entry of a URL in the bucket for size (128, 256, 512 or 1024).
std::filesystem::path CacheEntry(const QString& url, int bucket);
// Removes the file's entries from every bucket and its failure record: the program rewrote it,
// possibly within the whole second an entry is keyed by.
void Forget(const std::filesystem::path& file);
}  // namespace ThumbnailMaker
