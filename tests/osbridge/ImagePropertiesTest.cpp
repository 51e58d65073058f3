/*
 * Makes small pictures and plain files in a temporary folder and checks what OSLib reports about
 * them through two routes. GetImageSourceCopyProperties describes the picture itself: size, colour
 * model, resolution, and nested groups for the camera's tags. GetFileMetaDataProps and MDItem
 * describe the file by attribute names, or by their Japanese titles when asked. A test first
 * writes the picture, then edits EXIF tags or file times in place, and only then reads, because
 * those edits need a finished file. The state that reaches beyond the temporary folder is the
 * process's TZ setting, which the last test changes and has to reread afterwards.
 */
#include "OsbridgeTestSupport.h"
#include "PictureFixtures.h"

#include "osbridge/FileFacts.h"
#include "osbridge/MDItem.h"
#include "osbridge/OSLib.h"
#include "support/MadePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTimeZone>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;
using namespace PictureFixtures;

namespace {

// Gives a nested group such as {TIFF} as a dictionary. The result may be null, so callers assert
// it before they dereference it.
std::shared_ptr<Dictionary> GroupOf(const Dictionary& properties, const char* name) {
  return properties.Value(name).ToDictionary();
}

TEST(ImageProperties, APictureStoredTopDownHasItsHeight) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = temp.Path() / "top-down.bmp";
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // A BMP whose rows run from the top states its height as a negative number. A reader that passed
  // the field on as it stands would report -12 here instead of 12.
  out.write(MadePictures::Bmp24(MadePictures::Rgb8Pattern(16, 12), MadePictures::BmpHeader::V5, true));
  out.close();
  const auto properties = OSLib::GetImageSourceCopyProperties(file, true);
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->Value("PixelWidth").ToInt64(), 16);
  EXPECT_EQ(properties->Value("PixelHeight").ToInt64(), 12);
  // The attribute route must agree with the properties route on the same file, so the height is
  // checked through both.
  EXPECT_EQ(OSLib::MDItem(file).CopyAttribute(QStringLiteral("kMDItemPixelHeight")).ToInt64(), 12);
}

