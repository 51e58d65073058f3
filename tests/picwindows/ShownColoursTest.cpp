// Pictures with a colour profile: what the viewer, the thumbnails and the previews show is in
// sRGB, converted from the profile, while the pixels an edit works on and a save writes stay the
// file's own, with its profile.
#include "ViewerDialogScript.h"

#include "picview/MivoImgViewEdit.h"

#include "files/ThumbnailMaker.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QImageReader>

#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace PicwindowsTest {
namespace {

// sRGB with its red and green primaries swapped: stored red shows green.
QColorSpace Swapped() {
  return QColorSpace(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33), QPointF(0.15, 0.06),
                     QColorSpace::TransferFunction::SRgb);
}

// Within a JPEG's rounding of a plain colour.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

std::string Text(QRgb c) {
  return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

QRgb Centre(const QImage& picture) { return picture.pixel(picture.width() / 2, picture.height() / 2); }

// The file's pixels and profile as they are stored, with no conversion.
QImage Stored(const std::filesystem::path& file) {
  QImageReader reader(QFile::decodeName(file.c_str()));
  return reader.read();
}

class ShownColoursTest : public ViewerDialogFixture {};

TEST_F(ShownColoursTest, AProfiledPictureShowsInSrgbAndIsEditedAndWrittenInItsOwnColours) {
  const QRgb stored = qRgb(200, 40, 10);
  const QRgb inP3 = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(stored);
  const struct {
    const char* name;
    const char* format;
    QColorSpace space;
    QRgb shown;
  } cases[] = {
      {"swapped.png", "png", Swapped(), qRgb(40, 200, 10)},
      {"swapped.jpg", "jpeg", Swapped(), qRgb(40, 200, 10)},
      {"p3.png", "png", QColorSpace(QColorSpace::DisplayP3), inP3},
      {"p3.jpg", "jpeg", QColorSpace(QColorSpace::DisplayP3), inP3},
      {"plain.png", "png", QColorSpace(), stored},
  };
  ASSERT_FALSE(Near(inP3, stored));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path item = home_.Path() / c.name;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(stored);
    picture.setColorSpace(c.space);
    ASSERT_TRUE(picture.save(QFile::decodeName(item.c_str()), c.format, 100));
    const QByteArray profile = Stored(item).colorSpace().iccProfile();
    ASSERT_EQ(profile.isEmpty(), !c.space.isValid());

    // On screen: the viewer, the grid's thumbnail (the slideshow's too), the quick preview.
    const auto viewer = PictureViewerInterface::Create(MakeFile<OrvelFile>(item));
    MivoImgViewEdit* view = Window(viewer)->MView();
    const QRgb onScreen = Centre(view->grab().toImage());
    EXPECT_TRUE(Near(onScreen, c.shown)) << Text(onScreen);
    // Zoomed in, drawn from the part in view rather than from a pre-scaled copy.
    view->SetResizeScale(8.0);
    const QRgb zoomed = Centre(view->grab().toImage());
    EXPECT_FALSE(view->HasResizedImage());
    EXPECT_TRUE(Near(zoomed, c.shown)) << Text(zoomed);
    const QRgb thumbnail = Centre(ThumbnailMaker::Make(item, 32, 32));
    EXPECT_TRUE(Near(thumbnail, c.shown)) << Text(thumbnail);
    const QRgb preview = Centre(MakeFile<OrvelFile>(item)->Img(32));
    EXPECT_TRUE(Near(preview, c.shown)) << Text(preview);

    // The pixels an edit works on are the file's own; an edit's result shows converted too.
    const auto tab = viewer->Status()->GetStatus();
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    EXPECT_TRUE(Near(Centre(img->Picture(false)), stored));
    ASSERT_TRUE(img->Stack(nullptr).IsDone());
    QImage edited(img->Picture(false).size(), QImage::Format_ARGB32_Premultiplied);
    edited.fill(stored);
    img->ChangePicture(edited, nullptr);
    viewer->Redraw(true);
    const QRgb afterEdit = Centre(view->grab().toImage());
    EXPECT_TRUE(Near(afterEdit, c.shown)) << Text(afterEdit);
    // The tab's picture is drawn from the view: in the screen's colours too.
    ASSERT_TRUE(tab->Thumb);
    EXPECT_TRUE(Near(Centre(*tab->Thumb), c.shown)) << Text(Centre(*tab->Thumb));

    // Written back: the same stored colours and the same profile, so it shows as before.
    ASSERT_TRUE(PictureViewerMng::SavePicture(tab, false, ImgFileSaver::Timing::RunToEnd));
    const QImage written = Stored(item);
    EXPECT_TRUE(Near(Centre(written), stored)) << Text(Centre(written));
    EXPECT_EQ(written.colorSpace().iccProfile(), profile);
    viewer->Close(false);
  }
}

