#pragma once
// What libjpeg itself reads of a JPEG the program wrote: its header's form (components,
// progressive coding, JFIF density), its comments, and whether the whole picture decodes.
// A second reader beside the program's own.
#include <jpeglib.h>

#include <QByteArray>
#include <QSize>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace ExportTest {

// A JFIF header's density: unit 0 (only a ratio), 1 (dots per inch) or 2 (dots per centimetre).
struct Jfif {
  int unit = 0, x = 0, y = 0;
  friend bool operator==(const Jfif&, const Jfif&) = default;
};

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] inline void JpegJumpOut(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

struct JpegProbe {
  bool header = false;  // the header was read
  bool whole = false;   // and every row decoded
  int components = 0;
  QSize size;
  bool progressive = false;
  std::optional<Jfif> density;  // none without a JFIF header
  QByteArray comment;
};

// These two hold nothing with a destructor: libjpeg leaves by a long jump.
inline bool ProbeJpegHeader(jpeg_decompress_struct* info, JpegError* error) {
  if (setjmp(error->jump)) return false;
  jpeg_save_markers(info, JPEG_COM, 0xFFFF);
  return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

inline bool ProbeJpegRows(jpeg_decompress_struct* info, JpegError* error) {
  if (setjmp(error->jump)) return false;
  jpeg_start_decompress(info);
  JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                              info->output_width * JDIMENSION(info->output_components), 1);
  while (info->output_scanline < info->output_height) jpeg_read_scanlines(info, row, 1);
  jpeg_finish_decompress(info);
  return true;
}

inline JpegProbe ProbeJpeg(const std::filesystem::path& file) {
  JpegProbe probe;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return probe;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegJumpOut;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  probe.header = ProbeJpegHeader(&info, &error);
  if (probe.header) {
    probe.components = info.num_components;
    probe.size = QSize(int(info.image_width), int(info.image_height));
    probe.progressive = info.progressive_mode != FALSE;
    if (info.saw_JFIF_marker) probe.density = Jfif{info.density_unit, info.X_density, info.Y_density};
    // The saved markers go with the decode's memory.
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
      probe.comment += QByteArray(reinterpret_cast<const char*>(marker->data), qsizetype(marker->data_length));
    // The metadata library, writing the comment again beside EXIF, ends it with a NUL.
    if (probe.comment.endsWith('\0')) probe.comment.chop(1);
    probe.whole = ProbeJpegRows(&info, &error);
  }
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  return probe;
}

}  // namespace ExportTest
