// The form read from a file's headers, on files made to lie: a PNG header whose values no PNG has,
// files cut and scrambled at random, and names that are no regular file.
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureForm.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

namespace {
// Named: the suite is compiled as one unit with others that have helpers of these names.
namespace picture_form_test {

namespace fs = std::filesystem;

quint32 Crc(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(data.size()), chunk.data());
  QByteArray check(4, '\0');
  qToBigEndian(Crc(type + data), check.data());
  return chunk + type + data + check;
}

QByteArray Header(quint32 width, quint32 height, int depth, int colourType, int interlace = 0) {
  QByteArray data(13, '\0');
  qToBigEndian(width, data.data());
  qToBigEndian(height, data.data() + 4);
  data[8] = char(depth);
  data[9] = char(colourType);
  data[12] = char(interlace);
  return data;
}

// A PNG of the chunks given after its header; its pixel data need not decode, the form never
// reads it.
QByteArray Png(const QByteArray& header, const QByteArray& chunks) {
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + chunks + Chunk("IDAT", QByteArray(8, '\0')) +
         Chunk("IEND", {});
}

void Write(const fs::path& file, const QByteArray& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

const QByteArray kGreyBackground = Chunk("bKGD", QByteArray("\x00\x01", 2));
const QByteArray kRgbBackground = Chunk("bKGD", QByteArray("\x00\x01\x00\x02\x00\x03", 6));

// A header stating what no PNG holds gives no form, whatever chunk follows that would be read by
// its values (a background by the depth): nothing divides by zero or shifts past its width.
TEST(PictureFormTest, AHeaderNoPngHasGivesNoForm) {
  struct Case {
    const char* name;
    QByteArray png;
    bool known;
  };
  const Case cases[] = {
      {"grey of depth 0", Png(Header(4, 4, 0, 0), kGreyBackground), false},
      {"grey of depth 33", Png(Header(4, 4, 33, 0), kGreyBackground), false},
      {"colour of depth 255", Png(Header(4, 4, 255, 2), kRgbBackground), false},
      {"colour of depth 0", Png(Header(4, 4, 0, 2), kRgbBackground), false},
      {"palette of depth 16", Png(Header(4, 4, 16, 3), kGreyBackground), false},
      {"colour type 7", Png(Header(4, 4, 8, 7), kRgbBackground), false},
      {"no width", Png(Header(0, 4, 8, 0), kGreyBackground), false},
      {"interlace method 2", Png(Header(4, 4, 8, 0, 2), kGreyBackground), false},
      {"header one byte short", Png(Header(4, 4, 8, 0).left(12), kGreyBackground), false},
      {"a second header", Png(Header(4, 4, 8, 0), Chunk("IHDR", Header(4, 4, 0, 0)) + kGreyBackground), false},
      {"1-bit grey", Png(Header(4, 4, 1, 0), kGreyBackground), true},
      {"16-bit colour", Png(Header(4, 4, 16, 2), kRgbBackground), true},
  };
  TestSupport::ScopedTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.Path() / "pic.png";
    Write(file, c.png);
    const PictureForm form = PictureForm::Of(file);
    EXPECT_EQ(form.IsKnown(), c.known);
    if (!c.known) {
      EXPECT_EQ(form.png.colourType, -1);
      EXPECT_FALSE(form.pngBackground.has_value());
      EXPECT_TRUE(form.pngChunks.empty());
    }
  }
  // The 1-bit grey's background level 1 is white.
  Write(dir.Path() / "one.png", Png(Header(4, 4, 1, 0), kGreyBackground));
  const PictureForm form = PictureForm::Of(dir.Path() / "one.png");
  ASSERT_TRUE(form.pngBackground.has_value());
  EXPECT_EQ(form.pngBackground->red(), 65535);
}

// Files cut, scrambled and grown at random from PNGs with every chunk the form reads: each gives a
// form or none, never a crash (the sanitizer build also catches a shift past the width), and a
// form it gives states a header some PNG has.
TEST(PictureFormTest, MutatedFilesGiveAFormOrNone) {
  const QByteArray texts = Chunk("tEXt", "Comment\0hello") + Chunk("tIME", QByteArray(7, '\1')) +
                           Chunk("pHYs", QByteArray(9, '\2')) + Chunk("gAMA", QByteArray("\0\0\xb1\x8f", 4)) +
                           Chunk("eXIf", QByteArray("MM\0*\0\0\0\x08\0\0", 10));
  const QByteArray samples[] = {
      Png(Header(5, 3, 8, 0), kGreyBackground + texts),
      Png(Header(5, 3, 16, 2), kRgbBackground + Chunk("tRNS", QByteArray(6, '\0')) + texts),
      Png(Header(5, 3, 4, 3), Chunk("PLTE", QByteArray(12, '\x40')) + Chunk("tRNS", "\x10\x20") +
                                  Chunk("bKGD", QByteArray(1, '\x03')) + texts),
      Png(Header(5, 3, 2, 0, 1), Chunk("bKGD", QByteArray("\0\3", 2)) + texts),
  };
  std::mt19937 rng(20261216);
  const auto pick = [&rng](qsizetype below) { return qsizetype(rng() % quint32(std::max<qsizetype>(below, 1))); };
  TestSupport::ScopedTempDir dir;
  const fs::path file = dir.Path() / "pic.png";
  int known = 0, unknown = 0;
  for (int i = 0; i < 1500; ++i) {
    QByteArray bytes = samples[i % 4];
    for (int change = 1 + pick(4); change > 0; --change) {
      switch (pick(5)) {
        case 0: bytes[8 + 8 + pick(13)] = char(rng()); break;  // the header's values
        case 1: bytes[pick(bytes.size())] = char(rng()); break;
        case 2: {  // a length field
          const quint32 lengths[] = {0, 1, 13, 0x7FFFFFFFu, 0xFFFFFFFFu, quint32(rng())};
          qToBigEndian(lengths[pick(6)], bytes.data() + pick(bytes.size() - 3));
          break;
        }
        case 3: bytes.truncate(pick(bytes.size() + 1)); break;
        default: bytes.insert(pick(bytes.size() + 1), bytes.mid(pick(bytes.size()), 1 + pick(24))); break;
      }
      if (bytes.size() < 40) bytes = samples[i % 4].left(40);
    }
    Write(file, bytes);
    const PictureForm form = PictureForm::Of(file);
    if (!form.IsKnown()) {
      ++unknown;
      continue;
    }
    ++known;
    if (form.png.colourType >= 0) {
      EXPECT_GT(form.png.width, 0) << "case " << i;
      EXPECT_TRUE(form.depth == 1 || form.depth == 2 || form.depth == 4 || form.depth == 8 || form.depth == 16)
          << "case " << i << ": depth " << form.depth;
    }
  }
  // Both outcomes occur, or the mutations test nothing.
  EXPECT_GT(known, 150);
  EXPECT_GT(unknown, 150);
}

// Under a picture's name, a pipe, a folder or a link to nothing is no picture: its form and its
// metadata read as none at once (opening the pipe to read would wait for a writer for good).
TEST(PictureFormTest, OnlyARegularFileIsRead) {
  TestSupport::ScopedTempDir dir;
  const fs::path pipe = dir.Path() / "pipe.png", folder = dir.Path() / "folder.png", dangling = dir.Path() / "link.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  fs::create_symlink(dir.Path() / "nothing.png", dangling);
  for (const fs::path& item : {pipe, folder, dangling}) {
    SCOPED_TRACE(item.filename().string());
    EXPECT_FALSE(PictureForm::Of(item).IsKnown());
    const ImageMetadata::Keeping keeping = ImageMetadata::Keep(item);
    EXPECT_FALSE(keeping.kept);
    EXPECT_FALSE(keeping.IsUnreadable());
    EXPECT_FALSE(ImageMetadata::Read(item).has_value());
    EXPECT_EQ(ImageMetadata::Orientation(item), 0);
  }
  // A link to a picture is read through.
  Write(dir.Path() / "real.png", Png(Header(4, 4, 8, 0), kGreyBackground));
  fs::create_symlink(dir.Path() / "real.png", dir.Path() / "alias.png");
  EXPECT_TRUE(PictureForm::Of(dir.Path() / "alias.png").IsKnown());
}

}  // namespace picture_form_test
}  // namespace
