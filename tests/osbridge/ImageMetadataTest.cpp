#include "PictureFixtures.h"

#include "osbridge/ImageMetadata.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace PictureFixtures;

namespace {

QByteArray Jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "jpeg");
  return bytes;
}

// The JPEG with an XMP packet that names a namespace of its own, put in by hand: whoever reads
// the file first makes the library register the namespace.
QByteArray WithCustomXmp(const QByteArray& jpeg, const std::string& ns, const std::string& prefix,
                         const std::string& label) {
  const std::string packet =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + ns + "\" " + prefix + ":Label=\"" + label + "\"/>"
      "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  QByteArray segment("http://ns.adobe.com/xap/1.0/", 29);  // with its closing NUL
  segment += QByteArray::fromStdString(packet);
  uchar length[2];
  qToBigEndian(quint16(segment.size() + 2), length);
  return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + QByteArray(reinterpret_cast<const char*>(length), 2) + segment +
         jpeg.mid(2);
}

std::string XmpLabel(const QByteArray& picture, const std::string& prefix) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.constData()),
                                         static_cast<long>(picture.size()));
  image->readMetadata();
  const Exiv2::XmpData& xmp = image->xmpData();
  const auto it = xmp.findKey(Exiv2::XmpKey("Xmp." + prefix + ".Label"));
  return it == xmp.end() ? std::string() : it->toString();
}

