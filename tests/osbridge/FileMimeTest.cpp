#include "osbridge/FileMime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const QByteArray& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.constData(), bytes.size());
}

// A file is typed by what it holds, read by its name's bytes, whatever its name says; what
// is not a file is told by its kind without being read.
TEST(FileMime, AFileIsTypedByItsContentReadByItsNamesBytesAndOtherKindsByTheirKind) {
  TestSupport::ScopedTempDir dir;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImage(4, 3, QImage::Format_RGB32).save(&buffer, "PNG");
  const fs::path notText = dir.Path() / "\xff\xfe picture.dat";
  const fs::path plain = dir.Path() / "picture.dat";
  WriteBytes(notText, png);
  WriteBytes(plain, png);
  const fs::path fifo = dir.Path() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir.Path() / "folder.png");

  const struct {
    const char* name;
    fs::path item;
    const char* type;
  } cases[] = {
      {"a name that is not UTF-8", notText, "image/png"},
      {"a plain name", plain, "image/png"},
      {"a pipe under a picture's name, never opened", fifo, "inode/fifo"},
      {"a folder under a picture's name", dir.Path() / "folder.png", "inode/directory"},
      {"a missing file, by its name", dir.Path() / "gone.png", "image/png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileMime::Of(c.item).name().toStdString(), c.type);
  }
}

}  // namespace
