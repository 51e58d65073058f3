/*
 * Checks how a settings text picks an image format, how a picture is saved through PictureWrite,
 * and how PictureOutputService supplies the exporter. A small picture is saved to a temporary
 * folder, and the bytes read back are sniffed for their format, so a wrong encoder cannot hide
 * behind a file name. The other tests cover refused texts, failing saves and a factory installed
 * for a limited scope. The syslog sink and the installed factory are shared by the whole process,
 * so a test that replaces one puts it back before it ends.
 */
#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/PictureWrite.h"
#include "viewer/ViewerServices.h"

#include "core/ErrMng.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fstream>

namespace {

QImage Sample() {
  QImage picture(6, 4, QImage::Format_ARGB32_Premultiplied);
  picture.fill(qRgb(10, 200, 30));
  picture.setPixel(0, 0, qRgb(250, 0, 0));
  return picture;
}

QByteArray FileBytes(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty array here, not an error.
  std::ifstream in(file, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The format the reader finds in the bytes themselves (not from a name).
QByteArray SniffedFormat(const QByteArray& bytes) {
  QBuffer buffer;
  // The data must be set before open: QBuffer ignores setData while it is open.
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.format();
}

struct FormatCase {
  const char* text;
  const char* description;
  const char* extension;
  const char* sniffed;
};

}  // namespace

TEST(DefaultGraphicsExporter, ReadsEachSpellingAndWritesThatFormat) {
  ErrMng::SetSyslogSink([](int, const QString&) {});
  TestSupport::OnExit restore([] { ErrMng::SetSyslogSink(nullptr); });
  TestSupport::ScopedTempDir dir;
  const FormatCase cases[] = {
      {"PNG", "PNG", "png", "png"},     {"pngf", "PNG", "png", "png"},  {" P N G f ", "PNG", "png", "png"},
      {"JPEG", "JPEG", "jpg", "jpeg"},  {"jfif", "JPEG", "jpg", "jpeg"}, {"TIFF", "TIFF", "tif", "tiff"},
      {"", "TIFF", "tif", "tiff"},      {"bmp", "BMP", "bmp", "bmp"},   {"BMPf", "BMP", "bmp", "bmp"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.text);
    DefaultGraphicsExporter exporter{QString::fromLatin1(c.text)};
    EXPECT_EQ(exporter.SettingsDescription(), QLatin1String(c.description));
    EXPECT_EQ(exporter.DefaultExtension(), QLatin1String(c.extension));
    EXPECT_TRUE(exporter.RequestSettings(Sample(), nullptr));

    // The name says nothing of the format, and is not valid UTF-8: written under its own bytes.
    const std::filesystem::path file = dir.Path() / (std::string("out\xff") + c.extension);
    // ASSERT, since the checks below need a written file.
    ASSERT_TRUE(PictureWrite::Save(exporter, file, Sample()).IsDone());
    const QByteArray bytes = FileBytes(file);
    EXPECT_EQ(SniffedFormat(bytes), QByteArray(c.sniffed));
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(6, 4));
    // The settings text makes an equal exporter again.
    EXPECT_EQ(DefaultGraphicsExporter(exporter.SettingsDescription()).DefaultExtension(), exporter.DefaultExtension());
  }
}

TEST(DefaultGraphicsExporter, RefusesOtherTextWithItsFormatMessage) {
  // "jpg" is refused although it is the default extension of the JPEG exporter: an extension is
  // not a spelling of the format. "PNG2" shows that a known beginning is not enough.
  for (const char* text : {"GIF", "jpg", "EXPORTER_SETTINGSxyz", "PNG2"}) {
    SCOPED_TRACE(text);
    try {
      DefaultGraphicsExporter exporter{QString::fromLatin1(text)};
      // Reached only when the constructor accepted the text; without it the test would pass
      // silently.
      ADD_FAILURE() << "no exception";
    } catch (const UnsupportedFormatException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Format=[") + QLatin1String(text) + QStringLiteral("]"));
      EXPECT_EQ(e.FullTypeName(), QStringLiteral("UnsupportedFormatException"));
    }
  }
}

TEST(DefaultGraphicsExporter, FailedSaveKeepsTheOldFileAndSaysSo) {
  ErrMng::SetSyslogSink([](int, const QString&) {});
  TestSupport::OnExit restore([] { ErrMng::SetSyslogSink(nullptr); });
  TestSupport::ScopedTempDir dir;
  DefaultGraphicsExporter exporter{QStringLiteral("PNG")};
  // The parent folder does not exist: the save must fail and must not create the folder.
  EXPECT_TRUE(PictureWrite::Save(exporter, dir.Path() / "missing" / "a.png", Sample()).IsFailed());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));

  const std::filesystem::path file = dir.Path() / "old.png";
  { std::ofstream(file) << "old"; }
  // A null image has nothing to encode, and the three bytes already in the file must survive the
  // attempt.
  EXPECT_FALSE(PictureWrite::Save(exporter, file, QImage()).IsDone());
  EXPECT_EQ(FileBytes(file), QByteArray("old"));
}

TEST(DefaultGraphicsExporter, MakeExporterUsesTheInstalledFactoryThenTheDefault) {
  // The service is fetched anew on every call, so the same lambda sees whichever factory is
  // installed at that moment.
  const auto make = [](const char* text) { return PictureOutputService::Get()->MakeExporter(QString::fromLatin1(text)); };
  EXPECT_EQ(make("jfif")->SettingsDescription(), QStringLiteral("JPEG"));
  EXPECT_THROW(make("GIF"), UnsupportedFormatException);

  struct BmpOutput : PictureOutputService {
    QString asked;
    std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text) override {
      asked = text;
      return std::make_shared<DefaultGraphicsExporter>(QStringLiteral("BMP"));
    }
  };
  {
    const auto output = std::make_shared<BmpOutput>();
    // The scope ends with the block; after it "PNG" gives "png" again, where BmpOutput would have
    // answered "bmp".
    ServiceScope scope = PictureOutputService::Install(output);
    EXPECT_EQ(make("GIF")->DefaultExtension(), QStringLiteral("bmp"));
    EXPECT_EQ(output->asked, QStringLiteral("GIF"));
  }
  EXPECT_EQ(make("PNG")->DefaultExtension(), QStringLiteral("png"));
}
