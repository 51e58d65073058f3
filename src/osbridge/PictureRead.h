#pragma once
// The one read of a picture file's first image through a QImageReader, which every decode of a
// whole file goes through (the viewer, the grid, thumbnails, the slideshow), with the checks
// that keep memory nobody wrote out of a picture. Qt's readers take a file whose data is cut
// short for done: a BMP whose rows end early is refused here, and a GIF whose first image ends
// early is shown with what it has and called damaged. 16-bit truecolour PNGs are decoded through
// libpng (PngDecoder), as Qt's reader leaves part of their rows unwritten, and 8-bit RGBA TIFFs
// with unassociated alpha through libtiff (TiffDecoder), as Qt's reader premultiplies their
// colours; the reader's scaled size applies to them too. A decode on a thread whose stop flag is
// raised (DecodeStop) ends at its next row, or Qt's reader at its next read of the file.
// Any thread; one reader per call. Needs Qt Gui, libpng and libtiff only (the thumbnail plug-in
// compiles it too).
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>

namespace PictureRead {

struct Decoded {
  // Whole: every pixel came from the file. Damaged: the picture shows what the file has, the
  // rest of it is a plain colour. Failed: no picture. Stopped: no picture, as the stop flag of
  // the thread was raised (DecodeStop); nothing is known against the file.
  enum class State { Whole, Damaged, Failed, Stopped };
  QImage picture;
  State state = State::Failed;
  // Why it is not whole (the decoder's reason or what the file lacks); empty when whole.
  QString fault;
};

// Qt's readers refuse a picture whose decoding needs more than this many megabytes (a file
// that declares a huge size). The limit belongs to the whole process: it is set once, when the
// application object is made (or, in the thumbnail plug-in, when the plug-in is loaded into a
// process that has one), for every reader of the program, the plug-in and the test binaries.
constexpr int kAllocationLimitMB = 1024;

// Reads the reader's first image. The reader is set up (scaled size, transformation), has answered canRead, and reads a random-access device that holds the file
// from its start.
Decoded Read(QImageReader& reader);

// How many reads this process has made on the application's thread (the QCoreApplication's),
// where a whole decode holds up the event loop: what tests and benchmarks count.
uint64_t MainThreadReads();

// Why the reader's file, which decodes, shows only part of its picture, told from the file's
// structure alone without decoding: a GIF whose first image ends early. Empty for any other
// file. The device's position is kept.
QString StructuralDamage(QImageReader& reader);

// picture scaled smoothly to size (as QImage::scaled), in its own format. Qt scales 16-bit
// samples with alpha that is not premultiplied wrongly where it shrinks them more than twice, and
// premultiplies them wrongly (the alpha multiplied in again: 128 of 255 comes out 64, the colour
// brightened): such a picture is premultiplied here and scaled so.
QImage SmoothScaled(const QImage& picture, const QSize& size, Qt::AspectRatioMode mode);

// The pixel size the file declares, both sides positive: a BMP stored top to bottom declares a
// negative height, which the reader passes on. Invalid when the header gives none.
QSize DeclaredSize(QImageReader& reader);

}  // namespace PictureRead