TEST(ImageProperties, CameraValuesKeepTheirTypes) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = temp.Path() / "camera.jpg";
  Write(file, Quadrants(40, 30), "jpeg");
  // Tags are added to the encoded file one by one, so the picture has to be on disk before the
  // first call.
  SetExifTag(file, "Exif.Image.Make", "Orvel Camera Works");
  SetExifTag(file, "Exif.Photo.FNumber", "28/10");
  SetExifTag(file, "Exif.Photo.ExposureTime", "1/250");
  SetExifTag(file, "Exif.Photo.FocalLength", "50/1");
  SetExifTag(file, "Exif.Photo.ISOSpeedRatings", "400");
  // Orientation 6 means a quarter turn: shown upright, this 40 by 30 picture would be 30 by 40.
  // That makes stored and upright sizes tell apart in the checks below.
  SetExifTag(file, "Exif.Image.Orientation", "6");

  const auto properties = OSLib::GetImageSourceCopyProperties(file, true);
  ASSERT_TRUE(properties);
  const char* leading[] = {"PixelWidth", "PixelHeight", "Depth", "ColorModel", "HasAlpha", "DPIWidth", "DPIHeight",
                           "Orientation"};
  // The order of the keys is part of the contract, not just their presence: these eight come
  // first, in this sequence. The loop's bound must follow the array's length.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(properties->Key(i).ToString(), leading[i]);
  EXPECT_EQ(properties->Value("PixelWidth").Kind(), VarKind::Int64);
  EXPECT_EQ(properties->Value("PixelWidth").ToInt64(), 40);  // stored size, not the upright one
  EXPECT_EQ(properties->Value("PixelHeight").ToInt64(), 30);
  EXPECT_EQ(properties->Value("Depth").ToInt64(), 8);
  EXPECT_EQ(properties->Value("ColorModel").ToString(), "RGB");
  EXPECT_FALSE(properties->Value("HasAlpha").ToBoolean());
  EXPECT_EQ(properties->Value("Orientation").ToInt64(), 6);

  const auto tiff = GroupOf(*properties, "{TIFF}");
  const auto exif = GroupOf(*properties, "{Exif}");
  ASSERT_TRUE(tiff && exif);
  EXPECT_EQ(tiff->Value("Make").ToString(), "Orvel Camera Works");
  EXPECT_EQ(exif->Value("FNumber").Kind(), VarKind::Double);
  // The rational 28/10 is divided out to 2.8, and 1/250 below to 0.004; both arrive as doubles,
  // while a fraction that divides evenly, such as 50/1, arrives as an integer.
  EXPECT_DOUBLE_EQ(exif->Value("FNumber").ToDouble(), 2.8);
  EXPECT_EQ(exif->Value("ExposureTime").Kind(), VarKind::Double);
  EXPECT_DOUBLE_EQ(exif->Value("ExposureTime").ToDouble(), 0.004);
  EXPECT_EQ(exif->Value("FocalLength").Kind(), VarKind::Int64);  // a whole fraction
  EXPECT_EQ(exif->Value("FocalLength").ToInt64(), 50);
  EXPECT_EQ(exif->Value("ISOSpeedRatings").ToInt64(), 400);
  // No GPS or IPTC tag was written, and a group without tags is left out altogether rather than
  // given as an empty dictionary.
  EXPECT_FALSE(properties->HasKey("{GPS}"));
  EXPECT_FALSE(properties->HasKey("{IPTC}"));

  // With false as the second argument the groups keep their keys, but each value is a placeholder
  // text instead of a nested dictionary.
  const auto flat = OSLib::GetImageSourceCopyProperties(file, false);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->Value("{TIFF}").ToString(), "(Dictionary)");
  EXPECT_EQ(flat->Value("{Exif}").ToString(), "(Dictionary)");
}

TEST(ImageProperties, PngHasNoGroupsAndReportsAlphaAndGrey) {
  TestSupport::ScopedTempDir temp;
  const fs::path colour = temp.Path() / "alpha.png";
  Write(colour, Quadrants(12, 7).convertToFormat(QImage::Format_ARGB32), "png");
  const auto properties = OSLib::GetImageSourceCopyProperties(colour, true);
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->Value("PixelWidth").ToInt64(), 12);
  EXPECT_TRUE(properties->Value("HasAlpha").ToBoolean());
  // Orientation is no group, but it belongs in this list: a file without EXIF has no such key,
  // rather than one with a default of 1.
  for (const char* group : {"{TIFF}", "{Exif}", "{GPS}", "{IPTC}", "Orientation"})
    EXPECT_FALSE(properties->HasKey(group)) << group;

  const fs::path grey = temp.Path() / "grey.png";
  Write(grey, Quadrants(4, 4).convertToFormat(QImage::Format_Grayscale8), "png");
  EXPECT_EQ(OSLib::GetImageSourceCopyProperties(grey, true)->Value("ColorModel").ToString(), "Gray");
}

