// Hostile bytes through the PNG chunk walk and the XMP patch: seeded mutations (bit flips,
// extreme bytes, lengths no file holds, cuts, repeated slices) of valid PNGs and packets, nested
// ones included, run through each reader and the save that patches them. Each must end without
// a crash, keep within the bytes it was given and answer the same when asked again (run it under
// ORVEL_SANITIZE too).
#include "osbridge/Exiv2Support.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureForm.h"
#include "osbridge/PngChunkReader.h"
#include "osbridge/PngImageData.h"

#include "PictureFixtures.h"
#include "support/Mutations.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

QByteArray FuzzPng(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return png;
}

// PNGs of each colour form, with texts, an eXIf holding an orientation and a resolution, and an
// XMP packet: the chunks a save patches.
std::vector<QByteArray> SamplePngs() {
  QImage colour = PictureFixtures::Quadrants(12, 8);
  colour.setText("Title", "sample");
  QImage palette = colour.convertToFormat(QImage::Format_Indexed8);
  QImage deep(9, 5, QImage::Format_RGBA64);
  deep.fill(QColor(10, 200, 30, 128));
  std::vector<QByteArray> pngs = {FuzzPng(colour), FuzzPng(palette), FuzzPng(deep)};
  const QByteArray xmp = QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) +
                         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                         "<rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/' tiff:Orientation='6'/></rdf:RDF></x:xmpmeta>";
  for (QByteArray& png : pngs)
    png.insert(33, PictureFixtures::PngChunk("eXIf", PictureFixtures::ExifStating(6, 300, 150)) + PictureFixtures::PngChunk("iTXt", xmp));
  return pngs;
}

TEST(PngFuzz, MutatedPngsAreWalkedWithinTheirBytesByEveryReader) {
  ImageMetadata::Initialize();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = folder.filePath("damaged.png").toStdString();
  const std::vector<QByteArray> samples = SamplePngs();
  std::mt19937 rng(20261218);
  int whole = 0, cut = 0, known = 0;
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    const QByteArray damaged = Mutations::Mutated(samples[size_t(i) % samples.size()], rng);

    // The walk stays within the bytes, one chunk after another, the same over memory as over a file.
    const std::vector<PngChunkReader::Chunk> chunks = PngChunkReader::All(damaged);
    std::istringstream stream(damaged.toStdString());
    PngChunkReader fromFile(stream);
    qsizetype next = 8;
    for (const PngChunkReader::Chunk& chunk : chunks) {
      ASSERT_EQ(chunk.at, next);
      next = chunk.End();
      ASSERT_LE(next, damaged.size());
      const std::optional<PngChunkReader::Chunk> same = fromFile.Next();
      ASSERT_TRUE(same);
      ASSERT_EQ(same->at, chunk.at);
    }
    ASSERT_FALSE(fromFile.Next());
    (next == damaged.size() ? whole : cut) += 1;

    // The parts around the image data go back as they were.
    if (const std::optional<PngImageData> parts = PngImageData::Of(damaged)) {
      QByteArray back = damaged;
      ASSERT_TRUE(parts->PutBack(back, parts->StandIn(damaged)));
      ASSERT_EQ(back, damaged.left(back.size()));
    }

    // The file's form, orientation and the save that patches its metadata chunks.
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(damaged), damaged.size());
    out.close();
    const PictureForm form = PictureForm::Of(file);
    if (form.IsKnown()) ++known;
    const int64_t orientation = ImageMetadata::Orientation(file);
    EXPECT_EQ(ImageMetadata::Orientation(file), orientation);
    const ImageMetadata::Keeping keeping = ImageMetadata::Keep(file);
    if (keeping.kept) {
      QByteArray written = damaged;
      ImageMetadata::Restore(*keeping.kept, written, QImage(4, 4, QImage::Format_RGB32), 4, 4, false, file);
    }
  }
  // Each outcome occurs, or the mutations test less than they seem to.
  EXPECT_GT(whole, 100);
  EXPECT_GT(cut, 100);
  EXPECT_GT(known, 100);
}

std::vector<std::string> SamplePackets() {
  const std::string head =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  const std::string tail = "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  std::string nested = "<rdf:Description xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"><tiff:Artist>";
  for (int i = 0; i < 200; ++i) nested += "<rdf:Bag><rdf:li>";
  for (int i = 0; i < 200; ++i) nested += "</rdf:li></rdf:Bag>";
  nested += "</tiff:Artist><tiff:Orientation>6</tiff:Orientation></rdf:Description>";
  return {
      head +
          "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
          "xmlns:e=\"http://ns.adobe.com/exif/1.0/\" tiff:Orientation=\"6\" e:PixelXDimension='40'>"
          "<tiff:XResolution>300/1<!-- dpi --></tiff:XResolution><tiff:YResolution><![CDATA[150/1]]></tiff:YResolution>"
          "</rdf:Description>\n" + tail,
      head +
          "<rdf:Description xmlns=\"http://ns.adobe.com/tiff/1.0/\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\">"
          "<Orientation>&#54;</Orientation><t:ImageWidth xml:lang=\"x\">40</t:ImageWidth></rdf:Description>\n" + tail,
      head + nested + tail,
  };
}

TEST(XmpFuzz, MutatedPacketsArePatchedOrRefusedTheSameEachTime) {
  const std::vector<std::string> samples = SamplePackets();
  std::mt19937 rng(20261219);
  int patched = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const QByteArray damaged = Mutations::Mutated(QByteArray::fromStdString(samples[size_t(i) % samples.size()]), rng);
    const std::string packet = damaged.toStdString();
    const std::optional<std::string> upright = Exiv2Support::UprightXmp(packet, 30, 20, i % 2 == 0);
    EXPECT_EQ(Exiv2Support::CanUprightXmp(packet), upright.has_value());
    if (!upright) {
      ++refused;
      continue;
    }
    ++patched;
    // Upright once, it stays as it is: every value the patch set reads back as set.
    EXPECT_EQ(Exiv2Support::UprightXmp(*upright, 30, 20), upright);
  }
  // Most damage leaves no well-formed XML, which the library refuses as well.
  EXPECT_GT(patched, 60);
  EXPECT_GT(refused, 300);
}

}  // namespace
