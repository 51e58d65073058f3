#pragma once
// From a file to pixels and facts: the upright first image of a picture file, its image
// properties, and chosen attributes of any item. An item is a path; the empty path is nil.
// Every function runs on its caller's thread and keeps nothing between calls.
#include "core/Dictionary.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <memory>

namespace OSLib {

// The first image of the file, upright by its stored orientation (1-8; other values count
// as 1), drawn onto a new opaque white 72-dpi picture: transparent parts come out white.
// The pixels of an opaque picture are the file's own, with the colour space of its profile set
// on the picture (DisplayColours converts what is shown); a partly transparent picture in
// another colour space than sRGB is converted to sRGB first and then laid on white, as the
// viewer shows it, and comes back in sRGB.
// Null for a nil or missing item or a file that holds no decodable image, or whose data ends
// before the rows it declares (PictureRead); a decode that fails, or shows what a damaged file
// has, is logged with the file. A picture whose declared size needs more than 1 GiB is refused
// before decoding, with a log line. Exceptions of the picture allocator pass to the caller.
QImage OpenAsPictureByCoreGraphics(const std::filesystem::path& item);
// The same picture with its transparency kept: what an edit changes and a write stores. (Laid
// on white is for showing only.) Its pixels keep the values the file holds: a picture of more
// than 8 bits a channel is Format_RGBA64 (Format_RGBX64 when opaque), one with alpha
// Format_ARGB32 (unpremultiplied, or premultiplied where the file's alpha is), any other
// Format_ARGB32_Premultiplied. A picture that shows only
// what a damaged file has (a cut GIF or JPEG) sets damage, when given, to the decoder's reason;
// damage is left as it was otherwise. A decode ended by the thread's stop flag (DecodeStop)
// gives null and logs no failure.
QImage OpenAsPictureWithAlpha(const std::filesystem::path& item, QString* damage = nullptr);
// The format above for a decoded picture: one that holds its values as they were handed over.
// More than 8 bits a channel stay 16 bits (Format_RGBA64, Format_RGBX64 when opaque, or
// premultiplied where it was); 8-bit colour with alpha stays straight (premultiplying moves
// half-transparent values), or premultiplied where it was; opaque 8-bit pictures take
// Format_ARGB32_Premultiplied, the same values.
QImage::Format EditFormat(const QImage& decoded);

// The bits a channel of format holds: 1 for a bitmap, 16 for the 64-bit and half-float formats,
// 32 for the float ones, 8 for the rest (an index, for a palette).
int BitsPerSample(QImage::Format format);

// Whether the file holds a picture the two functions above could open, from its header alone:
// false for a missing item, a link that leads nowhere, a folder, contents no reader knows, and
// a declared size beyond the cap (logged as above). No decoding.
bool CanOpenAsPicture(const std::filesystem::path& item);
// The same, none while a volume that may not answer has not answered the main thread: what
// opens the file then finds out on its worker.
std::optional<bool> OpensAsPicture(const std::filesystem::path& item);

// Why CanOpenAsPicture refuses the file, in the user's words: for a picture whose declared size
// is beyond the cap, its pixel size, the memory it would take and the cap; otherwise that the
// file cannot be opened as a picture, with why: the system's reason for an item it cannot open
// (missing, a link that leads nowhere, a folder, not readable), the catalogue's for a file too
// short to hold a picture, or the reader's failure told by its kind (contents of no format the
// program reads) with the reader's words after it. Reads the header only (on a volume that does
// not answer the main thread, tells a read that timed out).
QString WhyCannotOpenAsPicture(const std::filesystem::path& item);
// Why the file's first image gives no picture, in the decoder's words after the catalogue's
// "cannot open as a picture"; empty when it decodes (an earlier failure was then not the
// file's). Decodes the whole picture again: for the moment after a decode gave nothing, to tell
// the user (on a volume that does not answer the main thread, tells a read that timed out). Any
// thread; never throws.
QString WhyNoPicture(const std::filesystem::path& item);
// Why an open of the file gave no picture, as the user is told it: WhyNoPicture's words, or the
// catalogue's "cannot open as a picture" alone when the file decodes now (the open that failed
// ran short of memory). Any thread; never throws.
QString WhyNotOpened(const std::filesystem::path& item);

// Why the file's first image, which decodes, shows only what a damaged file has, in the
// decoder's words; empty otherwise. Told without a whole decode: a GIF whose first image ends
// early from its structure, a JPEG whose data ends early or is corrupt from a decode at an
// eighth of its size. For a step that must know before it writes a picture over its file, so it
// fails closed: a check that cannot be made (the decoder throws, no memory for its picture) is
// no clean bill, and answers the catalogue's "could not check" with the library's words, with
// notChecked set. Any thread; never throws.
QString WhyDamaged(const std::filesystem::path& item, bool* notChecked = nullptr);
// Replaces the check WhyDamaged makes, for a test that needs it to fail (it may throw); null
// puts the real one back.
using DamageCheck = QString (*)(const std::filesystem::path& item);
void SetDamageCheckForTest(DamageCheck check);

// A decoder's words (a damaged picture's fault) as the user is told them: the catalogue's
// reason first (the file ends early, or its data is broken), then the library's own words as
// detail (they are English and name the format's insides). Empty for none. Any thread.
QString DecoderReason(const QString& words);

// The first image of the file as the framework's reader decodes it, upright by its stored
// orientation like the function above, in the formats of OpenAsPictureWithAlpha with its
// values kept. Null, the same size cap and damage, as above; never the white background.
QImage OpenAsPictureByFramework(const std::filesystem::path& item, QString* damage = nullptr);

// The properties of the file's first image: "PixelWidth", "PixelHeight", "Depth" (bits per
// sample), "ColorModel" ("RGB"/"Gray"), "HasAlpha", "DPIWidth" and "DPIHeight" (when the file
// states a resolution in a unit), "Orientation" (when stored), then the groups "{TIFF}", "{Exif}", "{GPS}" and "{IPTC}" that hold entries,
// each a Dictionary by tag name, or the text "(Dictionary)" when nested is false.
// Null for a nil or missing item or a file that is not a readable image.
std::shared_ptr<Dictionary> GetImageSourceCopyProperties(const std::filesystem::path& item, bool nested);

// The named attributes of the item (see MDItem), keyed by name or, with displayNames, by
// display name. Never null; empty for a nil or missing item.
std::shared_ptr<Dictionary> GetFileMetaDataProps(const std::filesystem::path& item, const QStringList& keys,
                                                 bool displayNames);

// The full-size upright rendering of a file whose pixel size can be read; null on every
// failure, and never throws.
QImage OpenAsPictureByQuickLook(const std::filesystem::path& item);

}  // namespace OSLib
