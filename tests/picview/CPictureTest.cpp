#include "picview/CPicture.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "support/ImmutableFlag.h"
#include "support/LoggedRows.h"
#include "support/ResourceLimits.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Every test gets its own cache and runtime folders, logging on and a captured system log.
class CPictureTest : public ::testing::Test {
 protected:
  fs::path SwapFolder() const { return cache_.Path() / "orvel" / "swap" / "cpicture"; }

  // A 100 x 50 opaque picture with a pattern, at 144 dpi, so a write must set 72.
  static QImage Pattern() {
    QImage picture = MPicMng::NewMPicture(100, 50, 32, 2, 2);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(x * 2, y * 5, (x + y) % 256));
    return picture;
  }

  fs::path WriteSource(const char* name) const {
    const fs::path file = source_.Path() / name;
    EXPECT_TRUE(QImageWriter(QFile::decodeName(file.c_str())).write(Pattern()));
    return file;
  }

  bool ErrorLogged(const QString& message) const {
    const QString entry = QStringLiteral("[err] sender=CPicture,msg=") + message;
    for (const auto& [level, text] : syslog_.Entries())
      if (level == 1006 && text == entry) return true;
    return false;
  }

  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir source_;
  TestSupport::LoggedRows log_;
  TestSupport::SyslogCapture syslog_;
};

struct SwapFileStampValue {
  ino_t inode = 0;
  timespec mtime{};
};

SwapFileStampValue SwapFileStamp(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {st.st_ino, st.st_mtim};
}

bool SameSwapPixels(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// A clock that moves by a fixed step every time it is read.
class SteppingClock : public Clock::Source {
 public:
  explicit SteppingClock(int64_t step) : step_(step) {}
  int64_t Microseconds() override { return now_ += step_; }
  void SleepMicros(int64_t micros) override { now_ += micros; }

 private:
  int64_t step_;
  int64_t now_ = 0;
};

// A picture decoded elsewhere: its size is known at once, its first use takes the decode, and a
// decode that never comes (or was let go by a release) gives way to the source file.
TEST_F(CPictureTest, APictureDecodedElsewhereIsTakenAtItsFirstUse) {
  const fs::path file = WriteSource("source.png");
  const QImage decoded = Pattern();
  struct Case {
    const char* name;
    bool delivered;   // the decode gives its picture, else its promise breaks
    bool released;    // a release comes before the first use
    bool takesDecode;
  };
  const Case cases[] = {{"delivered", true, false, true},
                        {"never delivered", false, false, false},
                        {"released first", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto promise = std::make_unique<std::promise<QImage>>();
    CPicture picture(CPicture::Coming{promise->get_future().share(), QSize(100, 50)}, file);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 50);
    EXPECT_TRUE(picture.IsComing());
    EXPECT_FALSE(picture.IsOnMemory());
    if (c.delivered)
      promise->set_value(decoded);
    else
      promise.reset();
    EXPECT_FALSE(picture.IsComing());
    if (c.released) picture.ReleaseNow();
    const QImage shown = picture.Picture(true);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.cacheKey() == decoded.cacheKey(), c.takesDecode);
    EXPECT_EQ(shown.size(), QSize(100, 50));
    EXPECT_FALSE(picture.IsChanged());
  }
}

