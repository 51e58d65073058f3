// What a written file carries, by the path that wrote it: each case a picture file made for it,
// written through each of the six paths from the call its window makes (the change of format in
// place and the export from a folder window, the picture viewer's Ctrl+S and Save As after a turn
// right, the batch turn answered 上書き保存, the clipboard window's Save As of a copy), then read
// back by the format's own library (libtiff, libjpeg, libpng) or exiftool, never by the
// program's readers. A path that cannot make a case says why in the table.
#include "UserWritesFixture.h"

#include "JpegProbe.h"

#include "core/ModMessage.h"
#include "export/ImgFormatExchanger.h"
#include "export/WinClipboard.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "tasks/TaskMng.h"
#include "viewer/OrvelImgSaveMng.h"
#include "widgets/MenuDispatch.h"
#include "widgets/WindowOrder.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QtEndian>

#include <png.h>
#include <tiffio.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ExportTest {
namespace WriteTable {

namespace fs = std::filesystem;

enum Way { kConversion, kExport, kCtrlS, kSaveAs, kBatch, kClipboard, kWays };
const char* const kWayNames[kWays] = {"change of format in place", "export", "Ctrl+S", "Save As", "batch 上書き保存",
                                      "clipboard window's Save As"};

// ---- Files made for the cases, with the libraries themselves.

// What the second page of a TIFF states in its own EXIF and GPS directories.
constexpr char kPageTaken[] = "2019:07:08 09:10:11";
constexpr double kPageExposure = 1.0 / 500;
constexpr char kPageLatitudeRef[] = "S";

// The EXIF and GPS directories of a page, written ahead of the page by libtiff (which holds one
// directory at a time); their offsets.
std::pair<uint64_t, uint64_t> WritePageExif(TIFF* t) {
  uint64_t exif = 0, gps = 0;
  TIFFCreateEXIFDirectory(t);
  TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, kPageTaken);
  TIFFSetField(t, EXIFTAG_EXPOSURETIME, kPageExposure);
  EXPECT_EQ(TIFFWriteCustomDirectory(t, &exif), 1);
  TIFFFreeDirectory(t);
  TIFFCreateGPSDirectory(t);
  TIFFSetField(t, GPSTAG_LATITUDEREF, kPageLatitudeRef);
  EXPECT_EQ(TIFFWriteCustomDirectory(t, &gps), 1);
  TIFFFreeDirectory(t);
  TIFFCreateDirectory(t);
  return {exif, gps};
}

// RGB pages of 24 x 16 through libtiff: each page one colour (its own grey level in red), in
// planes or interleaved, with white point and primaries where given; the second page with EXIF
// and GPS directories of its own where asked.
void MakeTiff(const fs::path& file, int pages, bool planar, const std::vector<float>& white = {},
              const std::vector<float>& primaries = {}, bool secondPageExif = false) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(t);
  constexpr uint32_t kW = 24, kH = 16;
  for (int page = 0; page < pages; ++page) {
    if (page == 1 && secondPageExif) {
      const auto [exif, gps] = WritePageExif(t);
      TIFFSetField(t, TIFFTAG_EXIFIFD, exif);
      TIFFSetField(t, TIFFTAG_GPSIFD, gps);
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
    if (pages > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
      TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
    }
    if (!white.empty()) TIFFSetField(t, TIFFTAG_WHITEPOINT, white.data());
    if (!primaries.empty()) TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries.data());
    const uchar colour[3] = {uchar(40 + 100 * page), uchar(200 - 60 * page), 90};
    std::vector<uchar> row(kW * 3);
    for (uint16_t plane = 0; plane < (planar ? 3 : 1); ++plane)
      for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x)
          for (int s = 0; s < 3; ++s)
            if (planar)
              row[x] = colour[plane];
            else
              row[x * 3 + s] = colour[s];
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, plane), 1);
      }
    ASSERT_EQ(TIFFWriteDirectory(t), 1);
  }
  TIFFClose(t);
}

