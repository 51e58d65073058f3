/*
 * Reads how a JPEG was stored and writes pictures as JPEG in the same manner. ReadLayout runs the
 * library over a header, gathers plain values in HeaderFacts and turns them into a Layout, with
 * the quality estimated against the library's own tables. Encode converts the picture, compresses
 * it into a byte array and passes that to the device once it is complete. Library errors come back
 * by long jump to ReadFacts or Compress, so objects with destructors stay in their callers, which
 * also destroy the library's struct on success and failure alike.
 */
#include "osbridge/JpegEncoder.h"

#include "osbridge/ExifWalker.h"

#include <QColorSpace>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace JpegEncoder {
namespace {

// The library knows only base; it must stay the first member, because ErrorExit casts the
// library's pointer back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Must not return, since the library cannot go on after an error. The text is formatted before the
// jump, while the library's state still describes the error.
[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings are not shown on the terminal.
void OutputMessage(j_common_ptr) {}

// jpeg_std_error fills in every handler, so the two replacements have to come after it.
void SetUp(ErrorManager& error) {
  jpeg_std_error(&error.base);
  error.base.error_exit = ErrorExit;
  error.base.output_message = OutputMessage;
  error.message[0] = '\0';
}

using Table = std::array<unsigned, DCTSIZE2>;

// What a header tells, in plain storage: a long jump out of the library skips no destructor.
struct HeaderFacts {
  // At most MAX_COMPONENTS; only that many entries of h and v are filled.
  int components = 0;
  int h[MAX_COMPONENTS] = {};
  int v[MAX_COMPONENTS] = {};
  bool hasTable = false;
  unsigned table[DCTSIZE2] = {};  // the luminance table, in natural order
  bool jfif = false;
  int densityUnit = 0, xDensity = 0, yDensity = 0;
  int width = 0, height = 0;
  bool progressive = false;
  bool exifResolution = false;
  double exifX = 0, exifY = 0;
  int exifUnit = 2;
};

// IFD0's resolution in an EXIF block (an APP1 segment's data), into facts; nothing where the
// block states none or is not whole.
void ReadExifResolution(const JOCTET* data, size_t size, HeaderFacts* facts) {
  const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
  // APP1 segments carry other things too, such as XMP. The length is passed because the literal
  // contains zero bytes.
  if (!block.startsWith(QByteArray("Exif\0\0", 6))) return;
  const std::optional<ExifWalker::Resolution> stated = ExifWalker(block).StatedResolution();
  if (!stated) return;
  facts->exifX = stated->x;
  facts->exifY = stated->y;
  facts->exifUnit = stated->unit;
  facts->exifResolution = true;
}

// The function that sets the jump point holds no objects with destructors.
bool ReadFacts(jpeg_decompress_struct* info, ErrorManager* error, HeaderFacts* facts) {
  // An error in the library lands here a second time and gives false; facts may then be partly
  // filled, and both callers drop them.
  if (setjmp(error->jump)) return false;
  // Has to precede jpeg_read_header, which otherwise skips APP1 segments without keeping them.
  // 0xFFFF keeps a segment of any length whole.
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  // Ends at the first segment that states a resolution; later ones do not override it.
  for (jpeg_saved_marker_ptr marker = info->marker_list; marker && !facts->exifResolution; marker = marker->next)
    ReadExifResolution(marker->data, marker->data_length, facts);
  facts->jfif = info->saw_JFIF_marker;
  facts->densityUnit = info->density_unit;
  facts->xDensity = info->X_density;
  facts->yDensity = info->Y_density;
  facts->width = int(info->image_width);
  facts->height = int(info->image_height);
  facts->progressive = info->progressive_mode != FALSE;
  facts->components = info->num_components < MAX_COMPONENTS ? info->num_components : MAX_COMPONENTS;
  for (int i = 0; i < facts->components; ++i) {
    facts->h[i] = info->comp_info[i].h_samp_factor;
    facts->v[i] = info->comp_info[i].v_samp_factor;
  }
  // The first component names the slot of its table. A header may refer to a table that has not
  // been defined, hence the null test; hasTable then stays false and the quality stays -1.
  const int slot = info->comp_info[0].quant_tbl_no;
  if (slot >= 0 && slot < NUM_QUANT_TBLS && info->quant_tbl_ptrs[slot]) {
    facts->hasTable = true;
    for (int i = 0; i < DCTSIZE2; ++i) facts->table[i] = info->quant_tbl_ptrs[slot]->quantval[i];
  }
  return true;
}

// The library's own luminance table for each quality, 1 to 100 (index 0 unused).
const std::array<Table, 101>& StandardTables() {
  // Built on the first call and shared afterwards; the initialisation of a function's static is
  // thread-safe.
  static const std::array<Table, 101> tables = [] {
    std::array<Table, 101> made{};
    jpeg_compress_struct info{};
    ErrorManager error{};
    SetUp(error);
    info.err = &error.base;
    jpeg_create_compress(&info);
    // jpeg_set_defaults derives the JPEG's colour space from this one, so it is set first.
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    for (int quality = 1; quality <= 100; ++quality) {
      // TRUE limits entries to 255, as Compress does too, so that the estimate compares with
      // tables this encoder would write.
      jpeg_set_quality(&info, quality, TRUE);
      for (int i = 0; i < DCTSIZE2; ++i) made[size_t(quality)][size_t(i)] = info.quant_tbl_ptrs[0]->quantval[i];
    }
    jpeg_destroy_compress(&info);
    return made;
  }();
  return tables;
}

// The quality whose table comes nearest; the highest of equals, which loses the least.
int EstimateQuality(const unsigned* table) {
  const std::array<Table, 101>& standard = StandardTables();
  int best = -1;
  unsigned long bestDistance = 0;
  // Going downwards with a strict comparison keeps the higher quality on a tie. A table equal to
  // the standard one for 75 has distance 0 there, and nothing below can replace it.
  for (int quality = 100; quality >= 1; --quality) {
    unsigned long distance = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
      const unsigned a = table[i], b = standard[size_t(quality)][size_t(i)];
      // The smaller is taken from the larger because the values are unsigned: 3 against 5 adds 2,
      // where 3 - 5 would wrap around.
      distance += a > b ? a - b : b - a;
    }
    if (best < 0 || distance < bestDistance) {
      best = quality;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<Layout> LayoutOf(const HeaderFacts& facts) {
  Layout layout;
  for (int i = 0; i < facts.components; ++i) layout.sampling.emplace_back(facts.h[i], facts.v[i]);
  if (facts.hasTable) layout.quality = EstimateQuality(facts.table);
  // A new Layout starts with a default density, so a file without a JFIF header needs it taken
  // away explicitly.
  if (facts.jfif)
    layout.density = Density{facts.densityUnit, facts.xDensity, facts.yDensity};
  else
    layout.density.reset();
  layout.size = QSize(facts.width, facts.height);
  layout.progressive = facts.progressive;
  if (facts.exifResolution) layout.exifResolution = Layout::ExifResolution{facts.exifX, facts.exifY, facts.exifUnit};
  return layout;
}

// The rows as the library takes them, prepared before the jump point.
struct Rows {
  // Borrowed from the image in Encode, which must outlive the compression. Rows are bytesPerLine
  // apart, not width times components: QImage pads them to 4 bytes, so 5 RGB pixels take 15 bytes
  // in a row of 16.
  const uchar* bits;
  qsizetype bytesPerLine;
  int width;
  int height;
  int components;
};

// Collects the encoded bytes in a QByteArray that lives outside the jump point, grown a block at
// a time.
struct ByteSink {
  // First for the same reason as in ErrorManager: the Sink functions cast info->dest back to
  // ByteSink.
  jpeg_destination_mgr base;
  QByteArray* bytes;
};

constexpr qsizetype kSinkBlock = qsizetype{64} << 10;

// Called by the library from jpeg_start_compress. From here until SinkEnds the array's size is the
// room reserved, not the bytes written.
void SinkStarts(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  sink->bytes->resize(kSinkBlock);
  sink->base.next_output_byte = reinterpret_cast<JOCTET*>(sink->bytes->data());
  sink->base.free_in_buffer = size_t(kSinkBlock);
}

boolean SinkFull(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  // The whole buffer is full when the library calls, whatever free_in_buffer says.
  const qsizetype used = sink->bytes->size();
  // Growing may move the array, so the write position is taken afresh afterwards: a full 65536
  // bytes become 131072, with writing going on at offset 65536.
  sink->bytes->resize(used + kSinkBlock);
  sink->base.next_output_byte = reinterpret_cast<JOCTET*>(sink->bytes->data() + used);
  sink->base.free_in_buffer = size_t(kSinkBlock);
  // FALSE would tell the library to suspend output.
  return TRUE;
}

// Cuts off the unused end of the last block: 131072 bytes with 31072 free leave 100000. An encode
// that fails never gets here, but its bytes are not written to the device either.
void SinkEnds(j_compress_ptr info) {
  auto* sink = reinterpret_cast<ByteSink*>(info->dest);
  sink->bytes->resize(sink->bytes->size() - qsizetype(sink->base.free_in_buffer));
}

// Settings go from general to particular: jpeg_set_defaults overwrites quality, sampling and the
// JFIF fields, so whatever is taken from like follows it, and all of it precedes
// jpeg_start_compress.
bool Compress(const Rows* rows, int quality, const Layout* like, const QByteArray* profile, const QByteArray* comment,
              ErrorManager* error, jpeg_compress_struct* info, ByteSink* sink) {
  if (setjmp(error->jump)) return false;
  info->dest = &sink->base;
  info->image_width = JDIMENSION(rows->width);
  info->image_height = JDIMENSION(rows->height);
  info->input_components = rows->components;
  info->in_color_space = rows->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  // Factors of another component count do not fit: the single pair of a grey JPEG is ignored for a
  // colour picture, which keeps the library's default.
  if (like->sampling.size() == size_t(rows->components)) {
    for (int i = 0; i < rows->components; ++i) {
      info->comp_info[i].h_samp_factor = like->sampling[size_t(i)].first;
      info->comp_info[i].v_samp_factor = like->sampling[size_t(i)].second;
    }
  }
  info->write_JFIF_header = like->density ? TRUE : FALSE;
  if (like->density) {
    info->density_unit = UINT8(like->density->unit);
    info->X_density = UINT16(like->density->x);
    info->Y_density = UINT16(like->density->y);
  }
  // Its scans follow from the components and their sampling, so they are made last.
  if (like->progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  // Markers may be written only between jpeg_start_compress and the first row. An empty text
  // writes no comment; one of 70000 bytes makes two markers, of 65530 and 4470.
  if (!profile->isEmpty())
    jpeg_write_icc_profile(info, reinterpret_cast<const JOCTET*>(profile->constData()), unsigned(profile->size()));
  // A comment marker holds at most 65533 bytes.
  for (qsizetype at = 0; at < comment->size(); at += 65530)
    jpeg_write_marker(info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment->constData() + at),
                      unsigned(std::min<qsizetype>(comment->size() - at, 65530)));
  // The library advances next_scanline itself with each row it takes.
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows->bits + rows->bytesPerLine * qsizetype(info->next_scanline));
    jpeg_write_scanlines(info, &row, 1);
  }
  // Flushes what is still buffered and calls SinkEnds; before it the array is not a complete JPEG.
  jpeg_finish_compress(info);
  return true;
}

// Decides by format, and for indexed pictures by their palette. A 32-bit picture counts as colour
// even if its pixels are all grey, as they are not looked at.
bool IsGrey(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
      return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
      return picture.isGrayscale();
    default:
      return false;
  }
}

}  // namespace

