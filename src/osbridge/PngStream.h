#pragma once
// What libpng reads from or writes to through its callbacks, and how a failure comes back: the
// device, and the words of the first failure (the device's own when it failed first). libpng
// reports a failure by a long jump back to the jump point of the function that called it.
// Shared by the PNG decoder and encoder.
#include <QIODevice>
#include <QString>

#include <png.h>

struct PngStream {
  QIODevice* device;
  QString why;

  // The error handler given to png_create_*_struct with the stream as its pointer: keeps the
  // first words and jumps back.
  static void Failed(png_structp png, png_const_charp message) {
    auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
    if (stream->why.isEmpty()) stream->why = QString::fromLatin1(message);
    png_longjmp(png, 1);
  }
  // Warnings (an unknown or damaged ancillary chunk) leave the picture whole.
  static void Warned(png_structp, png_const_charp) {}
};