// A PNG through libpng, 20 x 12 RGB or 8-bit grey, with what chunks adds.
void MakeLibPng(const fs::path& file, bool grey, const std::function<void(png_structp, png_infop)>& chunks) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  constexpr png_uint_32 kW = 20, kH = 12;
  png_set_IHDR(png, info, kW, kH, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (chunks) chunks(png, info);
  png_write_info(png, info);
  std::vector<png_byte> row(kW * (grey ? 1 : 3));
  for (png_uint_32 y = 0; y < kH; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = png_byte((i * 7 + y * 11) % 256);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// A JPEG of size with JFIF dots per inch x by y, and a comment (a COM segment) where given.
void MakeJpegWith(const fs::path& file, QSize size, int dpiX, int dpiY, const QByteArray& comment) {
  QImage picture = PictureFixtures::Quadrants(size.width(), size.height());
  picture.setDotsPerMeterX(qRound(dpiX / 0.0254));
  picture.setDotsPerMeterY(qRound(dpiY / 0.0254));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "jpeg", 90));
  if (!comment.isEmpty()) {
    QByteArray segment("\xFF\xFE", 2);
    const quint16 length = quint16(comment.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    bytes.insert(2, segment + comment);
  }
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// ---- Second readers.

struct TiffRead {
  int pages = 0;
  std::vector<QRgb> firstPixels;  // page by page, its top-left pixel
  uint16_t planar = 0;            // the first page's
  bool whitePoint = false;        // the first page states one
  // Page by page, what its own EXIF directory states (empty: no directory) and its GPS one.
  std::vector<QByteArray> taken;
  std::vector<float> exposure;
  std::vector<QByteArray> latitudeRef;
};

// The page's EXIF and GPS directories as libtiff reads them; leaves t on another directory.
void ReadPageExif(TIFF* t, TiffRead& read) {
  uint64_t exif = 0, gps = 0;
  TIFFGetField(t, TIFFTAG_EXIFIFD, &exif);
  TIFFGetField(t, TIFFTAG_GPSIFD, &gps);
  QByteArray taken, latitudeRef;
  float exposure = 0;
  if (exif && TIFFReadEXIFDirectory(t, exif) == 1) {
    const char* text = nullptr;
    if (TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &text) == 1 && text) taken = text;
    TIFFGetField(t, EXIFTAG_EXPOSURETIME, &exposure);
  }
  if (gps && TIFFReadGPSDirectory(t, gps) == 1) {
    const char* text = nullptr;
    if (TIFFGetField(t, GPSTAG_LATITUDEREF, &text) == 1 && text) latitudeRef = text;
  }
  read.taken.push_back(taken);
  read.exposure.push_back(exposure);
  read.latitudeRef.push_back(latitudeRef);
}

TiffRead ReadTiff(const fs::path& file) {
  TiffRead read;
  TIFF* t = TIFFOpen(file.c_str(), "r");
  if (!t) return read;
  do {
    ++read.pages;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> pixels(size_t(w) * h);
    // ORIENTATION_TOPLEFT: row 0 is the top one.
    if (TIFFReadRGBAImageOriented(t, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0) == 1 && !pixels.empty())
      read.firstPixels.push_back(qRgb(int(TIFFGetR(pixels[0])), int(TIFFGetG(pixels[0])), int(TIFFGetB(pixels[0]))));
    if (read.pages == 1) {
      TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &read.planar);
      float* white = nullptr;
      read.whitePoint = TIFFGetField(t, TIFFTAG_WHITEPOINT, &white) == 1;
    }
    ReadPageExif(t, read);
  } while (TIFFSetDirectory(t, tdir_t(read.pages)) == 1);
  TIFFClose(t);
  return read;
}

