#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

namespace fs = std::filesystem;
using FilesTest::WritePicture;
using FilesTest::WriteText;

// Icons are solid squares: folders blue, text files green, and a colour of its own for each
// item named in the table.
const QColor kFolderIcon(0, 0, 255);
const QColor kTextIcon(0, 255, 0);

bool Same(QRgb pixel, QColor colour) {
  return std::abs(qRed(pixel) - colour.red()) < 8 && std::abs(qGreen(pixel) - colour.green()) < 8 &&
         std::abs(qBlue(pixel) - colour.blue()) < 8 && qAlpha(pixel) == 255;
}

int CountOf(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += Same(image.pixel(x, y), colour);
  return count;
}

class FolderPreviewTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    OrvelFile::SetIconSource([this](const fs::path& item, const QSize& size) {
      QColor colour = fs::is_directory(item) ? kFolderIcon : kTextIcon;
      if (auto it = iconColours_.find(item.filename().string()); it != iconColours_.end()) colour = it->second;
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(colour);
      return icon;
    });
  }
  void TearDown() override {
    OrvelFile::SetIconSource(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }

  fs::path Folder(const std::string& name = "album") {
    fs::create_directories(Work(name));
    return Work(name);
  }
  // A point at radius r from the centre along a line turned degrees clockwise from "right".
  static QRgb Along(const QImage& image, double degrees, double r) {
    const double a = degrees * std::numbers::pi / 180.0;
    return image.pixel(int(image.width() / 2.0 + r * std::cos(a)), int(image.height() / 2.0 + r * std::sin(a)));
  }

  std::map<std::string, QColor> iconColours_;
};

TEST_F(FolderPreviewTest, EmptyFolderShowsOnlyItsIconInTheLowerLeftBox) {
  auto folder = MakeFile<OrvelFile>(Folder());
  const QImage preview = folder->PreviewFolder(200, 100);
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(preview.size(), QSize(200, 100));
  const QRect box(20, 50, 80, 80);  // (W x 0.1, H x 0.5), side W x 0.4
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x) {
      const QRgb pixel = preview.pixel(x, y);
      if (box.contains(x, y)) ASSERT_TRUE(Same(pixel, kFolderIcon)) << x << "," << y;
      else ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
    }
}

TEST_F(FolderPreviewTest, FirstPicturesByNameBytesStackWithTheFirstStraightOnTop) {
  const fs::path dir = Folder();
  // By bytes "B" comes before "a"; without regard to case it would not.
  const std::vector<std::pair<std::string, QColor>> photos = {
      {"a3.png", QColor(200, 0, 0)},   {"B1.png", QColor(250, 200, 0)}, {"b4.png", QColor(120, 0, 120)},
      {"a2.png", QColor(0, 160, 160)}, {"c5.png", QColor(90, 60, 30)},  {"c6.png", QColor(250, 120, 200)}};
  for (const auto& [name, colour] : photos) WritePicture(dir / name, 300, 300, colour, "PNG");
  WriteText(dir / "0.txt", "text");
  WriteText(dir / "1.txt", "text");

  auto folder = MakeFile<OrvelFile>(dir);
  const QImage preview = folder->PreviewFolder(256, 256);
  ASSERT_FALSE(preview.isNull());
  EXPECT_TRUE(Same(Along(preview, 0, 0), QColor(250, 200, 0)));
  EXPECT_TRUE(Same(Along(preview, -45, 110), QColor(250, 200, 0)));  // the top corner, not turned
  EXPECT_EQ(CountOf(preview, kTextIcon), 0);
  for (const char* left : {"c5.png", "c6.png"}) {
    const auto it = std::find_if(photos.begin(), photos.end(), [&](const auto& p) { return p.first == left; });
    EXPECT_EQ(CountOf(preview, it->second), 0) << left;
  }
  // The turned layers below show at the corners the top one leaves free.
  EXPECT_GT(CountOf(preview, QColor(0, 160, 160)), 0);
  EXPECT_GT(CountOf(preview, QColor(200, 0, 0)), 0);
  // The frame is white around the top thumbnail (179 px box, border 5).
  EXPECT_TRUE(Same(preview.pixel(128 - 91, 100), Qt::white));
}

