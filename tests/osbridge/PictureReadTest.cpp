#include "OsbridgeTestSupport.h"
#include "PictureFixtures.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureFile.h"
#include "osbridge/PictureRead.h"
#include "support/MadePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <cerrno>

namespace fs = std::filesystem;
using namespace MadePictures;
using State = PictureRead::Decoded::State;

namespace {

class PictureReadTest : public ::testing::Test {
 protected:
  fs::path Made(const char* name, const QByteArray& bytes) {
    const fs::path file = temp_.Path() / name;
    QFile out(QFile::decodeName(file.c_str()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }

  // The file's first image read the way the platform layer sets its reader up (the allocation
  // limit is the process's).
  static PictureRead::Decoded ReadFile(const fs::path& file, QSize scaled = {}) {
    PictureFile picture(file);
    if (!picture.IsOpen() || !picture.Reader().canRead()) return {};
    if (scaled.isValid()) picture.Reader().setScaledSize(scaled);
    return PictureRead::Read(picture.Reader());
  }

  TestSupport::ScopedTempDir temp_;
};

// Nothing in a test binary sets the readers' limit but the application object's start-up, as in
// the program: Qt's own default would refuse the large photos the program opens.
TEST(PictureReadLimitTest, EveryReaderHasTheProgramsLimitFromTheStart) {
  EXPECT_EQ(QImageReader::allocationLimit(), PictureRead::kAllocationLimitMB);
  EXPECT_EQ(QImageReader().allocationLimit(), PictureRead::kAllocationLimitMB);
}

TEST_F(PictureReadTest, SixteenBitTruecolourPngsDecodeToTheirExactPixels) {
  const QImage colours = Rgb16Pattern(37, 9);
  // A colour that several pixels share, so that the key has pixels to hide.
  const QRgba64 key = colours.pixelColor(5, 2).rgba64();
  QImage keyed = colours;
  for (const QPoint at : {QPoint(0, 0), QPoint(36, 8), QPoint(36, 0), QPoint(17, 4)})
    keyed.setPixelColor(at, QColor::fromRgba64(key));
  struct Case {
    const char* name;
    bool transparentColour;
    bool interlaced;
  };
  const Case cases[] = {
      {"transparent colour", true, false},
      {"transparent colour, interlaced", true, true},
      {"no transparent colour", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QRgba64> named = c.transparentColour ? std::optional(key) : std::nullopt;
    const fs::path file = Made("deep.png", Rgb16Png(keyed, named, c.interlaced));
    const QImage expected = c.transparentColour ? WithTransparentKey(keyed, key) : keyed;

    const PictureRead::Decoded decoded = ReadFile(file);
    EXPECT_EQ(decoded.state, State::Whole) << decoded.fault.toStdString();
    EXPECT_EQ(decoded.picture.convertToFormat(QImage::Format_RGBA64), expected);
    // What the viewer and every caller of the platform layer get: the same 16-bit values.
    const QImage opened = OSLib::OpenAsPictureByFramework(file);
    EXPECT_EQ(opened.depth(), 64);
    EXPECT_EQ(opened.convertToFormat(QImage::Format_RGBA64), expected);
    // The reader's scaled size still applies (thumbnails).
    EXPECT_EQ(ReadFile(file, QSize(18, 4)).picture.size(), QSize(18, 4));
  }
}

TEST_F(PictureReadTest, ADeepPngCutShortOrDamagedIsRefused) {
  const QByteArray whole = Rgb16Png(Rgb16Pattern(20, 20), QRgba64::fromRgba64(1, 2, 3, 0), false);
  QByteArray badChecksum = whole;
  badChecksum[whole.indexOf("IDAT") + 6] = char(badChecksum[whole.indexOf("IDAT") + 6] ^ 0x55);
  const std::pair<const char*, QByteArray> cases[] = {
      {"cut in half", whole.left(whole.size() / 2)}, {"no end chunk", whole.chopped(12)}, {"bad checksum", badChecksum}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const PictureRead::Decoded decoded = ReadFile(Made("deep.png", bytes));
    EXPECT_EQ(decoded.state, State::Failed);
    EXPECT_TRUE(decoded.picture.isNull());
    EXPECT_FALSE(decoded.fault.isEmpty());
  }
}

// A little-endian TIFF of one strip whose header says the strip starts 8 bytes before the file
// ends: its directory reads, its pixel data is cut short. Empty for any other layout.
QByteArray WithStripPastTheEnd(QByteArray tiff) {
  constexpr quint16 kStripOffsets = 273, kLong = 4;
  if (!tiff.startsWith("II*")) return {};
  const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
  for (quint32 i = 0; i < entries; ++i) {
    char* entry = tiff.data() + directory + 2 + i * 12;
    if (qFromLittleEndian<quint16>(entry) != kStripOffsets) continue;
    if (qFromLittleEndian<quint16>(entry + 2) != kLong || qFromLittleEndian<quint32>(entry + 4) != 1) return {};
    qToLittleEndian<quint32>(quint32(tiff.size() - 8), entry + 8);
    return tiff;
  }
  return {};
}

// Qt writes an 8-bit picture with straight alpha as an RGBA TIFF with unassociated alpha, and
// its colour profile; its own reader would hand the colours back premultiplied.
TEST_F(PictureReadTest, AnEightBitTiffWithStraightAlphaDecodesToItsExactValues) {
  QImage straight(11, 6, QImage::Format_ARGB32);
  for (int y = 0; y < straight.height(); ++y)
    for (int x = 0; x < straight.width(); ++x)
      straight.setPixel(x, y, qRgba((x * 41 + y * 7) % 256, (y * 67 + x * 3) % 256, (x * y * 13 + 9) % 256,
                                    y == 0 ? 128 : y == 1 ? 64 : (x * 23 + y * 5) % 256));
  straight.setPixel(0, 0, qRgba(30, 60, 220, 128));
  straight.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const std::pair<const char*, int> compressions[] = {{"uncompressed", 0}, {"LZW", 1}};
  for (const auto& [name, compression] : compressions) {
    SCOPED_TRACE(name);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(compression);
    ASSERT_TRUE(writer.write(straight)) << writer.errorString().toStdString();
    const fs::path file = Made("straight.tiff", bytes);

    const PictureRead::Decoded decoded = ReadFile(file);
    EXPECT_EQ(decoded.state, State::Whole) << decoded.fault.toStdString();
    EXPECT_EQ(decoded.picture.convertToFormat(QImage::Format_ARGB32), straight);
    EXPECT_EQ(decoded.picture.colorSpace(), straight.colorSpace());
    EXPECT_EQ(OSLib::OpenAsPictureWithAlpha(file).convertToFormat(QImage::Format_ARGB32), straight);
    EXPECT_EQ(ReadFile(file, QSize(5, 3)).picture.size(), QSize(5, 3));

    const std::pair<const char*, QByteArray> damaged[] = {{"cut in half", bytes.left(bytes.size() / 2)},
                                                          {"strip past the end", WithStripPastTheEnd(bytes)}};
    for (const auto& [damage, damagedBytes] : damaged) {
      SCOPED_TRACE(damage);
      ASSERT_FALSE(damagedBytes.isEmpty());
      const PictureRead::Decoded cut = ReadFile(Made("cut.tiff", damagedBytes));
      EXPECT_EQ(cut.state, State::Failed);
      EXPECT_TRUE(cut.picture.isNull());
      EXPECT_FALSE(cut.fault.isEmpty());
    }
  }
}

// The little-endian TIFF with its resolution tags set to x and y per unit (2 inch, 3 centimetre);
// empty when it lacks one of them.
QByteArray WithResolution(QByteArray tiff, quint32 x, quint32 y, quint16 unit) {
  constexpr quint16 kXResolution = 282, kYResolution = 283, kResolutionUnit = 296;
  if (!tiff.startsWith("II*")) return {};
  const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
  int found = 0;
  for (quint32 i = 0; i < entries; ++i) {
    char* entry = tiff.data() + directory + 2 + i * 12;
    const quint16 tag = qFromLittleEndian<quint16>(entry);
    if (tag == kXResolution || tag == kYResolution) {
      // A rational: numerator and denominator where the entry points.
      char* value = tiff.data() + qFromLittleEndian<quint32>(entry + 8);
      qToLittleEndian<quint32>(tag == kXResolution ? x : y, value);
      qToLittleEndian<quint32>(1, value + 4);
      ++found;
    } else if (tag == kResolutionUnit) {
      qToLittleEndian<quint16>(unit, entry + 8);
      ++found;
    }
  }
  return found == 3 ? tiff : QByteArray();
}

// A resolution beyond what a picture can hold is no resolution: the picture reads whole with
// the default, as through Qt's own reader.
TEST_F(PictureReadTest, AnOutOfRangeTiffResolutionIsIgnored) {
  QImage straight(5, 4, QImage::Format_ARGB32);
  straight.fill(qRgba(200, 100, 50, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "tiff").write(straight));
  const int fallback = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
  constexpr quint16 kInch = 2, kCentimetre = 3;
  struct Case {
    const char* name;
    quint32 x, y;
    quint16 unit;
    int dotsX, dotsY;
  } const cases[] = {
      {"72 dpi", 72, 72, kInch, 2835, 2835},
      {"300 by 150 per centimetre", 300, 150, kCentimetre, 30000, 15000},
      {"3,000,000,000 dpi across", 3000000000u, 72, kInch, fallback, fallback},
      {"3,000,000,000 per centimetre down", 72, 3000000000u, kCentimetre, fallback, fallback},
      {"just past what a picture holds", 21474850, 72, kCentimetre, fallback, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray tiff = WithResolution(bytes, c.x, c.y, c.unit);
    ASSERT_FALSE(tiff.isEmpty());
    const PictureRead::Decoded decoded = ReadFile(Made("resolution.tiff", tiff));
    EXPECT_EQ(decoded.state, State::Whole) << decoded.fault.toStdString();
    EXPECT_EQ(decoded.picture.convertToFormat(QImage::Format_ARGB32), straight);
    EXPECT_EQ(decoded.picture.dotsPerMeterX(), c.dotsX);
    EXPECT_EQ(decoded.picture.dotsPerMeterY(), c.dotsY);
  }
}

TEST_F(PictureReadTest, ABmpWhosePixelsEndEarlyIsRefusedWithEveryKindOfHeader) {
  const QImage colours = Rgb8Pattern(13, 7);
  struct Case {
    const char* name;
    BmpHeader header;
    bool topDown;
  };
  const Case cases[] = {
      {"core", BmpHeader::Core, false}, {"information", BmpHeader::Info, false},
      {"information, top-down", BmpHeader::Info, true}, {"v4", BmpHeader::V4, false},
      {"v5", BmpHeader::V5, false}, {"v5, top-down", BmpHeader::V5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray whole = Bmp24(colours, c.header, c.topDown);
    const fs::path good = Made("whole.bmp", whole);
    EXPECT_EQ(ReadFile(good).state, State::Whole);
    EXPECT_EQ(OSLib::OpenAsPictureByFramework(good), colours.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // A row and a half missing, and every row missing.
    const int rowBytes = (colours.width() * 3 + 3) / 4 * 4;
    for (const qsizetype missing : {qsizetype(rowBytes * 3 / 2), qsizetype(rowBytes * colours.height())}) {
      SCOPED_TRACE(missing);
      const fs::path cut = Made("cut.bmp", whole.chopped(missing));
      const PictureRead::Decoded decoded = ReadFile(cut);
      EXPECT_EQ(decoded.state, State::Failed);
      EXPECT_FALSE(decoded.fault.isEmpty());
      // Nothing of memory that nobody wrote reaches a caller, on any decode.
      EXPECT_TRUE(OSLib::OpenAsPictureByFramework(cut).isNull());
      EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(cut).isNull());
    }
  }
}

TEST_F(PictureReadTest, ARunLengthBmpIsRefusedWhenItsRunsEndBeforeItsRows) {
  const QByteArray whole = Rle8Bmp(13, 7);
  const fs::path good = Made("whole.bmp", whole);
  EXPECT_EQ(ReadFile(good).state, State::Whole);
  EXPECT_EQ(OSLib::OpenAsPictureByFramework(good), RunsPattern(13, 7).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // Without the end-of-picture code every row is still there; each row is six bytes of runs.
  EXPECT_EQ(ReadFile(Made("no end.bmp", whole.chopped(2))).state, State::Whole);
  for (const qsizetype missing : {5, 2 + 6 * 3, 2 + 6 * 7}) {
    SCOPED_TRACE(missing);
    const fs::path cut = Made("cut.bmp", whole.chopped(missing));
    EXPECT_EQ(ReadFile(cut).state, State::Failed);
    EXPECT_TRUE(OSLib::OpenAsPictureByFramework(cut).isNull());
  }
}

TEST_F(PictureReadTest, AGifThatEndsInsideItsFirstImageIsShownAndCalledDamaged) {
  const QByteArray whole = Gif(40, 30);
  const PictureRead::Decoded good = ReadFile(Made("whole.gif", whole));
  EXPECT_EQ(good.state, State::Whole);
  EXPECT_EQ(good.picture.convertToFormat(QImage::Format_RGB32), GifPattern(40, 30));

  // Without its trailer the picture is whole; without half of its codes, not.
  EXPECT_EQ(ReadFile(Made("no trailer.gif", whole.chopped(1))).state, State::Whole);
  const fs::path cut = Made("cut.gif", whole.left(whole.size() / 2));
  const PictureRead::Decoded decoded = ReadFile(cut);
  ASSERT_EQ(decoded.state, State::Damaged);
  EXPECT_EQ(decoded.picture.size(), QSize(40, 30));
  EXPECT_FALSE(decoded.fault.isEmpty());
  // The first rows are the file's own.
  EXPECT_EQ(decoded.picture.convertToFormat(QImage::Format_RGB32).copy(0, 0, 40, 5), GifPattern(40, 5));

  // The platform layer shows it and says so in the log, naming the file; the reason goes to a
  // caller that asks for it.
  OsbridgeTest::LogCapture log;
  EXPECT_FALSE(OSLib::OpenAsPictureByCoreGraphics(cut).isNull());
  for (const auto open : {&OSLib::OpenAsPictureWithAlpha, &OSLib::OpenAsPictureByFramework}) {
    // The catalogue's reason first, the decoder's words after it.
    const QString told = MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_EndsEarly(), decoded.fault);
    QString damage;
    EXPECT_FALSE(open(cut, &damage).isNull());
    EXPECT_EQ(damage, told);
    EXPECT_FALSE(open(Made("whole.gif", whole), &damage).isNull());
    EXPECT_EQ(damage, told) << "left as it was";
  }
  EXPECT_TRUE(log.Lines().filter(QStringLiteral("damaged")).join('\n').contains(QStringLiteral("cut.gif")))
      << log.Lines().join('\n').toStdString();
}

TEST_F(PictureReadTest, ATooLargePictureIsRefusedWithItsSizeAndTheLimitInOneUnit) {
  // Sizes round the 1 GiB cap: the size the pixels would take is told in the cap's unit, so a
  // picture just over it never reads as "1.0GB" beside "1024.0MB".
  const struct {
    const char* name;
    int width;
    int height;
    const char* size;  // nullptr: within the cap, not refused for its size
  } cases[] = {
      {"at the cap", 16384, 16384, nullptr},
      {"a row over", 16385, 16384, "1024.1MB"},
      {"a few per cent over", 17000, 16000, "1037.6MB"},
      {"six times over", 40000, 40000, "6103.5MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Made((std::string(c.name) + ".png").c_str(), PictureFixtures::PngDeclaring(c.width, c.height));
    const QString why = OSLib::WhyCannotOpenAsPicture(file);
    if (!c.size) {
      EXPECT_EQ(why, MC::Msg_ExchangeFormat_CannotOpen());
      continue;
    }
    EXPECT_FALSE(OSLib::CanOpenAsPicture(file));
    EXPECT_EQ(why, MC::FillMsg(MC::Msg_Picture_TooLarge(),
                               QStringLiteral("%1×%2（%3）").arg(c.width).arg(c.height).arg(QLatin1String(c.size)),
                               QStringLiteral("1024.0MB")));
  }
}

// Every refusal says why, in the catalogue's words first: the system's reason for an item that
// cannot be opened, the reader's failure by its kind (its own words after) for contents it does
// not know. Told alike before a decode (from the header) and after one.
TEST_F(PictureReadTest, AFileWithNoPictureIsRefusedWithAReasonInTheCataloguesWordsFirst) {
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  const QString unknown = cannot + MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_UnknownFormat(),
                                               QStringLiteral("Unsupported image format"));
  fs::create_directory(temp_.Path() / "folder.jpg");
  fs::create_symlink(temp_.Path() / "nowhere.jpg", temp_.Path() / "dangling.jpg");
  const struct {
    const char* name;
    QString why;
  } cases[] = {
      {"random.jpg", unknown},
      {"text.png", unknown},
      {"notes.txt", unknown},
      {"empty.jpg", cannot + MC::Msg_Picture_EmptyFile()},
      {"folder.jpg", cannot + TextFileIO::ErrnoText(EISDIR)},
      {"dangling.jpg", cannot + TextFileIO::ErrnoText(ENOENT)},
  };
  Made("random.jpg", QByteArray("\x13\x8a\xf0\x55\x02\xc7\x99\x41\x7e\x00\xd3\x6b\x21\x90", 14));
  Made("text.png", "a text file under a picture's name\n");
  Made("notes.txt", "no picture");
  Made("empty.jpg", QByteArray());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp_.Path() / c.name;
    EXPECT_FALSE(OSLib::CanOpenAsPicture(file));
    EXPECT_EQ(OSLib::WhyCannotOpenAsPicture(file), c.why);
    EXPECT_EQ(OSLib::WhyNoPicture(file), c.why);
    EXPECT_EQ(OSLib::WhyNotOpened(file), c.why);
  }
}

}  // namespace