// A PNG's chunk types in the file's order, walked over its bytes.
std::vector<QByteArray> PngChunkTypes(const fs::path& file) {
  std::vector<QByteArray> types;
  QFile in(QFile::decodeName(file.c_str()));
  if (!in.open(QIODevice::ReadOnly)) return types;
  const QByteArray bytes = in.readAll();
  for (qsizetype at = 8; at + 12 <= bytes.size();) {
    types.push_back(bytes.mid(at + 4, 4));
    at += 12 + qsizetype(qFromBigEndian<quint32>(bytes.constData() + at));
  }
  return types;
}

// libpng's tIME of a PNG: none where it has none (or libpng cannot read the file).
std::optional<QDateTime> PngTime(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<QDateTime> when;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_info(png, info);
    png_timep time = nullptr;
    if (png_get_tIME(png, info, &time) && time)
      when = QDateTime(QDate(time->year, time->month, time->day), QTime(time->hour, time->minute, time->second),
                       Qt::UTC);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return when;
}

// A PNG's pixel size as its header states it; empty where it has none.
QSize PngSize(const fs::path& file) {
  QFile in(QFile::decodeName(file.c_str()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = in.read(24);  // the signature, then the header chunk's length, type, size
  if (head.size() < 24 || head.mid(12, 4) != "IHDR") return {};
  return QSize(int(qFromBigEndian<quint32>(head.constData() + 16)), int(qFromBigEndian<quint32>(head.constData() + 20)));
}

QString Value(const std::map<QString, QString>& tags, const char* tag) {
  const auto it = tags.find(QString::fromLatin1(tag));
  return it == tags.end() ? QString() : it->second;
}

// ---- The cases.

// One cell: the extension the path writes for the case; none: the path cannot make the case,
// and why.
struct Cell {
  const char* writes = nullptr;
  const char* notApplicable = nullptr;
};
Cell Writes(const char* extension) { return {extension, nullptr}; }
Cell Cannot(const char* why) { return {nullptr, why}; }

struct Case {
  std::string name;
  const char* source;  // the source file's name
  std::function<void(const fs::path&)> make;
  std::array<Cell, kWays> cells;
  // Checks the file written from source by way; before: the time the write began.
  std::function<void(const fs::path& written, const fs::path& source, Way way, const QDateTime& before)> check;
};

const char* const kSameFormat = "a change of format in place writes another format only";
const char* const kNoEdit = "the path writes no edit, and the case needs the viewer's or the batch's turn";
const char* const kOtherFormat = "the path writes the file's own format";
const char* const kNoFile = "a copied picture has no such file behind it";

}  // namespace WriteTable

class WritePathsTableTest : public UserWritesFixture {
 protected:
  WritePathsTableTest() {
    WindowOrder::Install();
    MenuDispatch::Install();
    QGuiApplication::clipboard()->clear();
  }
  ~WritePathsTableTest() override {
    if (clipboardWindow_) clipboardWindow_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QGuiApplication::clipboard()->clear();
  }

  static const char* TypeOf(const std::string& extension) {
    return extension == "jpg" ? "JPEG" : extension == "png" ? "PNGf" : "TIFF";
  }

  // Opens the file as a folder window's Open does, turns it right and waits for the turn to land.
  std::shared_ptr<PictureViewerStatus> OpenTurned(const fs::path& file) {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::Open(std::make_shared<OrvelFile>(file));
    if (!viewer) return nullptr;
    const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    if (!TestSupport::PumpUntil([&] { return !img->IsPictureComing(); })) return nullptr;
    tab->GetEditor()->PostTask(PictureEditService::Get()->Turn(true));
    if (!TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 1; })) return nullptr;
    return tab;
  }

  // Writes source by way as extension; the file written (where it should be, written or not).
  fs::path Write(WriteTable::Way way, const fs::path& source, const std::string& extension) {
    using namespace WriteTable;
    const fs::path folder = source.parent_path();
    switch (way) {
      case kConversion: return ConvertInPlace(source, TypeOf(extension), extension.c_str());
      case kExport: {
        const fs::path out = folder / "out";
        fs::create_directory(out);
        ImgFormatExchanger exchanger;
        exchanger.AddFile(source);
        exchanger.SetFormat(QString::fromLatin1(TypeOf(extension)));
        exchanger.SetLocation(out);
        if (const std::shared_ptr<Task> job = exchanger.DoExchange(std::make_shared<TaskMng>(1, 5))) {
          EXPECT_TRUE(TestSupport::PumpUntil([&] { return job->IsFinished(); }));
        }
        return out / (source.stem().native() + "." + extension);
      }
      case kCtrlS: {
        const std::shared_ptr<PictureViewerStatus> tab = OpenTurned(source);
        EXPECT_TRUE(tab);
        if (tab) {
          EXPECT_TRUE(PictureViewerMng::SavePicture(tab, false, ImgFileSaver::Timing::RunToEnd));
        }
        PictureViewerMng::CloseAllViewers(false);
        return source;
      }
      case kSaveAs: {
        const fs::path written = folder / ("saved-as." + extension);
        const std::shared_ptr<PictureViewerStatus> tab = OpenTurned(source);
        EXPECT_TRUE(tab);
        dialogs_->typedSaveAnswers.push_back({written, QString()});
        if (tab) PictureViewerMng::SavePictureAs(tab);
        PictureViewerMng::CloseAllViewers(false);
        return written;
      }
      case kBatch:
        TurnInBatch(source, true);
        return source;
      case kClipboard: {
        // Copied by the folder window's item menu, saved by the clipboard window's Save As.
        const auto viewer = ViewerOn(folder);
        viewer->Folder()->SelectNone();
        Select(viewer, {source.filename().c_str()});
        EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_CopyFirstImgToClipboard(viewer));
        if (!clipboardWindow_) {
          clipboardWindow_ = WinClipboard::Instance();
          clipboardWindow_->show();
          EXPECT_TRUE(TestSupport::PumpUntil([this] { return clipboardWindow_->Timer1()->isActive(); }));
        }
        clipboardWindow_->UpdateContents();
        // Over the source where it is of the format written; else a new file beside it.
        const fs::path written =
            source.extension() == "." + extension ? source : folder / ("clipboard." + extension);
        if (fs::exists(written)) dialogs_->alertAnswers.push_back(AlertButton::Action);  // replaced
        dialogs_->typedSaveAnswers.push_back({written, QString()});
        const MenuHandlerTable::Handler save = clipboardWindow_->MenuHandlers().Find(QStringLiteral("FileSaveSeve"));
        EXPECT_TRUE(save && save());
        return written;
      }
      case kWays: break;
    }
    return {};
  }

  QPointer<WinClipboard> clipboardWindow_;
};

