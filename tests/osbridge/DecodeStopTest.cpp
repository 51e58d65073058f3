// A decode whose stop flag is raised from another thread while it runs ends at its next row with
// no picture and no failure: the program's own decoders (16-bit PNG, straight-alpha TIFF, JPEG
// baseline and progressive) and Qt's readers (8-bit PNG, other TIFFs) alike. Each decode is held
// half-way through its file until the flag is up, so that the flag comes in the middle of it.
#include "core/DecodeStop.h"
#include "osbridge/JpegDecoder.h"
#include "osbridge/PictureRead.h"
#include "support/MadePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using State = PictureRead::Decoded::State;

namespace {

// A picture that compresses poorly: every pixel differs from its neighbours.
QImage Noise(int width, int height, QImage::Format format) {
  QImage picture(width, height, QImage::Format_ARGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = qRgba(int(seed >> 24), int(seed >> 16) & 0xFF, int(seed >> 8) & 0xFF, 128 + int(seed & 0x7F));
    }
  }
  return picture.convertToFormat(format);
}

QByteArray Encoded(const QImage& picture, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setProgressiveScanWrite(progressive);
  if (QByteArray(format) == "tiff") writer.setCompression(1);  // LZW: strips of a few rows
  EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
  return bytes;
}

// The bytes of a file, of which it serves the first `gate` bytes asked for (wherever they lie:
// a TIFF's directory may come last) and then holds the read until the gate opens. Counts what it
// served after that.
class GatedDevice : public QIODevice {
 public:
  GatedDevice(QByteArray bytes, qint64 gate) : bytes_(std::move(bytes)), gate_(gate) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }
  bool seek(qint64 at) override {
    at_ = at;
    return QIODevice::seek(at);
  }

  // Until a read reached the gate, or the decode ended before it (false then).
  bool WaitUntilReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reached_ || ended_; });
    return reached_;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // The decode is over.
  void End() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  qint64 ServedAfterTheGate() const { return afterGate_; }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 at = at_;
    const qint64 count = std::max<qint64>(0, std::min<qint64>(bytes_.size(), at + most) - at);
    if (count > 0 && served_ + count > gate_) {
      std::unique_lock lock(mutex_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      afterGate_ += count;
    }
    served_ += count;
    std::memcpy(data, bytes_.constData() + at, size_t(count));
    at_ = at + count;
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const QByteArray bytes_;
  const qint64 gate_;
  // The decoding thread's; afterGate_ is read once it has ended.
  qint64 at_ = 0;
  qint64 served_ = 0;
  qint64 afterGate_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool ended_ = false;
  bool open_ = false;
};