TEST_F(CPictureTest, PictureWithoutFileSwapsToAPrivatePngAndComesBack) {
  const QImage original = Pattern();
  CPicture picture(original, {});
  EXPECT_FALSE(picture.IsChanged());
  picture.ReleaseNow();

  const fs::path swap = picture.TempFilePath();
  EXPECT_EQ(swap.parent_path(), SwapFolder());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^tmp\\d+\\.\\d+\\.\\d+_\\d{1,7}$")).match(QString::fromStdString(swap.filename().string())).hasMatch());
  struct stat st {};
  ASSERT_EQ(::stat(swap.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(QImageReader(QFile::decodeName(swap.c_str())).format(), QByteArray("png"));
  EXPECT_LT(fs::file_size(swap), 100u * 50u * 4u / 2u);  // compressed, not stored
  EXPECT_TRUE(fs::is_empty(runtime_.Path()));

  const QStringList released = log_.Take();
  ASSERT_EQ(released.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^CPicture\\|Release: to tempfile=tmp\\d+\\.\\d+\\.\\d+_\\d{1,7}\\(\\d+ms\\)$"))
                  .match(released[0])
                  .hasMatch())
      << released[0].toStdString();

  EXPECT_FALSE(picture.IsOnMemory());
  EXPECT_EQ(picture.Width(), 100);
  EXPECT_EQ(picture.Height(), 50);
  EXPECT_EQ(picture.MemSize(), 20000);

  const QImage back = picture.Picture(true);
  EXPECT_TRUE(picture.IsOnMemory());
  EXPECT_TRUE(SameSwapPixels(back, original));
  EXPECT_EQ(back.dotsPerMeterX(), 2835);
  EXPECT_EQ(back.dotsPerMeterY(), 2835);
  const QStringList loaded = log_.Take();
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_TRUE(loaded[0].startsWith(QStringLiteral("CPicture|Load: from tempfile=") + QString::fromStdString(swap.filename().string()) + "("));
  // The holder's own picture keeps its resolution: the write never touched shared pixels.
  EXPECT_EQ(original.dotsPerMeterX(), 5669);

  // Unchanged and already in its swap file: dropped without a write or a line.
  const SwapFileStampValue before = SwapFileStamp(swap);
  picture.ReleaseNow();
  const SwapFileStampValue after = SwapFileStamp(swap);
  EXPECT_FALSE(picture.IsOnMemory());
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
  EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
  EXPECT_TRUE(log_.Take().isEmpty());

  // The only copy, removed behind its back while the picture was in memory: written again.
  EXPECT_FALSE(picture.Picture(true).isNull());
  fs::remove(swap);
  picture.ReleaseNow();
  EXPECT_TRUE(SameSwapPixels(picture.Picture(true), original));
}

// A swap written ahead (on another thread) is taken only by a state holding those very pixels
// that a release would write; otherwise the state and the written file stay as they were.
TEST_F(CPictureTest, ASwapWrittenAheadIsTakenOnlyForTheSamePixelsWhenAWriteIsDue) {
  const fs::path photo = WriteSource("photo.png");
  struct Case {
    const char* name;
    bool samePixels;
    bool changed;
    bool taken;
  };
  const Case cases[] = {{"same pixels, changed", true, true, true},
                        {"other pixels, changed", false, true, false},
                        {"same pixels, unchanged with a source file", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage held = Pattern();
    CPicture picture(held, photo);
    picture.SetIsChanged(c.changed);
    CPicture::WrittenSwap written = CPicture::WriteSwap(c.samePixels ? held : held.mirrored());
    ASSERT_TRUE(written.file);
    const fs::path ahead = written.file->Path();
    EXPECT_EQ(picture.ReleaseInto(written), c.taken);
    EXPECT_EQ(picture.IsOnMemory(), !c.taken);
    EXPECT_EQ(picture.TempFilePath() == ahead, c.taken);
    EXPECT_EQ(written.file == nullptr, c.taken);
    EXPECT_TRUE(fs::exists(ahead));
    picture.ReleaseNow();
    EXPECT_TRUE(SameSwapPixels(picture.Picture(true), held));
  }
}

// A swap file written ahead keeps a small copy of the picture, shown while the file is read back
// and only then. A read back that nobody takes (the state left again) is stopped at the release,
// and the file still brings the picture back.
TEST_F(CPictureTest, ASwapWrittenAheadKeepsASmallCopyAndAReadBackNobodyTakesIsStopped) {
  QImage big(1600, 900, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::blue);
  CPicture picture(big, {});
  CPicture::WrittenSwap written = CPicture::WriteSwap(big);
  ASSERT_TRUE(written.file);
  EXPECT_EQ(written.preview.size(), QSize(CPicture::kSwapPreviewSide, CPicture::kSwapPreviewSide * 9 / 16));
  EXPECT_TRUE(picture.SwapPreview().isNull());
  ASSERT_TRUE(picture.ReleaseInto(written));
  EXPECT_EQ(picture.SwapPreview().pixelColor(400, 225), QColor(Qt::blue));

  std::promise<QImage> read;
  bool stopped = false;
  picture.ComesFromSwap(read.get_future().share(), [&stopped] { stopped = true; });
  ASSERT_TRUE(picture.IsComingFromSwap());
  picture.ReleaseNow();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(picture.IsComing());
  EXPECT_EQ(picture.Picture(true).pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_TRUE(picture.SwapPreview().isNull());
}

TEST_F(CPictureTest, UnchangedPictureWithSourceFileIsNeverWritten) {
  const fs::path photo = WriteSource("photo.jpg");
  CPicture picture(Pattern(), photo);
  picture.ReleaseNow();
  EXPECT_TRUE(picture.TempFilePath().empty());
  EXPECT_FALSE(fs::exists(SwapFolder()) && !fs::is_empty(SwapFolder()));
  const QRegularExpression releaseLine(QStringLiteral("^CPicture\\|Release: sourcefile=photo\\.jpg\\(\\d+ms\\)$"));
  const QStringList released = log_.Take();
  ASSERT_EQ(released.size(), 1);
  EXPECT_TRUE(releaseLine.match(released[0]).hasMatch()) << released[0].toStdString();

  EXPECT_FALSE(picture.Picture(true).isNull());
  const QRegularExpression loadLine(QStringLiteral("^CPicture\\|Load: from sourcefile=photo\\.jpg\\(\\d+ms\\)$"));
  const QStringList loaded = log_.Take();
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_TRUE(loadLine.match(loaded[0]).hasMatch()) << loaded[0].toStdString();

  // In memory: nothing to load, nothing logged.
  EXPECT_FALSE(picture.Picture(true).isNull());
  EXPECT_TRUE(log_.Take().isEmpty());
  EXPECT_FALSE(picture.IsChanged());
}

TEST_F(CPictureTest, LoadTimeIsRoundedHalvesUp) {
  const fs::path photo = WriteSource("photo.png");
  const struct {
    int64_t step;
    const char* expected;
  } cases[] = {{12400, "CPicture|Load: from sourcefile=photo.png(12ms)"},
               {12500, "CPicture|Load: from sourcefile=photo.png(13ms)"}};
  for (const auto& c : cases) {
    CPicture picture(QImage(), photo);
    log_.Take();
    Clock::ScopedClock clock(std::make_shared<SteppingClock>(c.step));
    EXPECT_FALSE(picture.Picture(true).isNull());
    EXPECT_EQ(log_.Take(), QStringList{QString::fromUtf8(c.expected)}) << c.step;
  }
}

TEST_F(CPictureTest, ChangedPictureRewritesItsOneSwapFileAtEveryRelease) {
  const fs::path photo = WriteSource("photo.png");
  const struct {
    const char* name;
    std::function<void(CPicture&)> change;
    QRgb corner;  // pixel (0, 0) of the written file
  } ways[] = {
      {"Picture(false)", [](CPicture& p) { EXPECT_FALSE(p.Picture(false).isNull()); }, qRgb(0, 0, 0)},
      {"Graphics",
       [](CPicture& p) {
         auto painter = p.Graphics();
         ASSERT_TRUE(painter);
         painter->fillRect(0, 0, 10, 10, Qt::red);
       },
       qRgb(255, 0, 0)},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    CPicture picture(QImage(), photo);
    way.change(picture);
    EXPECT_TRUE(picture.IsChanged());
    picture.ReleaseNow();
    const fs::path swap = picture.TempFilePath();
    ASSERT_FALSE(swap.empty());
    const ino_t inode = SwapFileStamp(swap).inode;

    // Loaded again without a change, it is still written at the next release.
    EXPECT_FALSE(picture.Picture(true).isNull());
    std::ofstream(swap, std::ios::trunc) << "stale";
    picture.ReleaseNow();
    EXPECT_TRUE(picture.IsChanged());
    EXPECT_EQ(picture.TempFilePath(), swap);
    EXPECT_EQ(SwapFileStamp(swap).inode, inode);
    const QImage written(QFile::decodeName(swap.c_str()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.pixel(0, 0), way.corner);
  }

  CPicture reader(QImage(), photo);
  EXPECT_FALSE(reader.RGBSurface().isNull());
  EXPECT_FALSE(reader.IsChanged());
  reader.ReleaseNow();
  EXPECT_TRUE(reader.TempFilePath().empty());
}

TEST_F(CPictureTest, NeitherPictureNorFileIsLoggedAndHoldsNothing) {
  CPicture empty(QImage(), {});
  EXPECT_TRUE(ErrorLogged(QStringLiteral("画像とファイルが共に未指定のCPictureを生成しようとしました")));
  EXPECT_TRUE(empty.Picture(true).isNull());
  EXPECT_FALSE(empty.Graphics());
  EXPECT_NO_THROW(empty.ReleaseNow());
  EXPECT_TRUE(empty.TempFilePath().empty());
  EXPECT_TRUE(empty.Initted());
}

TEST_F(CPictureTest, IdentityNumbersAreConsecutiveAndOwn) {
  CPicture first(10, 10);
  CPicture second(10, 10);
  int64_t firstId = 1;
  while (!first.IsCorrectID(firstId) && firstId < 1000000) ++firstId;
  ASSERT_TRUE(first.IsCorrectID(firstId));
  EXPECT_TRUE(second.IsCorrectID(firstId + 1));
  EXPECT_FALSE(second.IsCorrectID(firstId));
  EXPECT_FALSE(first.IsCorrectID(firstId + 1));
  EXPECT_TRUE(first.Initted());
  EXPECT_EQ(first.Width(), 10);
  EXPECT_TRUE(first.IsOnMemory());
  EXPECT_THROW(CPicture(0, 10), ErrMng::OrvelException);
}

TEST_F(CPictureTest, DroppingTheObjectDeletesItsSwapFile) {
  auto picture = std::make_unique<CPicture>(20, 20);
  picture->ReleaseNow();
  const fs::path swap = picture->TempFilePath();
  ASSERT_TRUE(fs::exists(swap));
  picture.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(swap)));
}

TEST_F(CPictureTest, UnreadableSwapFileNeverBringsBackTheSourceOfAChangedPicture) {
  const fs::path photo = WriteSource("photo.png");
  CPicture picture(QImage(), photo);
  EXPECT_FALSE(picture.Picture(false).isNull());
  picture.ReleaseNow();
  const fs::path swap = picture.TempFilePath();
  std::ofstream(swap, std::ios::trunc) << "garbage, not a picture";
  log_.Take();

  EXPECT_TRUE(picture.Picture(true).isNull());
  const QString name = QString::fromStdString(swap.filename().string());
  EXPECT_TRUE(ErrorLogged(QStringLiteral("Load: cannot read tempfile=") + name));
  for (const QString& row : log_.Take()) EXPECT_FALSE(row.contains(QStringLiteral("sourcefile"))) << row.toStdString();
  EXPECT_FALSE(picture.IsOnMemory());

  // Unchanged, the source file holds the same picture and is loaded in its place.
  picture.SetIsChanged(false);
  EXPECT_FALSE(picture.Picture(true).isNull());
  const QStringList rows = log_.Take();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("CPicture|Load: from tempfile=") + name));
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("CPicture|Load: from sourcefile=photo.png(")));
}

