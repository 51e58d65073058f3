#include "osbridge/JpegDecoder.h"

#include "core/DecodeStop.h"
#include "osbridge/JpegCoefficientMemory.h"
#include "osbridge/PictureTurn.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

// Named, not anonymous: JpegDecoder::State holds one, and a member of an anonymous type
// in a class with linkage is only allowed in the class's own main file.
namespace JpegDecoderDetail {
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char fault[JMSG_LENGTH_MAX];  // the library's words for its first warning; empty for none
  bool stopped;                 // the jump came from the thread's stop flag, not a failure
};

// Reads the file in 64 KB blocks: the library's own file reader asks for 4 KB at a time, and
// those calls cost about a tenth of a reduced-scale decode.
struct FileSource {
  jpeg_source_mgr base;
  std::FILE* file;
  JOCTET* buffer;
  size_t size;
};
}  // namespace JpegDecoderDetail

namespace {

using JpegDecoderDetail::ErrorManager;

[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings of damaged files are not shown on the terminal.
void OutputMessage(j_common_ptr) {}

// Counts the warnings and words the first (the messages after it, even the trace ones, take the
// library's one message code over).
void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  if (error->base.num_warnings++ == 0) error->base.format_message(info, error->fault);
}

// Called by the library as it goes: between rows, and between the scans of a progressive file
// (which it takes in whole before the first row). A raised stop flag ends the decode as an
// error would, marked as stopped.
void StopWhenAsked(j_common_ptr info) {
  if (!DecodeStop::Requested()) return;
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  error->stopped = true;
  std::longjmp(error->jump, 1);
}

using JpegDecoderDetail::FileSource;

void SourceStarts(j_decompress_ptr) {}
void SourceEnds(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr info) {
  auto* source = reinterpret_cast<FileSource*>(info->src);
  size_t read = std::fread(source->buffer, 1, source->size, source->file);
  if (read == 0) {
    // A file that ends early: an end marker lets the library finish, and the warning marks
    // the picture as damaged.
    source->buffer[0] = JOCTET(0xFF);
    source->buffer[1] = JOCTET(JPEG_EOI);
    read = 2;
    WARNMS(info, JWRN_JPEG_EOF);
  }
  source->base.next_input_byte = source->buffer;
  source->base.bytes_in_buffer = read;
  return TRUE;
}

void SkipSource(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillSource(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

constexpr size_t kReadBlock = size_t{64} << 10;

// count rows of C, M, Y, K bytes turned into opaque colour pixels in place, each channel the
// inverted ink times black (Adobe's CMYK JPEGs store the inks inverted).
void CmykToColour(uchar* rows, qsizetype stride, int count, int width) {
  for (int j = 0; j < count; ++j) {
    uchar* pixel = rows + stride * j;
    auto* out = reinterpret_cast<QRgb*>(pixel);
    for (int x = 0; x < width; ++x, pixel += 4) {
      const int c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
      out[x] = qRgb(k * c / 255, k * m / 255, k * y / 255);
    }
  }
}

std::atomic<uint64_t> mainThreadReads{0};

void CountRead() {
  if (const QCoreApplication* application = QCoreApplication::instance();
      application && QThread::currentThread() == application->thread())
    ++mainThreadReads;
}

}  // namespace

// Everything the library touches lives here, in plain C storage: a long jump out of the
// library must not skip a C++ destructor, so the functions that set the jump point hold no
// objects with destructors.
struct JpegDecoder::State {
  jpeg_decompress_struct info{};
  JpegDecoderDetail::ErrorManager error{};
  jpeg_progress_mgr progress{};
  JpegCoefficientMemory::Arrays coefficients{};
  std::FILE* file = nullptr;
  JpegDecoderDetail::FileSource source{};
  std::unique_ptr<JOCTET[]> block;  // the file source's buffer
  QByteArray memory;  // the data of an in-memory JPEG; empty when reading a file
  bool fromMemory = false;
  bool created = false;
  bool complete = false;  // every row of the last read arrived
  bool cmyk = false;      // rows come as C, M, Y, K bytes, turned into colour here
  std::vector<uchar> run;  // a run of decoded rows on their way to an upright picture
};

JpegDecoder::JpegDecoder(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
  State* s = state_.get();
  s->file = std::fopen(file.c_str(), "rb");
  s->block = std::make_unique_for_overwrite<JOCTET[]>(kReadBlock);
  s->source.base.init_source = SourceStarts;
  s->source.base.fill_input_buffer = FillSource;
  s->source.base.skip_input_data = SkipSource;
  s->source.base.resync_to_restart = jpeg_resync_to_restart;
  s->source.base.term_source = SourceEnds;
  s->source.file = s->file;
  s->source.buffer = s->block.get();
  s->source.size = kReadBlock;
}

JpegDecoder::JpegDecoder(QByteArray data) : state_(std::make_unique<State>()) {
  state_->memory = std::move(data);
  state_->fromMemory = true;
}

JpegDecoder::~JpegDecoder() {
  if (state_->created) jpeg_destroy_decompress(&state_->info);
  JpegCoefficientMemory::Release(state_->coefficients);
  if (state_->file) std::fclose(state_->file);
}

JpegDecoder::Status JpegDecoder::ReadHeader() {
  State* s = state_.get();
  if (s->fromMemory ? s->memory.isEmpty() : !s->file) return Status::Failed;
  s->info.err = jpeg_std_error(&s->error.base);
  s->error.base.error_exit = ErrorExit;
  s->error.base.output_message = OutputMessage;
  s->error.base.emit_message = EmitMessage;
  if (setjmp(s->error.jump)) return Status::Failed;
  jpeg_create_decompress(&s->info);
  s->created = true;
  JpegCoefficientMemory::Install(s->info, s->coefficients);
  if (DecodeStop::Armed()) {
    s->progress.progress_monitor = StopWhenAsked;
    s->info.progress = &s->progress;
  }
  if (s->fromMemory)
    jpeg_mem_src(&s->info, reinterpret_cast<const unsigned char*>(s->memory.constData()),
                 static_cast<unsigned long>(s->memory.size()));
  else
    s->info.src = &s->source.base;
  // The colour profile, which may span several APP2 markers, is kept for IccProfile.
  jpeg_save_markers(&s->info, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK) return Status::Failed;
  s->cmyk = s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK;
  // The byte order of a 32-bit pixel in memory: B, G, R, A on little-endian machines. The library
  // has no CMYK to colour conversion: four bytes a pixel, converted in place.
  s->info.out_color_space = s->cmyk ? JCS_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  size_ = QSize(static_cast<int>(s->info.image_width), static_cast<int>(s->info.image_height));
  return Status::Ok;
}

JpegDecoder::Status JpegDecoder::ScaleToCover(const QSize& box, Steps steps) {
  State* s = state_.get();
  if (!s->created) return Status::Failed;
  if (setjmp(s->error.jump)) return Status::Failed;
  // Eighths of the picture, smallest first; the halvings are 1, 2 and 4 eighths.
  for (unsigned eighths = 1; eighths <= 8; eighths = steps == Steps::Eighths ? eighths + 1 : eighths * 2) {
    s->info.scale_num = eighths;
    s->info.scale_denom = 8;
    jpeg_calc_output_dimensions(&s->info);
    if (eighths == 8 || (int(s->info.output_width) >= box.width() && int(s->info.output_height) >= box.height()))
      break;
  }
  size_ = QSize(static_cast<int>(s->info.output_width), static_cast<int>(s->info.output_height));
  return Status::Ok;
}

namespace {

// The library's copy of the profile (malloc'd, to be freed by the caller); false for none.
// Holds no object with a destructor: the library may jump out of it.
bool ReadIcc(jpeg_decompress_struct* info, JpegDecoderDetail::ErrorManager* error, JOCTET** data, unsigned int* length) {
  if (setjmp(error->jump)) return false;
  return jpeg_read_icc_profile(info, data, length) != FALSE;
}

}  // namespace

QByteArray JpegDecoder::IccProfile() {
  State* s = state_.get();
  if (!s->created) return {};
  JOCTET* data = nullptr;
  unsigned int length = 0;
  if (!ReadIcc(&s->info, &s->error, &data, &length)) return {};
  QByteArray profile(reinterpret_cast<const char*>(data), qsizetype(length));
  std::free(data);
  return profile;
}

bool JpegDecoder::Damaged() const { return !state_->complete || state_->error.base.num_warnings > 0; }

QString JpegDecoder::Fault() const {
  if (!Damaged()) return {};
  const char* words = state_->error.fault;
  return words[0] ? QString::fromLatin1(words) : QStringLiteral("The file ends before its last row");
}

JpegDecoder::Status JpegDecoder::ReadInto(QImage& picture) {
  CountRead();
  State* s = state_.get();
  if (!s->created || picture.size() != size_ || picture.format() != QImage::Format_ARGB32_Premultiplied)
    return Status::Failed;
  uchar* const bits = picture.bits();
  const qsizetype stride = picture.bytesPerLine();
  if (setjmp(s->error.jump)) return s->error.stopped ? Status::Stopped : Status::Failed;
  jpeg_start_decompress(&s->info);
  while (s->info.output_scanline < s->info.output_height) {
    JSAMPROW row = bits + stride * s->info.output_scanline;
    if (jpeg_read_scanlines(&s->info, &row, 1) != 1) break;  // the file ends early
    if (s->cmyk) CmykToColour(row, stride, 1, size_.width());
  }
  s->complete = s->info.output_scanline == s->info.output_height;
  if (s->complete) {
    jpeg_finish_decompress(&s->info);
  } else {
    for (int y = static_cast<int>(s->info.output_scanline); y < size_.height(); ++y)
      std::memset(bits + stride * y, 0xFF, size_t(size_.width()) * 4);
  }
  return Status::Ok;
}

JpegDecoder::Status JpegDecoder::ReadUprightInto(QImage& picture, int orientation) {
  if (orientation < 2 || orientation > 8) return ReadInto(picture);
  CountRead();
  State* s = state_.get();
  if (!s->created || picture.size() != PictureTurn::UprightSize(size_, orientation) ||
      picture.format() != QImage::Format_ARGB32_Premultiplied)
    return Status::Failed;
  constexpr int kRun = PictureTurn::kRowsPerRun;
  const qsizetype stride = qsizetype(size_.width()) * 4;
  s->run.resize(size_t(stride) * kRun);
  JSAMPROW rows[kRun];
  for (int j = 0; j < kRun; ++j) rows[j] = s->run.data() + stride * j;
  if (setjmp(s->error.jump)) return s->error.stopped ? Status::Stopped : Status::Failed;
  jpeg_start_decompress(&s->info);
  bool ended = false;
  while (!ended && s->info.output_scanline < s->info.output_height) {
    const int first = static_cast<int>(s->info.output_scanline);
    int count = 0;
    while (count < kRun && s->info.output_scanline < s->info.output_height) {
      const JDIMENSION read = jpeg_read_scanlines(&s->info, rows + count, JDIMENSION(kRun - count));
      if (read == 0) {
        ended = true;  // the file ends early
        break;
      }
      count += static_cast<int>(read);
    }
    if (s->cmyk) CmykToColour(s->run.data(), stride, count, size_.width());
    PictureTurn::PlaceRows(s->run.data(), stride, first, count, size_, orientation, picture);
  }
  s->complete = s->info.output_scanline == s->info.output_height;
  if (s->complete) {
    jpeg_finish_decompress(&s->info);
    return Status::Ok;
  }
  // The rows the file lacks, turned like the others.
  std::memset(s->run.data(), 0xFF, s->run.size());
  for (int first = static_cast<int>(s->info.output_scanline); first < size_.height(); first += kRun)
    PictureTurn::PlaceRows(s->run.data(), stride, first, std::min(kRun, size_.height() - first), size_, orientation,
                           picture);
  return Status::Ok;
}

uint64_t JpegDecoder::MainThreadReads() { return mainThreadReads.load(); }

QImage JpegDecoder::NewPicture(const QSize& size) {
  // Below this, the allocator's reused memory is cheaper than a mapping of its own.
  constexpr int64_t kMappedBytes = 4 << 20;
  if (size.isEmpty() || int64_t{size.width()} * size.height() * 4 < kMappedBytes)
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
  const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
  const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED)
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
  struct Mapping {
    void* memory;
    size_t bytes;
  };
  auto mapping = std::make_unique<Mapping>(Mapping{memory, bytes});
  const auto unmap = [](void* info) {
    const std::unique_ptr<Mapping> held(static_cast<Mapping*>(info));
    munmap(held->memory, held->bytes);
  };
  QImage picture(static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine,
                 QImage::Format_ARGB32_Premultiplied, unmap, mapping.get());
  if (picture.isNull()) {
    munmap(memory, bytes);
    return picture;
  }
  // The last copy of the picture unmaps the memory.
  mapping.release();
  return picture;
}