// Every case through every path that can make it, each written file read back by another reader.
TEST_F(WritePathsTableTest, EveryPathWritesWhatTheOneDecisionSays) {
  using namespace WriteTable;
  const std::vector<float> d65 = {0.3127f, 0.329f};
  const std::vector<float> primaries = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
  std::vector<Case> cases = {
      // A TIFF of two pages keeps both where it stays a TIFF (the edited one first, the other as
      // it was, with its own EXIF and GPS directories); a format of one page is asked about first
      // (answered Save here: the page shown).
      {"two-page TIFF", "pages.tif",
       [](const fs::path& f) {
         MakeTiff(f, 2, false, {}, {}, true);
         const TiffRead made = ReadTiff(f);
         ASSERT_EQ(made.taken, (std::vector<QByteArray>{{}, kPageTaken})) << "the fixture itself";
       },
       {Writes("jpg"), Writes("tif"), Writes("tif"), Writes("tif"), Writes("tif"), Cannot(kNoFile)},
       [this](const fs::path& written, const fs::path&, Way way, const QDateTime&) {
         if (way == kConversion) {
           ASSERT_EQ(dialogs_->alerts.size(), 1u);
           EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_Save_OnePage());
           EXPECT_EQ(ProbeJpeg(written).components, 3);
           return;
         }
         const TiffRead read = ReadTiff(written);
         ASSERT_EQ(read.pages, 2);
         ASSERT_EQ(read.firstPixels.size(), 2u);
         EXPECT_EQ(read.firstPixels[0], qRgb(40, 200, 90));
         EXPECT_EQ(read.firstPixels[1], qRgb(140, 140, 90)) << "the page the edit did not touch, as it was";
         EXPECT_EQ(read.taken[1], QByteArray(kPageTaken)) << "the second page's own EXIF";
         EXPECT_FLOAT_EQ(read.exposure[1], float(kPageExposure));
         EXPECT_EQ(read.latitudeRef[1], QByteArray(kPageLatitudeRef)) << "the second page's own GPS";
         EXPECT_EQ(read.taken[0], QByteArray()) << "the first page states no other page's";
       }},
      // A JPEG's comment survives every JPEG -> JPEG write.
      {"JPEG comment", "comment.jpg",
       [](const fs::path& f) { MakeJpegWith(f, QSize(24, 16), 300, 300, "scanned by the test"); },
       {Cannot(kSameFormat), Writes("jpg"), Writes("jpg"), Writes("jpg"), Writes("jpg"), Cannot(kNoFile)},
       [](const fs::path& written, const fs::path&, Way, const QDateTime&) {
         const JpegProbe read = ProbeJpeg(written);
         ASSERT_TRUE(read.whole);
         EXPECT_EQ(read.comment, QByteArray("scanned by the test"));
       }},
      // A square picture turned a quarter states its resolution the other way round, whichever
      // path wrote the turn.
      {"square turned", "square.jpg", [](const fs::path& f) { MakeJpegWith(f, QSize(16, 16), 300, 150, {}); },
       {Cannot(kNoEdit), Cannot(kNoEdit), Writes("jpg"), Writes("jpg"), Writes("jpg"), Cannot(kNoFile)},
       [](const fs::path& written, const fs::path&, Way, const QDateTime&) {
         const JpegProbe read = ProbeJpeg(written);
         ASSERT_TRUE(read.density);
         EXPECT_EQ(*read.density, (Jfif{1, 150, 300}));
       }},
      // A PNG's eXIf written again describes the PNG written: no TIFF storage field, the pixel
      // size of the picture written rather than the camera's.
      {"PNG eXIf rewritten", "exif.png",
       [](const fs::path& f) {
         static QByteArray exif;
         // IFD0: SubfileType, the photo directory's pointer; the photo directory: the camera's
         // width and height.
         using namespace PictureFixtures;
         exif = QByteArray("II*\0", 4) + Le32Bytes(8) + Le16Bytes(2) + ExifEntryLe(0x00FE, 4, 1, 0) +
                ExifEntryLe(0x8769, 4, 1, 38) + Le32Bytes(0) + Le16Bytes(2) + ExifEntryLe(0xA002, 4, 1, 4000) +
                ExifEntryLe(0xA003, 4, 1, 3000) + Le32Bytes(0);
         MakeLibPng(f, false, [](png_structp png, png_infop info) {
           png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
         });
       },
       {Cannot(kSameFormat), Writes("png"), Writes("png"), Writes("png"), Writes("png"), Cannot(kNoFile)},
       [](const fs::path& written, const fs::path&, Way way, const QDateTime&) {
         const auto tags = ExifToolTags(written, {"-SubfileType", "-ExifImageWidth", "-ExifImageHeight"});
         EXPECT_EQ(Value(tags, "IFD0:SubfileType"), QString()) << "a TIFF storage field in a PNG";
         const bool turned = way == kCtrlS || way == kSaveAs || way == kBatch;
         EXPECT_EQ(Value(tags, "ExifIFD:ExifImageWidth"), turned ? "12" : "20");
         EXPECT_EQ(Value(tags, "ExifIFD:ExifImageHeight"), turned ? "20" : "12");
       }},
      // A TIFF whose samples lie in planes keeps them so.
      {"planar TIFF", "planar.tif", [](const fs::path& f) { MakeTiff(f, 1, true); },
       {Cannot(kSameFormat), Writes("tif"), Writes("tif"), Writes("tif"), Writes("tif"), Writes("tif")},
       [](const fs::path& written, const fs::path&, Way, const QDateTime&) {
         const TiffRead read = ReadTiff(written);
         ASSERT_EQ(read.pages, 1);
         EXPECT_EQ(read.planar, PLANARCONFIG_SEPARATE);
         ASSERT_EQ(read.firstPixels.size(), 1u);
         EXPECT_EQ(read.firstPixels[0], qRgb(40, 200, 90));
       }},
      // A white point that is no chromaticity goes nowhere: no cHRM in a PNG, no WhitePoint in a
      // TIFF.
      {"bad white point", "white.tif", [&](const fs::path& f) { MakeTiff(f, 1, false, {0.9f, 0.9f}, primaries); },
       {Writes("png"), Writes("png"), Writes("tif"), Writes("png"), Writes("tif"), Cannot(kNoFile)},
       [](const fs::path& written, const fs::path&, Way, const QDateTime&) {
         if (written.extension() == ".png") {
           const std::vector<QByteArray> types = PngChunkTypes(written);
           ASSERT_FALSE(types.empty());
           EXPECT_EQ(std::count(types.begin(), types.end(), "cHRM"), 0);
         } else {
           EXPECT_FALSE(ReadTiff(written).whitePoint);
         }
       }},
      // A PNG's time of last change is this write's (or none), never the old one.
      {"PNG tIME", "time.png",
       [](const fs::path& f) {
         MakeLibPng(f, false, [](png_structp png, png_infop info) {
           png_time old{2001, 2, 3, 4, 5, 6};
           png_set_tIME(png, info, &old);
         });
       },
       {Cannot(kSameFormat), Writes("png"), Writes("png"), Writes("png"), Writes("png"), Writes("png")},
       [](const fs::path& written, const fs::path&, Way, const QDateTime& before) {
         ASSERT_FALSE(PngChunkTypes(written).empty());
         if (const std::optional<QDateTime> when = PngTime(written)) {
           EXPECT_GE(*when, before.addSecs(-1));
         }
       }},
      // Grey pixels go in one grey component of a JPEG, whichever path writes them.
      {"grey to JPEG", "grey.png", [](const fs::path& f) { MakeLibPng(f, true, nullptr); },
       {Writes("jpg"), Writes("jpg"), Cannot(kOtherFormat), Writes("jpg"), Cannot(kOtherFormat), Writes("jpg")},
       [](const fs::path& written, const fs::path&, Way, const QDateTime&) {
         const JpegProbe read = ProbeJpeg(written);
         ASSERT_TRUE(read.whole);
         EXPECT_EQ(read.components, 1);
       }},
      // A copied picture saved over the file it came from takes none of that file's metadata
      // (here EXIF in a raw-profile text); the other paths keep it.
      {"PNG raw-profile EXIF", "raw.png",
       [](const fs::path& f) {
         MakeLibPng(f, false, nullptr);
         PictureFixtures::SetExifTag(f, "Exif.Image.Artist", "the camera's owner");
       },
       {Cannot(kSameFormat), Writes("png"), Writes("png"), Writes("png"), Writes("png"), Writes("png")},
       [](const fs::path& written, const fs::path&, Way way, const QDateTime&) {
         EXPECT_EQ(Value(ExifToolTags(written, {"-Artist"}), "IFD0:Artist"), way == kClipboard ? "" : "the camera's owner");
       }},
  };
  // A PNG whose eXIf directory is damaged, read as far as it goes, states orientation 6 (and
  // Make): every path writes the picture as shown (20 x 12 turned, 12 x 20), then turned right
  // where it turns, upright, with no orientation but 1, and the first directory's Make, which a
  // picture copied to the clipboard does not carry.
  for (const PictureFixtures::DamagedExif& form : PictureFixtures::DamagedExifForms()) {
    if (form.orientation != 6) continue;
    cases.push_back(
        {std::string("damaged eXIf, ") + form.name, "damaged.png",
         [exif = form.tiff](const fs::path& f) {
           MakeLibPng(f, false, [&exif](png_structp png, png_infop info) {
             png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(const_cast<char*>(exif.data())));
           });
         },
         {Writes("jpg"), Writes("png"), Writes("png"), Writes("png"), Writes("png"), Writes("png")},
         [make = form.make](const fs::path& written, const fs::path&, Way way, const QDateTime&) {
           const bool turned = way == kCtrlS || way == kSaveAs || way == kBatch;
           const QSize size = written.extension() == ".jpg" ? ProbeJpeg(written).size : PngSize(written);
           EXPECT_EQ(size, turned ? QSize(20, 12) : QSize(12, 20)) << "the picture as shown";
           const auto tags = ExifToolTags(written, {"-Orientation", "-Make"});
           const QString orientation = Value(tags, "IFD0:Orientation");
           EXPECT_TRUE(orientation.isEmpty() || orientation == "1") << orientation.toStdString();
           if (make) {
             EXPECT_EQ(Value(tags, "IFD0:Make"), way == kClipboard ? "" : "Maker");
           }
         }});
  }
  int round = 0;
  for (const Case& c : cases)
    for (int w = 0; w < kWays; ++w) {
      const Way way = Way(w);
      const Cell& cell = c.cells[size_t(w)];
      SCOPED_TRACE(std::string(c.name) + " by " + kWayNames[w]);
      if (!cell.writes) {
        ASSERT_TRUE(cell.notApplicable) << "a cell without a reason";
        continue;
      }
      const fs::path folder = MakeFolder(("case" + std::to_string(++round)).c_str());
      const fs::path source = folder / c.source;
      c.make(source);
      ASSERT_TRUE(fs::exists(source)) << "the fixture itself";
      dialogs_->alerts.clear();
      // The batch's one question, whether to overwrite, and Save to any question of pages.
      dialogs_->alertAnswers.clear();
      if (std::string(c.name) == "two-page TIFF" && (way == kConversion)) dialogs_->alertAnswers = {AlertButton::Action};
      const QDateTime before = QDateTime::currentDateTimeUtc();
      const fs::path written = Write(way, source, cell.writes);
      ASSERT_TRUE(fs::exists(written)) << written;
      c.check(written, source, way, before);
    }
}

