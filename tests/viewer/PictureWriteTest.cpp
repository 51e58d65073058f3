// The one write of a picture file: a JPEG written over another keeps its chroma sampling and its
// pixels; a file whose metadata cannot be read is never written over (the copy elsewhere goes
// without them).
#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/PictureWrite.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/JpegEncoder.h"
#include "osbridge/PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

QByteArray Bytes(const fs::path& file) {
  QFile in(QFile::decodeName(file.c_str()));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void Put(const fs::path& file, const QByteArray& bytes) {
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  ASSERT_EQ(out.write(bytes), bytes.size());
}

// Each component's sampling factors (horizontal, vertical) as the frame header of the file states
// them, read from the bytes without a JPEG library; empty when there is no frame header.
std::vector<std::pair<int, int>> FrameSampling(const QByteArray& jpeg) {
  std::vector<std::pair<int, int>> sampling;
  for (qsizetype at = 2; at + 4 <= jpeg.size();) {
    if (uchar(jpeg[at]) != 0xFF) return {};
    const uchar marker = uchar(jpeg[at + 1]);
    const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    // Baseline, extended or progressive frame: precision, height, width, count, then per component
    // its id, its factors (high and low nibble) and its table.
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      const int count = uchar(jpeg[at + 9]);
      for (int i = 0; i < count && at + 12 + 3 * i <= jpeg.size(); ++i) {
        const uchar factors = uchar(jpeg[at + 11 + 3 * i]);
        sampling.emplace_back(factors >> 4, factors & 0x0F);
      }
      return sampling;
    }
    at += 2 + length;
  }
  return {};
}

// Left half red, right half blue, the edge between two columns of one 2 x 2 block: chroma
// sampled at half resolution smears it over a column on each side.
QImage Edge(int width = 33, int height = 16) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, x < width / 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
  return picture;
}

TEST(PictureWriteTest, AJpegSavedOverItselfKeepsItsChromaSamplingAndItsEdges) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sampling;
  };
  const Case cases[] = {
      {"4:4:4", {{1, 1}, {1, 1}, {1, 1}}},
      {"4:2:2", {{2, 1}, {1, 1}, {1, 1}}},
      {"4:2:0", {{2, 2}, {1, 1}, {1, 1}}},
  };
  TestSupport::ScopedTempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.Path() / (std::string(c.name).replace(1, 1, "_").replace(3, 1, "_") + ".jpg");
    QByteArray source;
    QBuffer buffer(&source);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(JpegEncoder::Encode(Edge(), buffer, 95, JpegEncoder::Layout{c.sampling, -1}));
    ASSERT_EQ(FrameSampling(source), c.sampling) << "the fixture itself";
    Put(file, source);

    // Flipped, as the picture viewer's edit does, and saved over the file with the default settings.
    const QImage flipped = QImage(QFile::decodeName(file.c_str())).mirrored(true, false);
    ASSERT_FALSE(flipped.isNull());
    DefaultGraphicsExporter exporter(QStringLiteral("JPEG"));
    const TaskOutcome outcome = PictureWrite::Save(exporter, file, flipped);
    ASSERT_TRUE(outcome.IsDone()) << outcome.Text().toStdString();
    EXPECT_EQ(FrameSampling(Bytes(file)), c.sampling);
    const std::optional<JpegEncoder::Layout> read = JpegEncoder::ReadLayout(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sampling, c.sampling);
    EXPECT_NEAR(read->quality, 95, 2) << "the quality of the file it replaced";
  }
  // Full chroma resolution: the edge stays sharp through the save.
  const fs::path full = folder.Path() / "4_4_4.jpg";
  EXPECT_LE(TestSupport::LargestColourDifference(QImage(QFile::decodeName(full.c_str())), Edge().mirrored(true, false)), 6);
}

TEST(PictureWriteTest, TheQualityOfTheReplacedJpegIsReadFromItsTables) {
  TestSupport::ScopedTempDir folder;
  for (const int quality : {30, 50, 75, 90, 100}) {
    SCOPED_TRACE(quality);
    // Written by Qt's own writer: the tables are libjpeg's standard ones, scaled.
    const fs::path file = folder.Path() / ("q" + std::to_string(quality) + ".jpg");
    ASSERT_TRUE(Edge().save(QFile::decodeName(file.c_str()), "jpeg", quality));
    const std::optional<JpegEncoder::Layout> read = JpegEncoder::ReadLayout(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->quality, quality);
    EXPECT_EQ(read->sampling, (std::vector<std::pair<int, int>>{{2, 2}, {1, 1}, {1, 1}}));
  }
  const fs::path png = folder.Path() / "not.png";
  ASSERT_TRUE(Edge().save(QFile::decodeName(png.c_str()), "png"));
  EXPECT_FALSE(JpegEncoder::ReadLayout(png));
}

TEST(PictureWriteTest, AFileWhoseMetadataCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    bool damaged;
    bool overwrite;  // else a copy beside it
    bool written;
  };
  const Case cases[] = {
      {"save over the damaged file", true, true, false},
      {"copy of the damaged file", true, false, true},
      {"save over a file without metadata", false, true, true},
  };
  TestSupport::ScopedTempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder.Path() / (std::string(c.name) + ".png");
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PictureFixtures::Quadrants(16, 12).save(&buffer, "png"));
    const QByteArray original = c.damaged ? PictureFixtures::PngWithDamagedText(PictureFixtures::Quadrants(16, 12)) : plain;
    Put(source, original);
    const QImage picture = QImage(QFile::decodeName(source.c_str())).mirrored(true, false);
    ASSERT_FALSE(picture.isNull()) << "the damaged text leaves the picture readable";

    const fs::path target = c.overwrite ? source : folder.Path() / (std::string(c.name) + " copy.png");
    DefaultGraphicsExporter exporter(QStringLiteral("PNG"));
    const TaskOutcome outcome = PictureWrite::Save(exporter, target, picture, source);
    EXPECT_EQ(outcome.IsDone(), c.written) << outcome.Text().toStdString();
    if (c.written) {
      EXPECT_EQ(QImage(QFile::decodeName(target.c_str())).pixel(0, 0), PictureFixtures::kTopRight.rgb());
    } else {
      EXPECT_EQ(Bytes(source), original);
      EXPECT_EQ(outcome.path, TextFileIO::PathText(source));
      // The file by name and why, with the way out.
      const QString told = MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), FileFacts::DisplayName(source), QString());
      EXPECT_TRUE(outcome.reason.startsWith(told)) << outcome.reason.toStdString();
      // Why in the catalogue's words, then the library's.
      EXPECT_TRUE(outcome.reason.mid(told.size()).startsWith(MC::Msg_Metadata_Broken() + QStringLiteral("（")))
          << outcome.reason.toStdString();
      EXPECT_GT(outcome.reason.size(), told.size() + MC::Msg_Metadata_Broken().size() + 2) << "the library's reason follows";
    }
    if (!c.overwrite) EXPECT_EQ(Bytes(source), original);
  }
}

}  // namespace