TEST_F(CPictureTest, FailedWriteKeepsThePictureAndTheSwapFile) {
  CPicture picture(Pattern(), {});
  picture.ReleaseNow();
  const fs::path swap = picture.TempFilePath();
  EXPECT_FALSE(picture.Picture(false).isNull());
  log_.Take();

  // A folder where the swap file was: the writer cannot open it.
  fs::remove(swap);
  fs::create_directory(swap);
  EXPECT_THROW(picture.ReleaseNow(), IOException);
  EXPECT_TRUE(picture.IsOnMemory());
  EXPECT_TRUE(log_.Take().isEmpty());

  fs::remove(swap);
  picture.ReleaseNow();
  EXPECT_FALSE(picture.IsOnMemory());
  EXPECT_EQ(picture.TempFilePath(), swap);
  EXPECT_TRUE(SameSwapPixels(QImage(QFile::decodeName(swap.c_str())), Pattern()));
}

// A picture without a source file whose swap write failed half-way stays in memory at every
// release until a write ends whole: the piece of file left is never taken for the picture.
TEST_F(CPictureTest, AReleaseAfterAFailedWriteWritesAgain) {
  CPicture picture(Pattern(), {});
  int thrown = 0;
  {
    // Checked after the scope: under the file-size limit a failure could not be reported.
    TestSupport::ScopedFileSizeLimit full(64);
    for (int i = 0; i < 2; ++i) {
      try {
        picture.ReleaseNow();
      } catch (const IOException&) {
        ++thrown;
      }
    }
  }
  EXPECT_EQ(thrown, 2);
  EXPECT_TRUE(picture.IsOnMemory());
  picture.ReleaseNow();
  EXPECT_FALSE(picture.IsOnMemory());
  EXPECT_TRUE(SameSwapPixels(picture.Picture(true), Pattern()));
}

