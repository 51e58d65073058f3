#pragma once
// The one allocator of picture buffers, and a registry of picture records meant for a
// developer window. Nothing in the program registers pictures, so the registry stays empty.
// A picture of 256 KiB or more (a 256 x 256 preview up) has memory mapped of its own, given
// back to the system when its last copy goes, whichever thread drops it.
// Every function is safe on any thread.
#include "core/Variant.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class MPictureRef;

namespace MPicMng {

// The largest picture buffer made, in bytes (decompression bombs and absurd sizes stop here).
inline constexpr int64_t kMaxPictureBytes = int64_t{1} << 30;

// A new width x height picture in Format_ARGB32_Premultiplied at 72 x factor dots per inch,
// opaque white unless transparent. Throws ErrMng::OrvelException "Cant create new picture:
// Width=..,Height=..,Depth=.." (number 0) when it cannot be made; its cause is an
// UnsupportedOperationException for a side below 1, a depth other than 32 or a buffer above
// kMaxPictureBytes, and an OutOfMemoryException when allocation fails.
QImage NewMPicture(int64_t width, int64_t height, int64_t depth, int64_t hFactor, int64_t vFactor,
                   bool transparent = false);

// The same 72-dpi picture with its pixels left unset, for a caller that writes every one of them
// at once (a decoder): a large picture skips a pass over its whole buffer.
QImage NewMPictureToOverwrite(int64_t width, int64_t height);

// Whether every pixel is fully opaque: always for a format without alpha, by a scan for 32-bit
// ARGB and 64-bit RGBA (premultiplied or not), never for another format with alpha (not looked
// into).
bool IsOpaque(const QImage& picture);

// Moves the record of id out of the registry (into the released records in debug mode). An
// unknown id changes nothing.
void Released(int64_t id);
// Asks every registered record whether its picture lives; freed ones leave the registry.
void Update();
std::vector<std::shared_ptr<MPictureRef>> GetPictures();
std::vector<std::shared_ptr<MPictureRef>> GetReleased();
// The values as records, in order; a nil value gives none. A value that is not a record throws
// TypeMismatchException.
std::vector<std::shared_ptr<MPictureRef>> ToRefArray(const VariantArray& values);

// Debug mode (the start-up option with the debug tools); never reset during a run.
void SetIsDebug(bool on);
bool IsDebug();

// For tests of the registry: whether the released records' dictionary has been made, entering
// a record, and a fresh registry and identity counter.
bool ReleasedInstExistsForTesting();
void RegisterForTesting(const std::shared_ptr<MPictureRef>& ref);
void ResetForTesting();

}  // namespace MPicMng