std::optional<Layout> ReadLayout(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  jpeg_decompress_struct info{};
  ErrorManager error{};
  SetUp(error);
  info.err = &error.base;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  HeaderFacts facts;
  const bool read = ReadFacts(&info, &error, &facts);
  // Runs whether or not the header was read, and before the file closes, as the source refers to
  // it.
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  if (!read) return std::nullopt;
  return LayoutOf(facts);
}

std::optional<Layout> ReadLayout(const QByteArray& jpeg) {
  // jpeg_mem_src raises an error for empty input, and the jump point is set only later, in
  // ReadFacts.
  if (jpeg.isEmpty()) return std::nullopt;
  jpeg_decompress_struct info{};
  ErrorManager error{};
  SetUp(error);
  info.err = &error.base;
  jpeg_create_decompress(&info);
  // The bytes are not copied; jpeg has to stay unchanged until the struct is destroyed.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
  HeaderFacts facts;
  const bool read = ReadFacts(&info, &error, &facts);
  jpeg_destroy_decompress(&info);
  if (!read) return std::nullopt;
  return LayoutOf(facts);
}

bool Encode(const QImage& picture, QIODevice& device, int quality, const Layout& like, QString* whyNot,
            const std::optional<QString>& comment) {
  if (picture.isNull()) {
    if (whyNot) *whyNot = QStringLiteral("no picture");
    return false;
  }
  const bool grey = IsGrey(picture);
  // Both formats match what the library reads: one byte per pixel, or three in the order R, G, B.
  const QImage image = picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  const Rows rows{image.constBits(), image.bytesPerLine(), image.width(), image.height(), grey ? 1 : 3};
  // Qt's colour spaces are RGB ones, whose profile does not fit one grey component: a grey JPEG
  // goes without, as a grey PNG does.
  const QByteArray profile = !grey && picture.colorSpace().isValid() ? picture.colorSpace().iccProfile() : QByteArray();
  // A comment that is given but empty still replaces the picture's texts, so none is written.
  const QByteArray text = (comment ? *comment : picture.text()).toUtf8();
  // A density beyond the header's fields states nothing a reader could take.
  Layout written = like;
  // Compress narrows x and y to 16 bits, where 70000 would turn into 4464. Such a density becomes
  // unit 0 with ratio 1:1; an absent one stays absent.
  if (const std::optional<Density>& d = like.density; d && (d->unit < 0 || d->unit > 2 || d->x < 1 || d->x > 65535 || d->y < 1 || d->y > 65535))
    written.density = Density{};

  jpeg_compress_struct info{};
  ErrorManager error{};
  SetUp(error);
  info.err = &error.base;
  jpeg_create_compress(&info);
  QByteArray encoded;
  ByteSink sink{};
  sink.base.init_destination = SinkStarts;
  sink.base.empty_output_buffer = SinkFull;
  sink.base.term_destination = SinkEnds;
  sink.bytes = &encoded;
  const bool done = Compress(&rows, std::clamp(quality, 0, 100), &written, &profile, &text, &error, &info, &sink);
  jpeg_destroy_compress(&info);
  // The device is touched only after a complete encode, so a library error leaves nothing half
  // written in it.
  QString why;
  if (!done)
    why = QString::fromLocal8Bit(error.message);
  else if (device.write(encoded) != qint64(encoded.size()))
    why = device.errorString();
  if (done && why.isEmpty()) return true;
  if (whyNot) *whyNot = why.isEmpty() ? QStringLiteral("JPEG encoder failed") : why;
  return false;
}

}  // namespace JpegEncoder
