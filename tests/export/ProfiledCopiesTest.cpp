// Copies of a picture in a colour space other than sRGB, written where other programs take them:
// a printed PDF, the web gallery's thumbnail and full-size picture, the clipboard. A copy that
// carries no profile must hold sRGB values (the colours the viewer shows); one that carries the
// profile keeps the stored values with it.
#include "export/TOrvelFolderHTMLPage.h"
#include "export/orvelPrintingMng.h"

#include "files/OrvelFolder.h"
#include "files/OrvelViewersMng.h"
#include "tasks/TaskMng.h"
#include "osbridge/ClipboardPicture.h"
#include "osbridge/OSLib.h"

#include "core/ErrMng.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

QString PathText(const fs::path& p) { return QFile::decodeName(p.c_str()); }

// sRGB's own primaries with red and green swapped: stored red shows as green.
QColorSpace ChannelSwapping() {
  return QColorSpace(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33), QPointF(0.15, 0.06),
                     QColorSpace::TransferFunction::SRgb);
}

constexpr QRgb kStored = qRgb(200, 60, 61);

// The pixels of a file as a program that ignores colour profiles takes them.
QImage StoredValues(const QString& file) {
  QImageReader reader(file);
  QImage picture = reader.read();
  picture.setColorSpace(QColorSpace());
  return picture.convertToFormat(QImage::Format_RGB32);
}

// Counts the sites the gallery opens when it is done, on the main thread.
struct SitesOpened : OpenFolderItemService {
  bool IsAvailable() const override { return true; }
  OrvelViewersMng::OpenResult OpenFolderItem(const fs::path&) override {
    ++count;
    return OrvelViewersMng::OpenResult::Handled;
  }
  int count = 0;
};

int Distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ProfiledCopiesTest : public testing::Test {
 public:  // the table's outputs reach the helpers
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    const fs::path html = shipped_.Path() / "HTML";
    for (const char* folder : {"gallery/img", "gallery/thumb"}) fs::create_directories(html / folder);
    std::ofstream(html / "index.html") << "<title><def:title></title>";
    std::ofstream(html / "gallery" / "imgdb.js") << "<def:imgdb>";
  }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // A 64 x 48 JPEG of kStored in space, its profile embedded as Qt's writer embeds it.
  fs::path ProfiledJpeg(const QColorSpace& space) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(kStored);
    picture.setColorSpace(space);
    fs::create_directories(work_.Path() / "pics");
    const fs::path file = work_.Path() / "pics" / "photo.jpg";
    QImageWriter writer(PathText(file), "jpeg");
    writer.setQuality(100);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return file;
  }

  // The centre of the only picture the printed PDF embeds, as stored there.
  QRgb Printed(const fs::path& file) {
    const fs::path pdf = work_.Path() / "out.pdf";
    dialogs_->answerPrint = [&pdf](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(PathText(pdf));
      return true;
    };
    orvelPrintingMng::PrintPicture(OSLib::OpenAsPictureByCoreGraphics(file));
    const fs::path prefix = work_.Path() / "embedded";
    EXPECT_EQ(QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-png"), PathText(pdf), PathText(prefix)}),
              0);
    const QImage embedded = StoredValues(PathText(prefix) + QStringLiteral("-000.png"));
    EXPECT_FALSE(embedded.isNull());
    return embedded.isNull() ? 0 : embedded.pixel(embedded.width() / 2, embedded.height() / 2);
  }

  // The gallery's thumbnail, or its full-size picture converted by the profile it carries.
  QRgb Gallery(bool fullSize) {
    const fs::path site = work_.Path() / "site";
    auto folder = MakeFile<OrvelFolder>(work_.Path() / "pics");
    folder->Count();
    auto task = MakeTask<TOrvelFolderHTMLPage>(site, folder);
    const int opened = sites_->count;
    task->Run(Variant());
    EXPECT_EQ(task->ErrorCode(), 0);
    // The site opens last, on the main thread: nothing of the run is left for the next.
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return sites_->count > opened; }));
    const QString written = PathText(site / "gallery" / (fullSize ? "img" : "thumb") / "0.jpg");
    if (!fullSize) return StoredValues(written).pixel(50, 50);
    QImage picture(written);
    EXPECT_TRUE(picture.colorSpace().isValid()) << "the full-size picture carries its profile";
    picture.convertToColorSpace(QColorSpace::SRgb);
    return picture.convertToFormat(QImage::Format_RGB32).pixel(32, 24);
  }

  // What another program takes from the clipboard.
  static QRgb Copied(const fs::path& file) {
    ClipboardPicture::Write(OSLib::OpenAsPictureByCoreGraphics(file));
    QImage copied = QGuiApplication::clipboard()->image();
    copied.setColorSpace(QColorSpace());
    return copied.convertToFormat(QImage::Format_RGB32).pixel(32, 24);
  }

  TestSupport::ScopedDialogs dialogs_;
  std::shared_ptr<SitesOpened> sites_ = std::make_shared<SitesOpened>();
  ServiceScope sitesScope_ = OpenFolderItemService::Install(sites_);
  TestSupport::ScopedTempDir shipped_{"ORVEL_DATA_DIR"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir work_;
};

TEST_F(ProfiledCopiesTest, CopiesWithoutTheProfileHoldTheColoursShownAndOnesWithItTheStoredValues) {
  const struct {
    const char* name;
    QColorSpace space;
  } spaces[] = {{"Display P3", QColorSpace(QColorSpace::DisplayP3)}, {"red and green swapped", ChannelSwapping()}};
  const struct {
    const char* name;
    std::function<QRgb(ProfiledCopiesTest&, const fs::path&)> written;
  } outputs[] = {
      {"printed PDF", [](ProfiledCopiesTest& t, const fs::path& file) { return t.Printed(file); }},
      {"gallery thumbnail", [](ProfiledCopiesTest& t, const fs::path&) { return t.Gallery(false); }},
      {"gallery picture", [](ProfiledCopiesTest& t, const fs::path&) { return t.Gallery(true); }},
      {"clipboard", [](ProfiledCopiesTest&, const fs::path& file) { return Copied(file); }},
  };
  for (const auto& space : spaces) {
    QImage reference(1, 1, QImage::Format_RGB32);
    reference.fill(kStored);
    reference.setColorSpace(space.space);
    reference.convertToColorSpace(QColorSpace::SRgb);
    const QRgb shown = reference.pixel(0, 0);
    ASSERT_GT(Distance(shown, kStored), 10) << space.name << ": the space must change the colour";
    for (const auto& output : outputs) {
      SCOPED_TRACE(std::string(space.name) + ", " + output.name);
      fs::remove_all(work_.Path());
      fs::create_directories(work_.Path());
      const QRgb written = output.written(*this, ProfiledJpeg(space.space));
      EXPECT_LE(Distance(written, shown), 2) << std::hex << written << " where the screen shows " << shown
                                             << " (stored " << kStored << ")";
    }
  }
}

}  // namespace