TEST_F(FolderPreviewTest, OnePhotoLiesFramedOverTheIconsOfSubfolders) {
  const fs::path dir = Folder();
  WritePicture(dir / "z.jpg", 400, 400, QColor(250, 200, 0), "JPEG");
  const std::vector<std::pair<std::string, QColor>> subfolders = {
      {"s1", QColor(200, 0, 0)}, {"s2", QColor(0, 160, 160)}, {"s3", QColor(120, 0, 120)}};
  for (const auto& [name, colour] : subfolders) {
    fs::create_directory(dir / name);
    iconColours_[name] = colour;
  }
  auto folder = MakeFile<OrvelFile>(dir);
  const QImage preview = folder->PreviewFolder(256, 256);
  ASSERT_FALSE(preview.isNull());
  EXPECT_TRUE(FilesTest::Near(Along(preview, 0, 0), QColor(250, 200, 0)));
  EXPECT_TRUE(Same(preview.pixel(128 - 91, 100), Qt::white));
  // Icons of side 179 centred: turned 20, 40 and 60 degrees their corners point along 65, 85
  // and 105 degrees (the corner of a square lies at 45), where the photo does not reach.
  EXPECT_TRUE(Same(Along(preview, 65, 120), QColor(200, 0, 0)));
  EXPECT_TRUE(Same(Along(preview, 85, 120), QColor(0, 160, 160)));
  EXPECT_TRUE(Same(Along(preview, 105, 120), QColor(120, 0, 120)));
}

TEST_F(FolderPreviewTest, InvisibleChildrenNeverShowAndAnUndecodablePhotoLeavesAGap) {
  const fs::path dir = Folder();
  // Wide strips: each layer's angle shows along its own line from the centre.
  WriteText(dir / "p1.jpg", "not a picture");
  WritePicture(dir / "p2.png", 400, 40, QColor(200, 0, 0), "PNG");
  WritePicture(dir / "p3.png", 400, 40, QColor(0, 160, 160), "PNG");
  WritePicture(dir / "p4.png", 400, 40, QColor(120, 0, 120), "PNG");
  WritePicture(dir / ".dot.png", 400, 400, QColor(250, 200, 0), "PNG");
  WritePicture(dir / "hidden.png", 400, 400, QColor(250, 120, 200), "PNG");
  WriteText(dir / ".hidden", "hidden.png\n");

  auto folder = MakeFile<OrvelFile>(dir);
  const QImage preview = folder->PreviewFolder(256, 256);
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(CountOf(preview, QColor(250, 200, 0)), 0);
  EXPECT_EQ(CountOf(preview, QColor(250, 120, 200)), 0);
  EXPECT_EQ(CountOf(preview, kTextIcon), 0);
  EXPECT_FALSE(Same(Along(preview, 0, 75), Qt::white));  // nothing straight: the first is missing
  EXPECT_TRUE(Same(Along(preview, 20, 75), QColor(200, 0, 0)));
  EXPECT_TRUE(Same(Along(preview, 40, 75), QColor(0, 160, 160)));
  EXPECT_TRUE(Same(Along(preview, 60, 75), QColor(120, 0, 120)));
}

TEST_F(FolderPreviewTest, OnlyExistingFoldersGetAPreviewAndOnlyThoseReplaceTheCache) {
  const fs::path dir = Folder();
  WritePicture(dir / "a.png", 300, 300, QColor(200, 0, 0), "PNG");
  auto folder = MakeFile<OrvelFile>(dir);
  const QImage stored = folder->PreviewFolder(128, true);
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored.size(), QSize(128, 128));
  EXPECT_TRUE(folder->IsPreviewLoaded(128, false));

  fs::remove_all(dir);
  EXPECT_TRUE(folder->PreviewFolder(128, true).isNull());
  EXPECT_TRUE(folder->PreviewFolder(128, 128).isNull());
  EXPECT_TRUE(folder->IsPreviewLoaded(128, false));

  WritePicture(Work("plain.png"), 300, 300, QColor(200, 0, 0), "PNG");
  auto plain = MakeFile<OrvelFile>(Work("plain.png"));
  ASSERT_FALSE(plain->Preview(64, false, false).isNull());
  EXPECT_TRUE(plain->PreviewFolder(128, true).isNull());
  EXPECT_TRUE(plain->IsPreviewLoaded(64, false));

  // A link to a folder is a link.
  fs::create_directory(Work("real"));
  fs::create_directory_symlink("real", Work("link"));
  EXPECT_TRUE(MakeFile<OrvelFile>(Work("link"))->PreviewFolder(64, 64).isNull());
}

}  // namespace