// A 16-bit RGBA picture of one straight colour, as PNG with gAMA 1.0 (its values linear light)
// and nothing else saying what its colours mean.
void WriteLinearPng(const std::filesystem::path& file, const QRgba64& colour) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, 16, 16, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_gAMA_fixed(png, info, PNG_FP_1);
  png_write_info(png, info);
  std::vector<png_byte> row;
  for (int x = 0; x < 16; ++x)
    for (const quint16 v : {colour.red(), colour.green(), colour.blue(), colour.alpha()}) {
      row.push_back(png_byte(v >> 8));
      row.push_back(png_byte(v));
    }
  for (int y = 0; y < 16; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// The same as a 16-bit RGBA TIFF (unassociated alpha) with a Display P3 profile.
void WriteP3Tiff(const std::filesystem::path& file, const QRgba64& colour) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(16));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(16));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
  std::vector<uint16_t> row;
  for (int x = 0; x < 16; ++x)
    for (const quint16 v : {colour.red(), colour.green(), colour.blue(), colour.alpha()}) row.push_back(v);
  for (uint32_t y = 0; y < 16; ++y) ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  TIFFClose(t);
}

double SrgbEncoded(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// An opaque colour in sRGB (0 to 1 a channel) laid with alpha on white, in 8 bits.
QRgb OnWhite(double red, double green, double blue, double alpha) {
  const auto mix = [alpha](double c) { return int(std::lround(255 * (alpha * c + 1 - alpha))); };
  return qRgb(mix(red), mix(green), mix(blue));
}

bool Within2(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// Partly transparent pictures in linear light (a PNG's gAMA 1.0) and in Display P3 (a TIFF's
// profile), decoded on white as printing, the batch options' preview and the quick preview take
// them: their colours converted to sRGB first and then laid on white, as a colour-managed
// reference does it (within 2 levels); a mix made in the file's own colours is far off.
TEST_F(ShownColoursTest, APartlyTransparentPictureIsLaidOnWhiteInTheColoursItIsShownIn) {
  // A light blue in linear light; a green beyond sRGB in P3, whose conversion clips.
  const QRgba64 linear = QRgba64::fromRgba64(13107, 39321, 58982, 0);  // 0.2, 0.6, 0.9
  const QRgba64 p3 = QRgba64::fromRgba64(3277, 58982, 6554, 0);        // 0.05, 0.9, 0.1
  const QColorTransform fromP3 = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb);
  const QRgba64 p3InSrgb = fromP3.map(QRgba64::fromRgba64(p3.red(), p3.green(), p3.blue(), 65535));
  int round = 0;
  for (const quint16 alpha : {quint16(32768), quint16(16384), quint16(52000)})
    for (const bool png : {true, false}) {
      SCOPED_TRACE(std::string(png ? "gAMA 1.0 PNG" : "P3 TIFF") + ", alpha " + std::to_string(alpha));
      QRgba64 written = png ? linear : p3;
      written.setAlpha(alpha);
      const std::filesystem::path item = home_.Path() / ((png ? "linear" : "p3") + std::to_string(++round) + (png ? ".png" : ".tif"));
      if (png)
        WriteLinearPng(item, written);
      else
        WriteP3Tiff(item, written);
      const double a = alpha / 65535.0;
      const QRgb expected = png ? OnWhite(SrgbEncoded(0.2), SrgbEncoded(0.6), SrgbEncoded(0.9), a)
                                : OnWhite(p3InSrgb.red() / 65535.0, p3InSrgb.green() / 65535.0, p3InSrgb.blue() / 65535.0, a);

      const QImage onWhite = OSLib::OpenAsPictureByCoreGraphics(item);
      ASSERT_FALSE(onWhite.isNull());
      const QRgb decoded = Centre(DisplayColours::ToShown(onWhite).convertToFormat(QImage::Format_RGB32));
      EXPECT_TRUE(Within2(decoded, expected)) << Text(decoded) << " against " << Text(expected);
      const QRgb preview = Centre(MakeFile<OrvelFile>(item)->Img(32));
      EXPECT_TRUE(Within2(preview, expected)) << Text(preview) << " against " << Text(expected);
    }
}

}  // namespace
}  // namespace PicwindowsTest
