// Pictures with a colour profile: what the viewer, the thumbnails and the previews show is in
// sRGB, converted from the profile, while the pixels an edit works on and a save writes stay the
// file's own, with its profile.
#include "ViewerDialogScript.h"

#include "picview/MivoImgViewEdit.h"

#include "files/ThumbnailMaker.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QImageReader>

#include <cstdlib>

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

}  // namespace
}  // namespace PicwindowsTest