// The resolution the information window shows is the one a write carries: the format's own field
// with a unit, else the EXIF's, else none (not 72 dots per inch, nor a ratio without a unit).
TEST(ImageProperties, TheResolutionIsTheFormatsOwnElseTheExifs) {
  TestSupport::ScopedTempDir temp;
  const auto encoded = [](int dotsPerMetre, const char* format) {
    QImage image = Quadrants(8, 6);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  // A JPEG's JFIF header stating 1:1 or 1:2 without a unit; a PNG without its pHYs.
  const auto unitless = [](QByteArray jpeg, char y = 1) { return jpeg.replace(13, 5, QByteArray("\0\0\1\0", 4) + y); };
  // A PNG chunk is a 4-byte length, a 4-byte type, its data and a 4-byte checksum. The search
  // finds the type, so the chunk starts 4 bytes earlier, and with 9 bytes of data pHYs takes 4 + 4
  // + 9 + 4 = 21 bytes.
  const auto withoutPhys = [](QByteArray png) { return png.remove(png.indexOf("pHYs") - 4, 21); };
  const auto exif300 = [](const fs::path& file) {
    SetExifTag(file, "Exif.Image.XResolution", "300/1");
    SetExifTag(file, "Exif.Image.YResolution", "300/1");
    // Unit 2 stands for inches, which makes the 300/1 above 300 dots per inch.
    SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
  };
  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
    bool exif;
    std::optional<double> dpi;  // none: no resolution shown
  };
  // The 72 dpi row carries both sources with different values, so it shows which one wins. The row
  // of 11800 dots per metre gives 11800 * 0.0254 = 299.72, which shows that the value is not
  // rounded to a whole number.
  const Case cases[] = {
      {"PNG, pHYs of 300 dpi", "a.png", encoded(11811, "png"), false, 300},
      {"PNG, pHYs of 118 per cm", "b.png", encoded(11800, "png"), false, 299.72},
      {"PNG, pHYs of 72 dpi, EXIF of 300", "c.png", encoded(2835, "png"), true, 72},
      {"PNG without pHYs, EXIF of 300", "d.png", withoutPhys(encoded(11811, "png")), true, 300},
      {"PNG without pHYs or EXIF", "e.png", withoutPhys(encoded(11811, "png")), false, std::nullopt},
      {"JPEG, JFIF of 300 dpi", "f.jpg", encoded(11811, "jpeg"), false, 300},
      {"JPEG, JFIF of 1:1, EXIF of 300", "g.jpg", unitless(encoded(11811, "jpeg")), true, 300},
      {"JPEG, JFIF of 1:2 alone", "h.jpg", unitless(encoded(11811, "jpeg"), 2), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp.Path() / c.file;
    QFile out(QFile::decodeName(file.c_str()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    // Closed before the tags are set, so that the bytes are on disk when the EXIF edit opens the
    // file by its path.
    out.close();
    if (c.exif) exif300(file);
    const auto properties = OSLib::GetImageSourceCopyProperties(file, true);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->HasKey(QStringLiteral("DPIWidth")), c.dpi.has_value());
    EXPECT_EQ(properties->HasKey(QStringLiteral("DPIHeight")), c.dpi.has_value());
    // Past this point the expected value is dereferenced, so a case without a resolution stops
    // here.
    if (!c.dpi) continue;
    // PNG stores whole dots per metre, so the inch value comes back slightly off: 2835 * 0.0254 =
    // 72.009, just inside the tolerance of 0.01.
    EXPECT_NEAR(properties->Value("DPIWidth").ToDouble(), *c.dpi, 0.01);
    EXPECT_NEAR(properties->Value("DPIHeight").ToDouble(), *c.dpi, 0.01);
  }
}

TEST(ImageProperties, NilMissingAndNonPicturesGiveNil) {
  TestSupport::ScopedTempDir temp;
  // The name claims a JPEG but the content is text, so a null result shows that the content
  // decides.
  const fs::path text = OsbridgeTest::MakeFile(temp.Path() / "a.jpg", "hello");
  EXPECT_FALSE(OSLib::GetImageSourceCopyProperties(fs::path(), true));
  EXPECT_FALSE(OSLib::GetImageSourceCopyProperties(temp.Path() / "missing.jpg", true));
  EXPECT_FALSE(OSLib::GetImageSourceCopyProperties(text, true));
}

// Takes the access time first, as utimensat does. A failed ASSERT in this helper returns from the
// helper only; the calling test records the failure and goes on.
void SetTimes(const fs::path& file, time_t accessed, time_t modified) {
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(FileAttributes, SizeNamesAndDisplayNames) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = OsbridgeTest::MakeFile(temp.Path() / "data.bin", std::string(1234, 'x'));
  const QStringList names = {"kMDItemFSSize", "kMDItemNope"};

  const auto byName = OSLib::GetFileMetaDataProps(file, names, false);
  // Two names are asked for and one comes back: an unknown name is dropped, with no empty entry in
  // its place.
  ASSERT_EQ(byName->Count(), 1);
  EXPECT_EQ(byName->Value("kMDItemFSSize").Kind(), VarKind::Int64);
  EXPECT_EQ(byName->Value("kMDItemFSSize").ToInt64(), 1234);

  const auto byTitle = OSLib::GetFileMetaDataProps(file, names, true);
  ASSERT_EQ(byTitle->Count(), 1);
  // With true as the last argument the key is the attribute's title, and the value stays the same.
  EXPECT_EQ(byTitle->Key(0).ToString(), QStringLiteral("サイズ"));
  EXPECT_EQ(byTitle->ValueAt(0).ToInt64(), 1234);
}

TEST(FileAttributes, EveryAttributeOfAPicture) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = temp.Path() / "shot.png";
  Write(file, Quadrants(12, 7), "png");
  // Not every file system takes user attributes, so the comment is written only where they work,
  // and its key is expected below exactly in that case.
  const bool xattrs = OsbridgeTest::SupportsUserXattrs(temp.Path());
  if (xattrs) {
    // The length 3 is the character's size in UTF-8, without a closing NUL.
    ASSERT_EQ(setxattr(file.c_str(), "user.xdg.comment", "夏", 3, 0), 0);
  }

  const auto all = OSLib::MDItem(file).RbGetAllAttributes(false);
  EXPECT_EQ(all->Value("kMDItemFSName").ToString(), "shot.png");
  EXPECT_EQ(all->Value("kMDItemDisplayName").ToString(), "shot.png");
  EXPECT_EQ(all->Value("kMDItemContentType").ToString(), "image/png");
  EXPECT_TRUE(all->Value("kMDItemContentTypeTree").ToString().startsWith("image/png"));
  EXPECT_FALSE(all->Value("kMDItemKind").ToString().isEmpty());
  EXPECT_EQ(all->Value("kMDItemPixelWidth").ToInt64(), 12);
  EXPECT_EQ(all->Value("kMDItemPixelHeight").ToInt64(), 7);
  EXPECT_EQ(all->Value("kMDItemFSContentChangeDate").Kind(), VarKind::Date);
  EXPECT_EQ(all->Value("kMDItemFSCreationDate").Kind(), VarKind::Date);
  EXPECT_EQ(all->Value("kMDItemLastUsedDate").Kind(), VarKind::Date);
  EXPECT_EQ(all->HasKey("kMDItemFinderComment"), xattrs);
  if (xattrs) {
    EXPECT_EQ(all->Value("kMDItemFinderComment").ToString(), QStringLiteral("夏"));
  }

  const auto titled = OSLib::MDItem(file).RbGetAllAttributes(true);
  // Titles replace names one for one. If two attributes shared a title, one would overwrite the
  // other and the count would fall.
  EXPECT_EQ(titled->Count(), all->Count());
  EXPECT_EQ(titled->Value(QStringLiteral("幅")).ToInt64(), 12);
  EXPECT_TRUE(titled->HasKey("kMDItemFSName"));  // no title: keeps its name

  // A folder's kind is the program's word for it.
  EXPECT_EQ(OSLib::MDItem(temp.Path()).CopyAttribute(QStringLiteral("kMDItemKind")).ToString(), QStringLiteral("フォルダ"));

  // A file that is not a picture has no pixel size.
  const fs::path text = OsbridgeTest::MakeFile(temp.Path() / "notes.txt", "hello");
  EXPECT_FALSE(OSLib::MDItem(text).RbGetAllAttributes(false)->HasKey("kMDItemPixelWidth"));
}

TEST(FileAttributes, MissingItemsGiveEmptyDictionaries) {
  TestSupport::ScopedTempDir temp;
  const fs::path missing = temp.Path() / "gone.jpg";
  {
    // This capture has a block of its own so that it ends before the next one starts.
    // GetFileMetaDataProps must stay silent about a missing file or an empty path.
    OsbridgeTest::LogCapture log;
    EXPECT_EQ(OSLib::GetFileMetaDataProps(missing, {"kMDItemFSSize"}, false)->Count(), 0);
    EXPECT_EQ(OSLib::GetFileMetaDataProps(fs::path(), {"kMDItemFSSize"}, true)->Count(), 0);
    EXPECT_TRUE(log.Lines().isEmpty());
  }
  OsbridgeTest::LogCapture log;
  const OSLib::MDItem item(missing);
  EXPECT_TRUE(item.IsEmpty());
  EXPECT_EQ(item.RbGetAllAttributes(false)->Count(), 0);
  EXPECT_EQ(item.RbGetAllAttributes({"kMDItemFSSize"}, false)->Count(), 0);
  // Unlike RbGetAllAttributes, which gives an empty dictionary, CopyAttributes gives null for a
  // missing item.
  EXPECT_FALSE(item.CopyAttributes({"kMDItemFSSize"}));
  // Creating the item logs one error, and the queries above add no further line. The path appears
  // in its URL form.
  EXPECT_EQ(log.Lines(), QStringList("[err] sender=MDItem,msg=MDItemCreate fail -- path = " +
                                     FileFacts::URLPath(missing)));
}

// Restores the process's time zone when done.
class ScopedTimeZone {
 public:
  // The member is initialised before the body runs, so tzset already reads the new TZ.
  explicit ScopedTimeZone(const QByteArray& zone) : env_("TZ", zone) { tzset(); }
  ~ScopedTimeZone() = default;

 private:
  OsbridgeTest::ScopedEnv env_;
};

TEST(FileAttributes, DatesUseTheOffsetInForceOnTheirOwnDay) {
  TestSupport::ScopedTempDir temp;
  const fs::path summer = OsbridgeTest::MakeFile(temp.Path() / "summer.jpg", "x");
  const fs::path winter = OsbridgeTest::MakeFile(temp.Path() / "winter.jpg", "x");
  // Both times get the same value, so one set of expectations serves both attribute names in the
  // loop below.
  SetTimes(summer, 1626350400, 1626350400);  // 2021-07-15 12:00 UTC
  SetTimes(winter, 1610712000, 1610712000);  // 2021-01-15 12:00 UTC
  {
    ScopedTimeZone berlin("Europe/Berlin");
    const QStringList names = {"kMDItemFSContentChangeDate", "kMDItemLastUsedDate"};
    const auto july = OSLib::GetFileMetaDataProps(summer, names, false);
    const auto january = OSLib::GetFileMetaDataProps(winter, names, false);
    // Noon UTC is 14:00 in Berlin in July, at two hours ahead, and 13:00 in January, at one hour.
    // Code that applied today's offset to every date would fail on one of the two files in
    // whatever season the test runs.
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_EQ(july->Value(name).ToDate().offsetFromUtc(), 2 * 3600);
      EXPECT_EQ(july->Value(name).ToDate().time().hour(), 14);
      EXPECT_EQ(january->Value(name).ToDate().offsetFromUtc(), 3600);
      // The zone changes only how the date is shown; the instant it stands for must stay the one
      // set on the file.
      EXPECT_EQ(january->Value(name).ToDate().toSecsSinceEpoch(), 1610712000);
    }
  }
  // Runs after the block, when the scoped variable is gone, because the destructor does not call
  // tzset itself. Without it the C library could keep Berlin's rules for tests that follow in this
  // process.
  tzset();
}

}  // namespace