// A picture of several pages written in a format of one is asked about first on each path that
// can do so; declined, nothing is written and the source stays whole.
TEST_F(WritePathsTableTest, AFormatOfOnePageAsksFirstAndADeclineWritesNothing) {
  using namespace WriteTable;
  for (const Way way : {kConversion, kExport, kSaveAs}) {
    SCOPED_TRACE(kWayNames[way]);
    const fs::path folder = MakeFolder((std::string("declined") + std::to_string(int(way))).c_str());
    const fs::path source = folder / "pages.tif";
    MakeTiff(source, 2, false);
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {AlertButton::Cancel};
    fs::path written = folder / "pages.png";
    if (way == kConversion) {
      const auto viewer = ViewerOn(folder);
      Select(viewer, {"pages.tif"});
      EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("PNGf")));
      EXPECT_TRUE(posted_.empty());
    } else {
      written = Write(way, source, "png");
    }
    ASSERT_FALSE(dialogs_->alerts.empty());
    EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_Save_OnePage());
    EXPECT_EQ(dialogs_->alerts[0].explanation, "pages.tif");
    EXPECT_FALSE(fs::exists(written));
    EXPECT_EQ(ReadTiff(source).pages, 2);
    // Save As asks for another name after a decline: the script has none, so it ends there.
  }
}

}  // namespace ExportTest