// Conversions and thumbnails read and write XMP on several workers at once, and a file may name
// a namespace nobody registered yet: each copy must come out with its own namespace and value.
// Each file's namespace is new, so that registrations meet the other workers' writes; at this
// count unguarded reads and writes lose a property in about one run of four.
TEST(ImageMetadata, ManyWorkersKeepAndRestoreCustomXmpNamespacesAtOnce) {
  constexpr int kWorkers = 8;
  constexpr int kFiles = 256;
  TestSupport::ScopedTempDir temp;
  const QImage image = Quadrants(16, 12);
  const QByteArray plain = Jpeg(image);
  const auto ns = [](int i) { return "http://example.org/orvel-test/concurrent/" + std::to_string(i) + "/"; };
  const auto prefix = [](int i) { return "orvelConcurrent" + std::to_string(i); };
  const auto label = [](int i) { return "label " + std::to_string(i); };
  std::vector<fs::path> sources;
  for (int i = 0; i < kFiles; ++i) {
    sources.push_back(temp.Path() / ("source" + std::to_string(i) + ".jpg"));
    QFile file(QFile::decodeName(sources.back().c_str()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WithCustomXmp(plain, ns(i), prefix(i), label(i)));
  }

  std::vector<QByteArray> written(kFiles, plain);
  std::vector<char> restored(kFiles, 0);
  std::latch start(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int i = w; i < kFiles; i += kWorkers) {
        const auto kept = ImageMetadata::Keep(sources[size_t(i)]).kept;
        restored[size_t(i)] =
            kept && ImageMetadata::Restore(*kept, written[size_t(i)], image, image.width(), image.height(), std::nullopt,
                                           sources[size_t(i)]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(restored[size_t(i)]) << i;
    EXPECT_EQ(Exiv2::XmpProperties::ns(prefix(i)), ns(i));
    EXPECT_EQ(XmpLabel(written[size_t(i)], prefix(i)), label(i)) << i;
  }
  for (int i = 0; i < kFiles; ++i) Exiv2::XmpProperties::unregisterNs(ns(i));
}

}  // namespace

namespace {

// Stands for the thumbnail plug-in's copy of the library's set-up, which sets its own log handler.
void OtherCopysHandler(int, const char*) {}

// Sets the log handler it found back however the test ends.
struct HandlerBack {
  Exiv2::LogMsg::Handler handler = Exiv2::LogMsg::handler();
  ~HandlerBack() { Exiv2::LogMsg::setHandler(handler); }
};

// A block the library passes over unread is as damaged as one it cannot read: written over, the
// file would lose it. A complaint about a camera's maker note inside a block read is not. So it
// stays when another copy of the set-up (the plug-in's) set its log handler since.
TEST(ImageMetadata, ABlockPassedOverUnreadCountsAsUnreadable) {
  ImageMetadata::Initialize();
  const HandlerBack handlerBack;
  struct Case {
    const char* name;
    QByteArray exif;
    bool unreadable;
    const char* make;  // what is kept of a block read
  };
  const Case cases[] = {
      {"photo directory of 500 entries in 18 bytes", ExifWithDamagedPhotoDirectory(), true, ""},
      // Read as far as it goes: its two whole entries, of no type TIFF defines, are none.
      {"first directory of 500 entries in 40 bytes", ExifClaimingEntries(500), false, ""},
      {"maker note of 500 entries in 20 bytes", ExifWithBrokenMakerNote(), false, "Canon"},
      {"first directory of no entries", ExifClaimingEntries(0), false, ""},
  };
  TestSupport::ScopedTempDir folder;
  for (const bool otherHandler : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (otherHandler ? ", another handler set" : ""));
      if (otherHandler) Exiv2::LogMsg::setHandler(&OtherCopysHandler);
      const fs::path file = folder.Path() / (std::string(c.name) + ".jpg");
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(JpegWithExif(Quadrants(16, 12), c.exif));
      out.close();
      const ImageMetadata::Keeping keeping = ImageMetadata::Keep(file);
      EXPECT_EQ(keeping.IsUnreadable(), c.unreadable) << keeping.unreadable.toStdString();
      if (c.unreadable) {
        EXPECT_FALSE(keeping.kept);
        // The library's own words.
        EXPECT_TRUE(keeping.unreadable.contains(QStringLiteral("not read"))) << keeping.unreadable.toStdString();
      }
      if (*c.make) {
        const auto groups = ImageMetadata::Read(file);
        ASSERT_TRUE(groups && groups->tiff);
        EXPECT_EQ(groups->tiff->Value(Variant(QStringLiteral("Make"))).ToText(), QByteArray(c.make));
        EXPECT_TRUE(keeping.kept);
      }
    }
}

// A damaged first directory is read one way by every reader: the walk that shows the picture
// turned and patches a PNG's eXIf, and the library that a save carries the metadata by, read as
// far as it goes, in a PNG's eXIf as in a JPEG's APP1. None is refused as unreadable, and the
// library keeps IFD0's other entries.
TEST(ImageMetadata, ADamagedFirstDirectoryReadsTheSameToEveryReader) {
  ImageMetadata::Initialize();
  TestSupport::ScopedTempDir folder;
  for (const DamagedExif& form : DamagedExifForms())
    for (const char* format : {"png", "jpg"}) {
      SCOPED_TRACE(std::string(form.name) + ", " + format);
      QByteArray bytes;
      if (std::string(format) == "png") {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Quadrants(16, 12).save(&buffer, "PNG"));
        bytes.insert(33, PngChunk("eXIf", form.tiff));  // after the header chunk
      } else {
        bytes = JpegWithExif(Quadrants(16, 12), form.tiff);
      }
      const fs::path file = folder.Path() / (std::string(form.name) + "." + format);
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
      out.close();

      EXPECT_EQ(ImageMetadata::Orientation(file), form.orientation) << "the walk";
      const std::optional<ImageMetadata::Groups> library = ImageMetadata::Read(file);
      ASSERT_TRUE(library);
      EXPECT_EQ(library->orientation.value_or(0), form.orientation) << "the library";
      const Variant makeKey(QStringLiteral("Make"));
      const QByteArray make = library->tiff && library->tiff->HasKey(makeKey) ? library->tiff->Value(makeKey).ToText() : QByteArray();
      EXPECT_EQ(make, form.make ? QByteArray("Maker") : QByteArray());
      const ImageMetadata::Keeping keeping = ImageMetadata::Keep(file);
      EXPECT_FALSE(keeping.IsUnreadable()) << keeping.unreadable.toStdString();
      EXPECT_EQ(bool(keeping.kept), form.orientation != 0);
    }
}

}  // namespace