// A swap file that cannot be written (a folder that refuses new files, a disk that fills up)
// is no file: the failure names the swap folder and gives the system's reason for the user,
// and nothing of the attempt is left in the folder.
TEST_F(CPictureTest, ASwapWrittenAheadThatFailsSaysWhyAndWhere) {
  const fs::path swapRoot = TempDir::Swap();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TestSupport::ScopedLock>()> lock;  // null: the file-size limit
    int error;
  };
  const Case cases[] = {
      {"swap folder locked before its picture folder is made",
       [&] { return std::make_unique<TestSupport::ScopedLock>(swapRoot); }, EPERM},
      {"picture folder locked",
       [&] {
         fs::create_directories(SwapFolder());
         return std::make_unique<TestSupport::ScopedLock>(SwapFolder());
       },
       EPERM},
      {"a write beyond the file-size limit", nullptr, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(SwapFolder());
    CPicture::WrittenSwap written;
    if (c.lock) {
      const auto lock = c.lock();
      if (!lock->Locked()) GTEST_SKIP() << "this process may not lock folders";
      written = CPicture::WriteSwap(Pattern());
    } else {
      TestSupport::ScopedFileSizeLimit full(64);
      written = CPicture::WriteSwap(Pattern());
    }
    EXPECT_FALSE(written.file);
    EXPECT_EQ(written.failure, TaskOutcome::Failed(MC::FillMsg(MC::Msg_Edit_NoUndoCopy(), TextFileIO::ErrnoText(c.error)),
                                                   TextFileIO::PathText(swapRoot)));
    EXPECT_TRUE(!fs::exists(SwapFolder()) || fs::is_empty(SwapFolder()));
  }
  // Written, it is a file and no failure.
  const CPicture::WrittenSwap written = CPicture::WriteSwap(Pattern());
  ASSERT_TRUE(written.file);
  EXPECT_TRUE(fs::exists(written.file->Path()));
  EXPECT_EQ(written.failure, TaskOutcome::Done());
}

