#pragma once
// The system clipboard's picture, read and written. What goes on the clipboard is for other
// programs, which take it without a colour profile: a picture in a colour space other than sRGB
// is converted to sRGB once on the way, so it keeps the colours it is shown in. A picture read
// back decodes under the program's allocation limit; one refused by it reads as no picture.
// Main thread only (the clipboard is the GUI's).
#include <QImage>

namespace ClipboardPicture {

// The clipboard's picture in Format_ARGB32_Premultiplied, null when it offers none (or it
// cannot be decoded).
QImage Read();
// Puts picture on the clipboard in sRGB, replacing what it offered; a null picture changes
// nothing.
void Write(const QImage& picture);

}  // namespace ClipboardPicture