TEST(DecodeStopTest, APictureReadStoppedHalfWayEndsAtOnceWithNoPictureAndNoFault) {
  // A PNG's data is read a block at a time as the rows are decoded: the flag shows in what was
  // read after it. Qt writes a TIFF's pixels as one strip, which libtiff reads at once: the
  // program's decoder stops at its next row; Qt's reader gives up only at its next read, which
  // for such a file comes once the picture is decoded (it is still no picture).
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* format;
    bool readAsItDecodes;
  };
  const QImage straight = Noise(900, 700, QImage::Format_ARGB32);
  const Case cases[] = {
      {"16-bit PNG (the program's decoder)",
       MadePictures::Rgb16Png(MadePictures::Rgb16Pattern(900, 700), std::nullopt, false), "png", true},
      {"interlaced 16-bit PNG", MadePictures::Rgb16Png(MadePictures::Rgb16Pattern(900, 700), std::nullopt, true), "png",
       true},
      {"8-bit PNG (Qt's reader)", Encoded(straight, "png"), "png", true},
      {"straight-alpha TIFF (the program's decoder)", Encoded(straight, "tiff"), "tiff", false},
      {"RGB TIFF (Qt's reader)", Encoded(Noise(900, 700, QImage::Format_RGB32), "tiff"), "tiff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 200'000);
    // Whole, as a check of the case: nothing stops it.
    {
      QBuffer whole;
      whole.setData(c.bytes);
      whole.open(QIODevice::ReadOnly);
      QImageReader reader(&whole, c.format);
      ASSERT_EQ(PictureRead::Read(reader).state, State::Whole);
    }
    GatedDevice device(c.bytes, c.bytes.size() / 2);
    std::atomic<bool> stop{false};
    PictureRead::Decoded decoded;
    decoded.state = State::Whole;
    std::thread decoding([&] {
      const DecodeStop::Scope stoppable(stop);
      QImageReader reader(&device, c.format);
      decoded = PictureRead::Read(reader);
      device.End();
    });
    EXPECT_TRUE(device.WaitUntilReached()) << "ended before the gate: " << decoded.fault.toStdString();
    stop.store(true);
    device.Open();
    decoding.join();
    EXPECT_EQ(decoded.state, State::Stopped);
    EXPECT_TRUE(decoded.picture.isNull());
    EXPECT_TRUE(decoded.fault.isEmpty()) << decoded.fault.toStdString();
    // It read no more than a block or two after the flag, far from the rest of the file.
    if (c.readAsItDecodes) EXPECT_LT(device.ServedAfterTheGate(), c.bytes.size() / 4);
  }
}

// The JPEG decoder reads its file by name: the file is a pipe that the test fills half-way, raises
// the flag, and closes. A decode that ignored the flag would finish with the rest in white.
TEST(DecodeStopTest, AJpegDecodeStoppedHalfWayEndsStoppedBetweenRowsOrScans) {
  TestSupport::ScopedTempDir temp;
  const QImage photo = Noise(1200, 900, QImage::Format_RGB32);
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const QByteArray bytes = Encoded(photo, "jpeg", progressive);
    const fs::path pipe = temp.Path() / (progressive ? "progressive.jpg" : "baseline.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    JpegDecoder::Status header = JpegDecoder::Status::Failed;
    JpegDecoder::Status read = JpegDecoder::Status::Ok;
    std::thread decoding([&] {
      const DecodeStop::Scope stoppable(stop);
      JpegDecoder decoder(pipe);
      header = decoder.ReadHeader();
      if (header != JpegDecoder::Status::Ok) return;
      QImage picture(decoder.Size(), QImage::Format_ARGB32_Premultiplied);
      read = decoder.ReadInto(picture);
    });
    // The write returns once the decoder has taken all but what the pipe holds.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const qsizetype half = bytes.size() / 2;
    for (qsizetype at = 0; at < half;) {
      const ssize_t written = ::write(fd, bytes.constData() + at, size_t(half - at));
      ASSERT_GT(written, 0);
      at += written;
    }
    stop.store(true);
    ::close(fd);
    decoding.join();
    EXPECT_EQ(header, JpegDecoder::Status::Ok);
    EXPECT_EQ(read, JpegDecoder::Status::Stopped);
  }
}

TEST(DecodeStopTest, AFlagRaisesOnlyTheDecodesOfItsOwnThreadAndScopesNest) {
  std::atomic<bool> outer{false}, inner{false};
  EXPECT_FALSE(DecodeStop::Armed());
  {
    const DecodeStop::Scope first(outer);
    EXPECT_TRUE(DecodeStop::Armed());
    {
      const DecodeStop::Scope second(inner);
      outer.store(true);
      EXPECT_FALSE(DecodeStop::Requested()) << "the inner flag rules";
      bool elsewhere = true;
      std::thread([&elsewhere] { elsewhere = DecodeStop::Requested() || DecodeStop::Armed(); }).join();
      EXPECT_FALSE(elsewhere);
    }
    EXPECT_TRUE(DecodeStop::Requested());
  }
  EXPECT_FALSE(DecodeStop::Requested());
  EXPECT_FALSE(DecodeStop::Armed());
}

}  // namespace
