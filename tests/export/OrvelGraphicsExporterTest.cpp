/*
 * Checks the picture exporter from its format names to the files it writes. The constructor takes
 * either a format name or a whole settings record, and the record restores format, quality and
 * size limit together. The save tests pass an exporter and a picture to PictureWrite::Save, then
 * look at the returned outcome and at the disk: a failed save must leave no new file, or the old
 * bytes. One test encodes into a memory buffer instead, to compare sizes.
 */
#include "export/OrvelGraphicsExporter.h"
#include "export/PictureCodec.h"
#include "viewer/PictureWrite.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureFixtures.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty array, the same as a file with no content.
QByteArray Bytes(const fs::path& file) {
  QFile f(QFile::decodeName(file.c_str()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray FormatOf(const fs::path& file) { return QImageReader(QFile::decodeName(file.c_str())).format(); }

QImage Solid(int width, int height, QColor colour = QColor(10, 120, 200)) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

TEST(OrvelGraphicsExporterNames, AcceptedSpellingsAndRefusals) {
  struct Case {
    const char* text;
    const char* format;  // null: refused
  };
  // Matching is uneven, so a new spelling needs its own row: "BMP " with a trailing space is taken
  // but "PNG " is not, and "Public.PNG" is taken with its capitals kept in Format(). Empty text
  // means TIFF.
  const Case cases[] = {
      {"", "public.tiff"},          {"TIFF", "public.tiff"},      {"tiff", "public.tiff"},
      {"jpeg", "public.jpeg"},      {"JFIF", "public.jpeg"},      {"PNGf", "public.png"},
      {"BMPf", "com.microsoft.bmp"}, {"BMP ", "com.microsoft.bmp"}, {"Public.PNG", "Public.PNG"},
      {"tif", nullptr},             {"GIF", nullptr},             {"jpg", nullptr},
      {"PNG ", nullptr},            {"com.compuserve.gif", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromLatin1(c.text);
    if (c.format) {
      EXPECT_EQ(OrvelGraphicsExporter(text).Format(), QLatin1String(c.format));
      continue;
    }
    // Caught by hand because the message is checked too: it must quote the refused text unchanged,
    // trailing space included.
    try {
      OrvelGraphicsExporter exporter(text);
      ADD_FAILURE() << "accepted";
    } catch (const UnsupportedFormatException& e) {
      EXPECT_EQ(e.Message(), "Format=[" + text + "]");
    }
  }
  const OrvelGraphicsExporter tiff;
  EXPECT_EQ(tiff.Quality, -1);
  EXPECT_EQ(tiff.DefaultExtension(), "tif");
  EXPECT_EQ(tiff.OutputFileType(), "TIFF");
  // True gives the short names, false the type identifiers, both in the same order.
  EXPECT_EQ(OrvelGraphicsExporter::SupportedFormats(true), QStringList({"BMP", "JPEG", "PNG", "TIFF"}));
  EXPECT_EQ(OrvelGraphicsExporter::SupportedFormats(false),
            QStringList({"com.microsoft.bmp", "public.jpeg", "public.png", "public.tiff"}));
  // The constructor takes "PNG", but this lookup alone answers empty for it.
  EXPECT_EQ(OrvelGraphicsExporter::NormalizeFormatName2Type("PNG"), "");
  EXPECT_EQ(OrvelGraphicsExporter::FormatName2Id(""), -1);
}

TEST(OrvelGraphicsExporterSettings, LayoutAndRoundTrip) {
  OrvelGraphicsExporter jpeg("JPEG");
  jpeg.Quality = 85;
  jpeg.MaxSizePx = 1600;
  jpeg.IsLimitMaxSizePx = true;
  // The record is 17 bytes of tag, 64 of format name padded with zeros, 8 of quality, 8 of size
  // limit and 1 flag: 17 + 64 + 8 + 8 + 1 = 98. Both numbers are little-endian, so 85 is 55 00...
  // and 1600, which is 0x640, is 40 06 00...
  const QByteArray bytes = jpeg.SettingsBytes();
  ASSERT_EQ(bytes.size(), 98);
  EXPECT_EQ(bytes.left(17), "EXPORTER_SETTINGS");
  EXPECT_EQ(bytes.mid(17, 11), "public.jpeg");
  EXPECT_EQ(bytes.mid(28, 53), QByteArray(53, '\0'));
  EXPECT_EQ(bytes.mid(81, 8), TestSupport::Hex("55 00 00 00 00 00 00 00"));
  EXPECT_EQ(bytes.mid(89, 8), TestSupport::Hex("40 06 00 00 00 00 00 00"));
  EXPECT_EQ(bytes.at(97), '\1');

  jpeg.MaxSizePx = 200;  // a byte above 0x7F must survive the text form
  // The tag is also accepted in lower case. 200 is 0xC8, which Latin-1 maps to one character and
  // back; a UTF-8 reading would break the byte.
  QByteArray lower = jpeg.SettingsBytes();
  lower.replace(0, 17, "exporter_settings");
  for (const QString& text : {jpeg.SettingsDescription(), QString::fromLatin1(lower)}) {
    const OrvelGraphicsExporter copy(text);
    EXPECT_EQ(copy.Format(), "public.jpeg");
    EXPECT_EQ(copy.Quality, 85);
    EXPECT_EQ(copy.MaxSizePx, 200);
    EXPECT_TRUE(copy.IsLimitMaxSizePx);
  }
  const QByteArray whole = jpeg.SettingsBytes();
  // One byte short, one byte long, and the right length with the tag's last letter changed. Length
  // and tag must both match, or the text is refused like an unknown format name.
  for (const QByteArray& wrong : {whole.left(97), whole + '\0', QByteArray("EXPORTER_SETTINGX") + whole.mid(17)})
    EXPECT_THROW(OrvelGraphicsExporter{QString::fromLatin1(wrong)}, UnsupportedFormatException);
}

TEST(OrvelGraphicsExporterSettings, GifRecordMakesAnExporterThatWritesNothing) {
  OrvelGraphicsExporter png("PNG");
  QByteArray bytes = png.SettingsBytes();
  // Padding the name to 64 bytes keeps the record at 98, so only the format changes. The same name
  // given as plain text is refused by the constructor; inside a record it is accepted, and the
  // failure comes at the save.
  bytes.replace(17, 64, QByteArray("com.compuserve.gif").leftJustified(64, '\0'));
  OrvelGraphicsExporter gif(QString::fromLatin1(bytes));
  EXPECT_EQ(OrvelGraphicsExporter::FormatName2Id(gif.Format()), 402);
  EXPECT_EQ(gif.DefaultExtension(), "gif");
  TestSupport::ScopedTempDir temp;
  TestSupport::LogCapture log;
  const TaskOutcome gifOutcome = PictureWrite::Save(gif, temp.Path() / "a.gif", Solid(4, 4));
  EXPECT_TRUE(gifOutcome.IsFailed());
  EXPECT_FALSE(fs::exists(temp.Path() / "a.gif"));
  EXPECT_FALSE(gifOutcome.reason.isEmpty());
  EXPECT_EQ(gifOutcome.reason, gif.FailureReason());
  // An unknown stored name reads back as an empty format, which writes nothing either.
  bytes.replace(17, 64, QByteArray("image/webp").leftJustified(64, '\0'));
  OrvelGraphicsExporter unknown(QString::fromLatin1(bytes));
  EXPECT_EQ(unknown.Format(), "");
  EXPECT_EQ(unknown.DefaultExtension(), "");
  EXPECT_TRUE(PictureWrite::Save(unknown, temp.Path() / "b", Solid(4, 4)).IsFailed());
  EXPECT_FALSE(fs::exists(temp.Path() / "b"));
}

TEST(OrvelGraphicsExporterResize, ScalesDownToTheLimit) {
  OrvelGraphicsExporter exporter("PNG");
  const QImage off = Solid(300, 200);
  // Equal cache keys mean the result still shares the source's pixels, so with the limit off
  // nothing was copied or scaled.
  EXPECT_EQ(exporter.Resize(off).cacheKey(), off.cacheKey());
  exporter.IsLimitMaxSizePx = true;
  exporter.MaxSizePx = 100;
  struct Case {
    QSize from, to;
    bool same;
  };
  // The longer side becomes 100 and the other is cut down, not rounded: 200 * 100 / 300 = 66.7
  // gives 66, and 50 * 100 / 101 = 49.5 gives 49. A longer side equal to the limit still yields a
  // new image of the same size; at 99 the source itself comes back.
  const Case cases[] = {
      {{300, 200}, {100, 66}, false}, {{200, 300}, {66, 100}, false}, {{101, 50}, {100, 49}, false},
      {{100, 100}, {100, 100}, false}, {{50, 100}, {50, 100}, false}, {{99, 99}, {99, 99}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height());
    QImage source = Solid(c.from.width(), c.from.height(), QColor(200, 0, 0, 128));
    const QImage result = exporter.Resize(source);
    EXPECT_EQ(result.size(), c.to);
    EXPECT_EQ(result.cacheKey() == source.cacheKey(), c.same);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 128);  // alpha kept
  }
}

TEST(OrvelGraphicsExporterSave, FourFormatsReadBackAndJpegLosesNoAlphaToBlack) {
  TestSupport::ScopedTempDir temp;
  // Transparent black: an encoder that merely dropped the alpha would leave black, with a gray
  // value of 0.
  const QImage picture = Solid(21, 13, QColor(0, 0, 0, 0));
  const std::pair<const char*, QByteArray> formats[] = {
      {"PNG", "png"}, {"JPEG", "jpeg"}, {"TIFF", "tiff"}, {"BMP", "bmp"}};
  for (const auto& [name, qtFormat] : formats) {
    SCOPED_TRACE(name);
    OrvelGraphicsExporter exporter(name);
    const fs::path file = temp.Path() / (std::string("out.") + exporter.DefaultExtension().toStdString());
    ASSERT_TRUE(PictureWrite::Save(exporter, file, picture).IsDone());
    EXPECT_EQ(FormatOf(file), qtFormat);
    const QImage back = PictureCodec::Open(file);
    ASSERT_EQ(back.size(), QSize(21, 13));
    // Formats without alpha show a transparent picture on white.
    if (qtFormat == "jpeg" || qtFormat == "bmp") {
      // JPEG is lossy, so the white is checked with a margin and not as exactly 255.
      EXPECT_GT(qGray(back.pixel(10, 6)), 240);
    }
  }
}

TEST(OrvelGraphicsExporterSave, QualityOutOfRangeAndNoPictureWriteNothing) {
  TestSupport::ScopedTempDir temp;
  TestSupport::LogCapture log;
  OrvelGraphicsExporter exporter("JPEG");
  // A null picture has its own outcome, apart from failure, and adds no line to the log list
  // compared below.
  EXPECT_EQ(PictureWrite::Save(exporter, temp.Path() / "none.jpg", QImage()), TaskOutcome::NoInput());
  exporter.Quality = 101;
  EXPECT_TRUE(PictureWrite::Save(exporter, temp.Path() / "q.jpg", Solid(8, 8)).IsFailed());
  EXPECT_EQ(log.Take("!PictureWrite"),
            QStringList("!PictureWrite|failed to save picture : " + TextFileIO::PathText(temp.Path() / "q.jpg") +
                        " -- The compression value is out of range, valid values are 0-100"));
  // Back in range, so that the empty path is what makes the next save fail.
  exporter.Quality = 50;
  EXPECT_EQ(PictureWrite::Save(exporter, fs::path(), Solid(8, 8)).reason, "The folder item passed cannot be nil");
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(OrvelGraphicsExporterSave, JpegQualityChangesTheSize) {
  QImage photo(200, 150, QImage::Format_ARGB32_Premultiplied);
  // Varied pixels give the encoder detail to discard; a flat picture would hardly change size with
  // quality.
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
  qint64 sizes[3];
  const int64_t qualities[] = {20, -1, 95};
  for (int i = 0; i < 3; ++i) {
    OrvelGraphicsExporter exporter("JPEG");
    exporter.Quality = qualities[i];
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exporter.SavePictureTo(buffer, photo);
    sizes[i] = buffer.size();
  }
  EXPECT_LT(sizes[0], sizes[1]);  // no quality set means 90
  EXPECT_LT(sizes[1], sizes[2]);
}

TEST(OrvelGraphicsExporterSave, InPlaceKeepsModeAttributesAndMetadata) {
  TestSupport::ScopedTempDir temp;
  const fs::path made = temp.Path() / "made.jpg";
  PictureFixtures::Write(made, PictureFixtures::Quadrants(40, 30), "jpeg");
  PictureFixtures::SetExifTag(made, "Exif.Image.Make", "Orvel Camera Works");
  // The escape ends at the dot, which is no hex digit, so the name holds the single byte 0xE9. The
  // path must reach the system as raw bytes; a trip through UTF-8 text would name another file.
  const fs::path file = temp.Path() / "caf\xe9.jpg";  // not UTF-8
  fs::rename(made, file);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Four bytes are stored without a terminator. The zeroed buffer further down supplies one for
  // the string comparison.
  ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.comment", "note", 4, 0), 0);

  OrvelGraphicsExporter exporter("JPEG");
  // The new picture goes to a temporary that is renamed over the old file, so mode, attributes and
  // metadata survive only if they are carried across.
  ASSERT_TRUE(PictureWrite::Save(exporter, file, PictureFixtures::Quadrants(20, 15)).IsDone());
  EXPECT_EQ(PictureCodec::Open(file).size(), QSize(20, 15));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  char value[16] = {};
  EXPECT_EQ(::getxattr(file.c_str(), "user.xdg.comment", value, sizeof value), 4);
  EXPECT_STREQ(value, "note");
  const auto groups = ImageMetadata::Read(file);
  ASSERT_TRUE(groups && groups->tiff);
  EXPECT_EQ(groups->tiff->Value(QStringLiteral("Make")).ToString(), "Orvel Camera Works");
  // The fixture was renamed, not copied, so a count of one also shows that no temporary stayed
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(OrvelGraphicsExporterSave, FailedWriteKeepsTheOldFile) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path file = volume.Path() / "p.png";
  OrvelGraphicsExporter first("PNG");
  ASSERT_TRUE(PictureWrite::Save(first, file, Solid(10, 10)).IsDone());
  // Taken while the volume is still writable; the second save differs in size and colour, so a
  // partial or finished overwrite would show in the comparison.
  const QByteArray before = Bytes(file);
  ASSERT_TRUE(volume.MakeReadOnly());
  TestSupport::LogCapture log;
  OrvelGraphicsExporter exporter("PNG");
  const TaskOutcome outcome = PictureWrite::Save(exporter, file, Solid(30, 30, Qt::red));
  EXPECT_TRUE(outcome.IsFailed());
  EXPECT_FALSE(outcome.reason.isEmpty());
  EXPECT_EQ(Bytes(file), before);
}

}  // namespace