// A transparent picture comes back from its swap file as it went out: every alpha with every
// premultiplied level up to it, so that undo, redo or a release never turn it white and a later
// save keeps its transparency.
TEST_F(CPictureTest, SwapFileKeepsTransparencyExactly) {
  QImage original(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (int level = 0; level < 256; ++level) {
    auto* line = reinterpret_cast<QRgb*>(original.scanLine(level));
    for (int alpha = 0; alpha < 256; ++alpha) {
      const int red = std::min(level, alpha);
      line[alpha] = qRgba(red, alpha - red, red / 2, alpha);
    }
  }
  CPicture picture(original, {});
  picture.ReleaseNow();
  ASSERT_FALSE(picture.IsOnMemory());

  const QImage back = picture.Picture(true);
  ASSERT_EQ(back.size(), original.size());
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  int wrong = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (back.pixel(x, y) != original.pixel(x, y) && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << back.pixel(x, y) << " instead of "
                      << original.pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

// A picture of any format an edit keeps (straight 8-bit alpha, 16 bits a channel with or without
// alpha) comes back from its swap file in that format with every value and its colour space, so
// that an undo or a release never moves a value or loses the colours the file named.
TEST_F(CPictureTest, SwapFileKeepsTheFormatValuesAndColourSpace) {
  const QColorSpace gamma18(QPointF(0.3127, 0.329), QPointF(0.64, 0.33), QPointF(0.21, 0.71), QPointF(0.15, 0.06),
                            QColorSpace::TransferFunction::Gamma, 1.8f);
  for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA64, QImage::Format_RGBX64}) {
    SCOPED_TRACE(format);
    QImage original(61, 13, format);
    for (int y = 0; y < original.height(); ++y)
      for (int x = 0; x < original.width(); ++x)
        original.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1031 + y + 1), quint16(y * 4099 + x * 7),
                                                        quint16(x * y * 83 + 9), quint16(65535 - x * 1000)));
    original.setColorSpace(gamma18);
    CPicture picture(original, {});
    picture.ReleaseNow();
    ASSERT_FALSE(picture.IsOnMemory());
    const QImage back = picture.Picture(true);
    EXPECT_EQ(back.format(), original.format());
    EXPECT_EQ(back.colorSpace(), gamma18);
    EXPECT_EQ(back, original);
  }
}

}  // namespace
