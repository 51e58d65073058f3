/*
 * Exercises ThumbnailMaker on real files: pictures are written to a work folder, thumbnails are
 * requested, and both the returned image and the folders under the cache are inspected. A base
 * fixture supplies the text and entry helpers; two derived fixtures add external thumbnailer
 * programs and JPEGs with embedded thumbnails. Tests tell where a result came from by colour,
 * since the cached or embedded picture is painted differently from the file, or by the decode and
 * run counters. The JPEG path, the thumbnailer time-out and the decode counter are static state of
 * ThumbnailMaker, so tests set the first two back and compare the counter with a baseline.
 */
#include "files/ThumbnailMaker.h"

#include "FilesTestSupport.h"
#include "core/OrvelVersion.h"
#include "osbridge/FileFacts.h"
#include "support/MadePictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using namespace FilesTest;

// The helpers produce the same text that a cache entry holds in its keys, so a test can either
// compare a stored entry with the file or forge one that matches it or misses by a single key.
class ThumbnailMakerTest : public FilesFixture {
 protected:
  // Goes through the path's native bytes and Qt's file name decoding, so the QString names the
  // same file when it is handed back to Qt's file classes.
  static QString Name(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }
  // Whole seconds only: two changes within one second give the same text, which is why the size
  // key matters in the stale entry test.
  static QString MTimeText(const fs::path& p) { return QString::number(static_cast<qint64>(MTime(p).tv_sec)); }

  static QString SizeText(const fs::path& p) { return QString::number(fs::file_size(p)); }

  // A cache entry of the given colour carrying the given keys (no size key when size is empty).
  static void WriteEntry(const fs::path& entry, QColor color, const QString& uri, const QString& mtime,
                         const QString& size = {}) {
    // The bucket folder may not exist yet, because a test can plant an entry before ThumbnailMaker
    // has stored anything. The image is 128 x 96, the size a 4:3 picture has in the 128 bucket. A
    // failing assert leaves this helper but not the calling test.
    fs::create_directories(entry.parent_path());
    QImage image = Solid(128, 96, color);
    image.setText("Thumb::URI", uri);
    image.setText("Thumb::MTime", mtime);
    if (!size.isEmpty()) image.setText("Thumb::Size", size);
    ASSERT_TRUE(image.save(Name(entry), "PNG"));
  }

  // Masks away the file type bits, leaving the nine permission bits, so the result compares
  // directly with an octal literal such as 0600.
  static mode_t Mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
};

TEST_F(ThumbnailMakerTest, UrlIsTheOneAliasStringsUse) {
  // The names cover a plain one, characters that have a meaning in URLs (space, # and %), a
  // two-byte UTF-8 letter, and a lone 0xFF byte that is not valid UTF-8. Cache entries are named
  // from the URL, so a different escaping of the same path would lead to a different entry.
  for (const char* name : {"plain.jpg", "a b#%.jpg", "caf\xC3\xA9.png", "raw\xFF.jpg"}) {
    const fs::path path = Work(name);
    EXPECT_EQ(ThumbnailMaker::FileUrl(path), FileFacts::URLPath(path)) << name;
  }
  const QString url = QStringLiteral("file:///home/u/a.jpg");
  // The entry's name is the hexadecimal MD5 of the URL's UTF-8 bytes plus ".png", and bucket 256
  // lies in the folder "large". The path is built by hand here, so a change in hashing or layout
  // cannot pass by agreeing with itself.
  EXPECT_EQ(ThumbnailMaker::CacheEntry(url, 256),
            cache_.Path() / "thumbnails" / "large" /
                (QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex().toStdString() + ".png"));
}

TEST_F(ThumbnailMakerTest, PictureIsDecodedAtTheBucketSizeAndStoredWithBothKeys) {
  const fs::path path = Work("photo one.jpg");
  WritePicture(path, 1600, 1200, QColor(30, 60, 200), "JPG");
  const QImage thumbnail = ThumbnailMaker::Make(path, 200, 100);
  // The height limits the fit: 1600 * 100 / 1200 is 133.3, cut to 133. The stored entry checked
  // below is larger, 256 x 192, because a request 200 wide is more than the 128 bucket holds and
  // is served from the 256 one.
  EXPECT_EQ(thumbnail.size(), QSize(133, 100));

  const QString url = ThumbnailMaker::FileUrl(path);
  const fs::path entry = ThumbnailMaker::CacheEntry(url, 256);
  ASSERT_TRUE(fs::exists(entry));
  // Owner access only, for the entry as well as for the bucket folder and the "thumbnails" folder
  // above it, both of which the call had to create.
  EXPECT_EQ(Mode(entry), 0600u);
  EXPECT_EQ(Mode(entry.parent_path()), 0700u);
  EXPECT_EQ(Mode(entry.parent_path().parent_path()), 0700u);
  QImageReader reader(Name(entry));
  EXPECT_EQ(reader.format(), "png");
  const QImage stored = reader.read();
  EXPECT_EQ(stored.text("Thumb::URI"), url);
  EXPECT_EQ(stored.text("Thumb::MTime"), MTimeText(path));
  EXPECT_EQ(stored.text("Thumb::Size"), SizeText(path));
  EXPECT_EQ(stored.size(), QSize(256, 192));
  // Nothing left behind by the atomic write.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ThumbnailMakerTest, ValidCacheEntryIsUsedAndAStaleOneRewritten) {
  const fs::path path = Work("photo.png");
  WritePicture(path, 400, 300, Qt::blue, "PNG");
  const QString url = ThumbnailMaker::FileUrl(path);
  const fs::path entry = ThumbnailMaker::CacheEntry(url, 128);

  // Entries of other programs may leave the size out; with it, it must match too.
  for (const QString& size : {QString(), SizeText(path)}) {
    // The entry is magenta while the file is blue, so the pixel below shows that the entry was
    // used. A 128 x 96 entry shrinks to 64 x 48 for this request.
    WriteEntry(entry, Qt::magenta, url, MTimeText(path), size);
    const QImage cached = ThumbnailMaker::Make(path, 64, 64);
    EXPECT_EQ(cached.size(), QSize(64, 48));
    EXPECT_EQ(cached.pixel(10, 10), QColor(Qt::magenta).rgba()) << size.toStdString();
  }

  struct Stale {
    const char* name;
    QString uri;
    QString mtime;
    QString size;
  };
  // Each row spoils one key and leaves the others acceptable: a time one second early, a URL with
  // a letter added, and a size with a zero appended, so that 1234 would become 12340. The last row
  // has the right time, so the size alone must reject it.
  const Stale stale[] = {{"older time", url, QString::number(MTime(path).tv_sec - 1), {}},
                         {"other file", url + "x", MTimeText(path), {}},
                         {"other size in the same second", url, MTimeText(path), SizeText(path) + "0"}};
  for (const Stale& s : stale) {
    SCOPED_TRACE(s.name);
    WriteEntry(entry, Qt::magenta, s.uri, s.mtime, s.size);
    // Blue means the planted entry was refused and the file decoded. The checks after it read the
    // entry back from disk, because returning the right picture while leaving the stale entry in
    // place would repeat the decode on later calls.
    EXPECT_EQ(ThumbnailMaker::Make(path, 128, 128).pixel(10, 10), QColor(Qt::blue).rgba());
    const QImage stored(Name(entry));
    EXPECT_EQ(stored.text("Thumb::URI"), url);
    EXPECT_EQ(stored.text("Thumb::MTime"), MTimeText(path));
    EXPECT_EQ(stored.text("Thumb::Size"), SizeText(path));
    EXPECT_EQ(stored.pixel(10, 10), QColor(Qt::blue).rgba());
  }
}

using ThumbnailMakerDeathTest = ThumbnailMakerTest;

// GoogleTest runs suites whose names end in DeathTest before the others. The "threadsafe" style
// starts the test program again for the child, which repeats the set-up below up to EXPECT_EXIT,
// so plug-ins loaded by the parent process do not count there.
TEST_F(ThumbnailMakerDeathTest, StoringAndReadingACacheEntryLoadsNoImagePlugIn) {
  // A process of its own, where nothing has loaded a plug-in. A 1 x 1 JPEG written as bytes: Qt's
  // writer would ask every plug-in whether it writes the format.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path path = Work("photo.jpg");
  std::ofstream(path, std::ios::binary) << TestSupport::Hex(
                                               "ff d8 ff e0 00 10 4a 46 49 46 00 01 01 00 00 01 00 01 00 00 ff db 00 43 00 "
                                               "10 0b 0c 0e 0c 0a 10 0e 0d 0e 12 11 10 13 18 28 1a 18 16 16 18 31 23 25 1d "
                                               "28 3a 33 3d 3c 39 33 38 37 40 48 5c 4e 40 44 57 45 37 38 50 6d 51 57 5f 62 "
                                               "67 68 67 3e 4d 71 79 70 64 78 5c 65 67 63 ff c0 00 0b 08 00 01 00 01 01 01 "
                                               "11 00 ff c4 00 14 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 ff "
                                               "c4 00 14 10 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff da 00 08 "
                                               "01 01 00 00 3f 00 23 ff d9")
                                               .toStdString();
  const fs::path entry = ThumbnailMaker::CacheEntry(ThumbnailMaker::FileUrl(path), 128);
  // The exit code names the step that failed: 2 for a plug-in already loaded at the start, 3 for a
  // wrong picture or a missing entry, 4 for a second call that decoded again, and 1 for a plug-in
  // loaded along the way. Only 0 passes. std::_Exit ends the child at once, without running
  // destructors or exit handlers.
  EXPECT_EXIT(
      {
        if (!TestSupport::LoadedImagePlugIns().empty()) {
          std::_Exit(2);
        }
        const QImage made = ThumbnailMaker::Make(path, 64, 64);  // decoded and stored
        if (made.size() != QSize(1, 1) || !fs::exists(entry)) {
          std::_Exit(3);
        }
        const uint64_t decodes = ThumbnailMaker::PictureDecodes();
        const QImage cached = ThumbnailMaker::Make(path, 64, 64);  // read from the entry
        if (cached.size() != QSize(1, 1) || ThumbnailMaker::PictureDecodes() != decodes) {
          std::_Exit(4);
        }
        std::_Exit(TestSupport::LoadedImagePlugIns().empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ThumbnailMakerTest, NothingIsStoredForLargeRequestsOrFilesInsideTheCache) {
  const fs::path path = Work("photo.png");
  WritePicture(path, 3000, 100, Qt::blue, "PNG");
  // The fitted height is 2000 * 100 / 3000, or 66.7, cut to 66. Not even the "thumbnails" folder
  // may appear, which shows that the store step was not entered at all.
  EXPECT_EQ(ThumbnailMaker::Make(path, 2000, 2000).size(), QSize(2000, 66));
  EXPECT_FALSE(fs::exists(cache_.Path() / "thumbnails"));

  // A picture that lies in the cache itself still gets a thumbnail, but storing one would make the
  // cache grow from being browsed. The count of 1 below is the picture alone.
  const fs::path inside = cache_.Path() / "thumbnails" / "normal" / "picture.png";
  fs::create_directories(inside.parent_path());
  WritePicture(inside, 300, 300, Qt::blue, "PNG");
  EXPECT_EQ(ThumbnailMaker::Make(inside, 128, 128).size(), QSize(128, 128));
  EXPECT_EQ(std::distance(fs::directory_iterator(inside.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ThumbnailMakerTest, NoThumbnailForMissingFoldersOrUnknownFiles) {
  WriteText(Work("notes.orvelunknown"), "hello");
  // A null image is the answer in all four cases: a name with no file, a folder that does exist, a
  // file of unknown type and an empty path.
  EXPECT_TRUE(ThumbnailMaker::Make(Work("missing.png"), 128, 128).isNull());
  EXPECT_TRUE(ThumbnailMaker::Make(work_.Path(), 128, 128).isNull());
  EXPECT_TRUE(ThumbnailMaker::Make(Work("notes.orvelunknown"), 128, 128).isNull());
  EXPECT_TRUE(ThumbnailMaker::Make(fs::path(), 128, 128).isNull());
}

TEST_F(ThumbnailMakerTest, OnlyAWholeDecodeIsCached) {
  using namespace MadePictures;
  const QImage deep = Rgb16Pattern(37, 9);
  // The colour at (3, 3) serves as the PNG's transparent colour, so the expected thumbnail is the
  // pattern with that colour made transparent. Taking it from the pattern makes sure that at least
  // one pixel matches.
  const QRgba64 key = deep.pixelColor(3, 3).rgba64();
  const QByteArray gif = Gif(40, 30);
  const QByteArray bmp = Bmp24(Rgb8Pattern(13, 7), BmpHeader::Info);
  QByteArray jpeg;
  {
    // Encoded in memory so that the same bytes can be written whole or cut in half. The buffer
    // goes out of scope before the bytes are used.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Rgb8Pattern(400, 300).save(&buffer, "JPG", 90));
  }
  // ShownOnly is the middle case: a cut file still yields a picture to return, but an entry made
  // from it would keep the incomplete picture for as long as the file's keys match.
  enum class Outcome { Cached, ShownOnly, Failed };
  struct Case {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
    QImage expected;  // the thumbnail, where the test knows it exactly
  };
  // The pictures with a known result are smaller than 128 x 128, so they come back unscaled and
  // can be compared pixel by pixel. Cut GIF and JPEG data gives a partial picture, while the cut
  // BMP gives none.
  const Case cases[] = {
      {"deep.png", Rgb16Png(deep, key, false), Outcome::Cached, WithTransparentKey(deep, key)},
      {"whole.gif", gif, Outcome::Cached, GifPattern(40, 30)},
      {"cut.gif", gif.left(gif.size() / 2), Outcome::ShownOnly, {}},
      {"cut.jpg", jpeg.left(jpeg.size() / 2), Outcome::ShownOnly, {}},
      {"whole.bmp", bmp, Outcome::Cached, Rgb8Pattern(13, 7)},
      {"cut.bmp", bmp.chopped(60), Outcome::Failed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Work(c.name);
    {
      // The inner scope closes the file, and so flushes its bytes, before Make opens it by path.
      QFile out(Name(path));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.bytes);
    }
    const QImage made = ThumbnailMaker::Make(path, 128, 128);
    EXPECT_EQ(made.isNull(), c.outcome == Outcome::Failed);
    // Both sides are converted to ARGB32 because QImage compares pixels meaningfully only in a
    // common format, and the decoder may return another one than the expected image has.
    if (!c.expected.isNull())
      EXPECT_EQ(made.convertToFormat(QImage::Format_ARGB32), c.expected.convertToFormat(QImage::Format_ARGB32));
    const fs::path entry = ThumbnailMaker::CacheEntry(ThumbnailMaker::FileUrl(path), 128);
    // Checked in both directions: an entry must exist for a whole decode and must be absent for
    // the partial and failed ones. Where it exists, it must hold the same pixels that the caller
    // was given.
    EXPECT_EQ(fs::exists(entry), c.outcome == Outcome::Cached);
    if (c.outcome == Outcome::Cached)
      EXPECT_EQ(QImage(Name(entry)).convertToFormat(QImage::Format_ARGB32), made.convertToFormat(QImage::Format_ARGB32));
  }
}

// A progressive JPEG is decoded with the coefficients of its whole picture at hand (memory
// mapped for the decode at this size): its thumbnail shows what Qt's own reader shows, whole or
// cut short, and only the whole one is cached.
TEST_F(ThumbnailMakerTest, AProgressiveJpegsThumbnailShowsWhatQtsReaderShows) {
  // Red follows x and green follows y, so a shifted, mirrored or partly missing picture shows as a
  // colour difference. Integer division keeps the values in range: the last column gives 1599 *
  // 255 / 1600 = 254.
  QImage gradient(1600, 1200, QImage::Format_RGB32);
  for (int y = 0; y < gradient.height(); ++y)
    for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, 90));
  const QByteArray whole = MadePictures::ProgressiveJpeg(gradient);
  ASSERT_FALSE(whole.isEmpty());
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    // The two passes use different names, hence different cache entries, so the entry stored for
    // the whole file cannot satisfy the existence check for the cut one.
    const fs::path path = Work(cut ? "cut progressive.jpg" : "progressive.jpg");
    {
      QFile out(Name(path));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(cut ? whole.left(whole.size() * 2 / 5) : whole);
    }
    const QImage made = ThumbnailMaker::Make(path, 128, 128).convertToFormat(QImage::Format_RGB32);
    // The switch is static and would carry over into later tests. Reduced is chosen again before
    // the asserts below, since a failing assert leaves the test at once.
    ThumbnailMaker::SetJpegPath(ThumbnailMaker::JpegPath::Plain);
    // Decode rather than Make, because Make has just stored an entry for the whole file and would
    // answer from it instead of running the other JPEG path.
    const QImage qt = ThumbnailMaker::Decode(path, 128, 128).convertToFormat(QImage::Format_RGB32);
    ThumbnailMaker::SetJpegPath(ThumbnailMaker::JpegPath::Reduced);
    ASSERT_EQ(made.size(), QSize(128, 96));
    ASSERT_EQ(qt.size(), made.size());
    EXPECT_LE(TestSupport::LargestColourDifference(made, qt), 2);  // the same today; rounding room for another Qt
    EXPECT_EQ(fs::exists(ThumbnailMaker::CacheEntry(ThumbnailMaker::FileUrl(path), 128)), !cut);
  }
}

// A palette PNG whose transparency table makes a band half transparent: the thumbnail, scaled
// or not, and the cache entry made from it keep that alpha (the band's colour stays the file's,
// and what lies behind it is not painted over).
TEST_F(ThumbnailMakerTest, APalettesTransparencyIsKeptInTheThumbnailAndItsCacheEntry) {
  // The first size fits into 128 x 128 and is not scaled; the second shrinks by five to 128 x 96.
  // Scaling has to leave the palette format, and that is a separate chance to lose the alpha.
  for (const QSize size : {QSize(64, 48), QSize(640, 480)}) {
    SCOPED_TRACE(size.width());
    QImage palette(size, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(0, 0, 255, 128), qRgba(255, 255, 255, 255)});
    // Indexed8 holds one byte per pixel, so memset fills a row with one colour index: 0, the half
    // transparent blue, above and 1, the opaque white, below. Rows are addressed through scanLine
    // because they may be padded in memory.
    for (int y = 0; y < size.height(); ++y)
      std::memset(palette.scanLine(y), y < size.height() / 2 ? 0 : 1, size_t(size.width()));
    const fs::path path = Work("half" + std::to_string(size.width()) + ".png");
    ASSERT_TRUE(palette.save(Name(path), "PNG"));
    ASSERT_EQ(QImage(Name(path)).format(), QImage::Format_Indexed8) << "the file is stored with a palette";

    const QImage made = ThumbnailMaker::Make(path, 128, 128).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(made.isNull());
    const fs::path entry = ThumbnailMaker::CacheEntry(ThumbnailMaker::FileUrl(path), 128);
    ASSERT_TRUE(fs::exists(entry));
    const QImage stored = QImage(Name(entry)).convertToFormat(QImage::Format_ARGB32);
    for (const QImage& thumbnail : {made, stored}) {
      // A quarter and three quarters of the height are the middles of the two bands, well away
      // from the seam that scaling blurs. Red must stay 0: blue at half alpha painted over white
      // would give a red of about 127.
      const QRgb band = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 4);
      EXPECT_NEAR(qAlpha(band), 128, 2);
      EXPECT_EQ(qRed(band), 0);
      EXPECT_NEAR(qBlue(band), 255, 2);
      EXPECT_EQ(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() * 3 / 4), qRgba(255, 255, 255, 255));
    }
  }
}

// A ".thumbnailer" entry, in a data folder searched before the system's, for a standard MIME
// type that no system thumbnailer serves. (A type made up here would not do: the MIME database
// reads its folders once per process and looks again at most every few seconds, so it would be
// missed after other tests.)
class ThumbnailerTest : public ThumbnailMakerTest {
 protected:
  ThumbnailerTest() {
    fs::create_directories(data_.Path() / "thumbnailers");
    WritePicture(data_.Path() / "answer.png", 300, 150, Qt::darkCyan, "PNG");
  }

  // Writes one script and one entry, both under fixed names, so a second call replaces the first
  // thumbnailer. In the Exec line %s stands for the size, %i for the input path, %o for the output
  // path and %u for the URL. The script needs its execute permission, as it is run directly
  // through its "#!" line.
  void WriteThumbnailer(const std::string& script, const std::string& mimeType = "application/x-go-sgf") {
    const fs::path program = data_.Path() / "thumbnail.sh";
    WriteText(program, "#!/bin/sh\n" + script);
    fs::permissions(program, fs::perms::owner_all);
    WriteText(data_.Path() / "thumbnailers" / "orvel-test.thumbnailer",
              "[Thumbnailer Entry]\nTryExec=" + program.native() + "\nExec=" + program.native() +
                  " -s %s \"%i\" --out=%o %u\nMimeType=" + mimeType + ";\n");
  }

  // A program that notes each run in the file "runs" and fails.
  void WriteFailingThumbnailer(const std::string& mimeType = "application/x-go-sgf") {
    WriteThumbnailer("echo run >> \"" + Runs().native() + "\"\nexit 1\n", mimeType);
  }
  fs::path Runs() const { return data_.Path() / "runs"; }
  // The failing script appends a line per run, so the lines are the runs. If the script never ran
  // there is no file, the stream fails to open and the count stays 0.
  int RunCount() const {
    std::ifstream in(Runs());
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }
  // Failure records sit in a folder named after the program and its version, so a record written
  // by one version is not found by another. The file name is the same MD5 of the URL that ordinary
  // entries use.
  fs::path FailEntry(const fs::path& file) const {
    const QString url = ThumbnailMaker::FileUrl(file);
    return cache_.Path() / "thumbnails" / "fail" / (std::string("orvel-") + OrvelVersion::Text) /
           (QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex().toStdString() + ".png");
  }

  // Must stay declared before dataDirs_, whose initialiser reads this folder's path; members are
  // constructed in the order of their declaration.
  TestSupport::ScopedTempDir data_;
  ScopedEnv dataDirs_{"XDG_DATA_DIRS", QFile::encodeName(QString::fromStdString(data_.Path().native())) +
                                           ":/usr/local/share:/usr/share"};
};

TEST_F(ThumbnailerTest, EntryProgramRunsWithItsArgumentsAndNoShell) {
  // The script writes its arguments one per line, then copies the ready picture to its fourth
  // argument with the leading "--out=" removed by the shell's ${4#...} expansion.
  WriteThumbnailer("printf '%s\\n' \"$@\" > \"" + (data_.Path() / "args").native() + "\"\n" +
                   "cp \"" + (data_.Path() / "answer.png").native() + "\" \"${4#--out=}\"\n");
  // Quote, spaces and $(...) would be split or expanded if the command line went through a shell.
  // They must reach the program unchanged, as one argument.
  const fs::path path = Work("it's $(no) shell.sgf");
  WriteText(path, "data");
  const QImage thumbnail = ThumbnailMaker::Make(path, 100, 100);
  EXPECT_EQ(thumbnail.size(), QSize(100, 50));
  EXPECT_EQ(thumbnail.pixel(50, 25), QColor(Qt::darkCyan).rgba());

  QFile argsFile(Name(data_.Path() / "args"));
  ASSERT_TRUE(argsFile.open(QIODevice::ReadOnly));
  const QStringList args = QString::fromUtf8(argsFile.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(args.size(), 5);
  EXPECT_EQ(args[0], "-s");
  // The program is given the requested 100, not the 128 of the cache bucket. The 300 x 150 answer
  // then comes back as 100 x 50.
  EXPECT_EQ(args[1], "100");
  EXPECT_EQ(args[2], Name(path));
  EXPECT_TRUE(args[3].startsWith("--out=" + Name(runtime_.Path() / "orvel") + "/")) << args[3].toStdString();
  EXPECT_EQ(args[4], ThumbnailMaker::FileUrl(path));
  // The output was private and is gone.
  EXPECT_FALSE(QFile::exists(args[3].mid(6)));
}

TEST_F(ThumbnailerTest, HangingProgramGivesNothingAfterTheTimeOut) {
  // exec lets sleep take over the shell's process, so stopping that one process stops the sleep as
  // well.
  WriteThumbnailer("exec sleep 30\n");
  const fs::path path = Work("slow.sgf");
  WriteText(path, "data");
  // The limit is static, so it is set again after the call for the tests that follow. The check on
  // Make is an EXPECT, which carries on after a failure and therefore still reaches that line.
  ThumbnailMaker::SetThumbnailerTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ThumbnailMaker::Make(path, 128, 128).isNull());
  const auto took = std::chrono::steady_clock::now() - start;
  ThumbnailMaker::SetThumbnailerTimeout(std::chrono::seconds(10));
  // The lower bound shows that the program was started and waited for, as a failed start would
  // return at once. It lies a little under the 300 ms limit; the upper bound lies well under the
  // 30 seconds of sleep.
  EXPECT_GE(took, std::chrono::milliseconds(250)) << "the program was not waited for";
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(ThumbnailerTest, AFailureIsRecordedAndNotTriedAgainUntilTheFileChanges) {
  WriteFailingThumbnailer();
  const fs::path path = Work("damaged.sgf");
  WriteText(path, "data");
  EXPECT_TRUE(ThumbnailMaker::Make(path, 128, 128).isNull());
  // A different size after the first failure, and then one too large to be cached: the record
  // belongs to the file and not to a bucket, so neither request runs the program again.
  EXPECT_TRUE(ThumbnailMaker::Make(path, 256, 256).isNull());
  EXPECT_TRUE(ThumbnailMaker::Make(path, 2000, 2000).isNull());
  EXPECT_EQ(RunCount(), 1);

  const QImage record = QImage(Name(FailEntry(path)));
  EXPECT_EQ(record.text("Thumb::URI"), ThumbnailMaker::FileUrl(path));
  EXPECT_EQ(record.text("Thumb::MTime"), MTimeText(path));

  // Ten seconds change the whole-second value that the record is compared with, so the old failure
  // no longer applies and the program runs a second time.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
  EXPECT_TRUE(ThumbnailMaker::Make(path, 128, 128).isNull());
  EXPECT_EQ(RunCount(), 2);
}

TEST_F(ThumbnailerTest, ADamagedPictureIsNeverHandedToAnotherProgram) {
  // The program is registered for JPEG, so a run count of 0 comes from the maker's decision and
  // not from a lack of a matching entry. The failure is still recorded, as the last check shows.
  WriteFailingThumbnailer("image/jpeg");
  const fs::path path = Work("damaged.jpg");
  WriteText(path, "garbage, not a JPEG");
  EXPECT_TRUE(ThumbnailMaker::Make(path, 128, 128).isNull());
  EXPECT_TRUE(ThumbnailMaker::Make(path, 128, 128).isNull());
  EXPECT_EQ(RunCount(), 0);
  EXPECT_TRUE(fs::exists(FailEntry(path)));
}

// JPEG photos carrying an embedded EXIF thumbnail. The thumbnail's colours differ from the
// picture's, so each result shows which of the two it was made from.
class EmbeddedThumbnailTest : public ThumbnailMakerTest {
 protected:
  static QByteArray Jpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return data;
  }

  // A photo of the picture's colours with thumbnail embedded and the orientation tag, if any.
  static void WritePhoto(const fs::path& file, const QImage& picture, const QByteArray& thumbnail,
                         int orientation = 0) {
    // Qt writes the pixels first, and Exiv2 then adds the metadata to the finished file. ExifThumb
    // edits the local copy of the Exif data, so nothing reaches the file until setExifData and
    // writeMetadata have run.
    ASSERT_TRUE(picture.save(Name(file), "JPG", 90));
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                            static_cast<long>(thumbnail.size()));
    // Zero leaves the tag out altogether. The cast makes Exiv2 store an unsigned short, the type
    // this tag has in Exif.
    if (orientation) exif["Exif.Image.Orientation"] = uint16_t(orientation);
    image->setExifData(exif);
    image->writeMetadata();
  }

  // Four quadrants: top left, top right, bottom left, bottom right.
  static QImage Quadrants(int width, int height, const QColor (&colours)[4]) {
    // The whole image starts in the fourth colour and the other three are painted over it. Using
    // width - width / 2 for the right side leaves no gap when the width is odd.
    QImage image = Solid(width, height, colours[3]);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, colours[0]);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, colours[1]);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, colours[2]);
    return image;
  }

  // The counter runs for the whole process, so its value when the fixture is built is the baseline
  // from which Decodes() counts.
  uint64_t decodesBefore_ = ThumbnailMaker::PictureDecodes();
  uint64_t Decodes() const { return ThumbnailMaker::PictureDecodes() - decodesBefore_; }
};

TEST_F(EmbeddedThumbnailTest, AThumbnailThatCoversTheSizeIsUsedWithoutDecodingAndCachedWithBothKeys) {
  const fs::path path = Work("camera.jpg");
  // Both pictures are 4:3, and 160 x 120 covers the 128 x 96 that the request comes to, so the
  // embedded one qualifies. Magenta in the result confirms what the zero decode count says.
  WritePhoto(path, Solid(1600, 1200, Qt::blue), Jpeg(Solid(160, 120, Qt::magenta)));
  const QImage thumbnail = ThumbnailMaker::Make(path, 128, 128);
  EXPECT_EQ(Decodes(), 0u);
  EXPECT_EQ(thumbnail.size(), QSize(128, 96));
  EXPECT_TRUE(Near(thumbnail.pixel(64, 48), Qt::magenta));

  const QString url = ThumbnailMaker::FileUrl(path);
  const fs::path entry = ThumbnailMaker::CacheEntry(url, 128);
  QImageReader reader(Name(entry));
  EXPECT_EQ(reader.format(), "png");
  const QImage stored = reader.read();
  EXPECT_EQ(stored.text("Thumb::URI"), url);
  EXPECT_EQ(stored.text("Thumb::MTime"), MTimeText(path));
  EXPECT_EQ(stored.size(), QSize(128, 96));
  EXPECT_FALSE(stored.hasAlphaChannel());
  // The maker's own cache reader takes the entry: the second call decodes nothing either.
  EXPECT_EQ(ThumbnailMaker::Make(path, 64, 64).size(), QSize(64, 48));
  EXPECT_EQ(Decodes(), 0u);
}

TEST_F(EmbeddedThumbnailTest, ThumbnailsThatWouldShowBarsOrTooFewPixelsAreNotUsed) {
  struct Case {
    const char* name;
    QSize picture;
    QSize thumbnail;
    int request;
    QSize expected;
  };
  // A 16:9 photo in a 128 box needs 128 x 72, but its 4:3 thumbnail has another shape and so would
  // show bars. A 256 box needs 256 x 192, more than 160 x 120 offers. In the last case 127 x 95
  // misses 128 x 96 by one pixel each way, which pins the limit exactly.
  const Case cases[] = {
      {"16:9 photo, thumbnail padded to 4:3", {1920, 1080}, {160, 120}, 128, {128, 72}},
      {"thumbnail smaller than asked", {1600, 1200}, {160, 120}, 256, {256, 192}},
      {"thumbnail one pixel short", {1600, 1200}, {127, 95}, 128, {128, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Work(std::string(c.name) + ".jpg");
    WritePhoto(path, Solid(c.picture.width(), c.picture.height(), Qt::blue),
               Jpeg(Solid(c.thumbnail.width(), c.thumbnail.height(), Qt::magenta)));
    // Taken anew in each pass because Decodes() keeps adding up over the cases of one test.
    const uint64_t before = Decodes();
    const QImage thumbnail = ThumbnailMaker::Make(path, c.request, c.request);
    EXPECT_EQ(Decodes(), before + 1);
    EXPECT_EQ(thumbnail.size(), c.expected);
    EXPECT_TRUE(Near(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2), Qt::blue));
  }
}

TEST_F(EmbeddedThumbnailTest, AThumbnailOfATurnedPhotoComesOutUpright) {
  const QColor picture[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  const QColor thumb[4] = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow};
  const QImage storedThumbnail = Quadrants(160, 120, thumb);
  const fs::path path = Work("portrait.jpg");
  // The photo has the bright colours and its thumbnail the dark ones in the same places, so a
  // sample shows both the source and the rotation. Turned upright, 160 x 120 becomes 120 x 160,
  // which fits a 128 box as 96 x 128.
  WritePhoto(path, Quadrants(1600, 1200, picture), Jpeg(storedThumbnail), 6);
  const QImage thumbnail = ThumbnailMaker::Make(path, 128, 128);
  EXPECT_EQ(Decodes(), 0u);
  ASSERT_EQ(thumbnail.size(), QSize(96, 128));
  // Orientation 6 is a quarter turn clockwise.
  const QImage upright = storedThumbnail.transformed(QTransform().rotate(90)).scaled(96, 128);
  // One point in each quadrant, clear of the seams at x = 48 and y = 64.
  for (const QPoint p : {QPoint(20, 20), QPoint(75, 20), QPoint(20, 105), QPoint(75, 105)})
    EXPECT_TRUE(Near(thumbnail.pixel(p), upright.pixelColor(p))) << p.x() << "," << p.y();
}

// Decode: the picture fitted and upright, from the file itself when no embedded thumbnail covers
// the box, with nothing read from or written to the cache. DecodeCovering: the same picture left
// at the reduced scale that covers the fitted size.
TEST_F(EmbeddedThumbnailTest, DecodeFitsTheUprightPictureAndLeavesTheCacheAlone) {
  const QColor picture[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  const QColor thumb[4] = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow};
  struct Case {
    int orientation;
    QSize box;
    QSize fitted;
    QSize covering;
    QColor upright[4];  // the colours seen at the fitted picture's quadrants
  };
  // In a 700 box 1600 x 1200 fits as 700 x 525, and half scale, 800 x 600, is what covers it; for
  // 380 it is quarter scale, 400 x 300 over 380 x 285. A 2000 box does not enlarge the picture.
  // Orientation 6 turns it clockwise, so the stored bottom left, blue, is seen at the top left and
  // the stored top left, red, at the top right.
  const Case cases[] = {
      {1, {700, 700}, {700, 525}, {800, 600}, {Qt::red, Qt::green, Qt::blue, Qt::yellow}},
      {6, {700, 700}, {525, 700}, {600, 800}, {Qt::blue, Qt::red, Qt::yellow, Qt::green}},
      {1, {380, 380}, {380, 285}, {400, 300}, {Qt::red, Qt::green, Qt::blue, Qt::yellow}},
      {1, {2000, 2000}, {1600, 1200}, {1600, 1200}, {Qt::red, Qt::green, Qt::blue, Qt::yellow}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", box " << c.box.width());
    // The same file is overwritten for each case. That works because neither call uses the cache,
    // where an earlier case's picture could otherwise be found.
    const fs::path path = Work("decoded.jpg");
    WritePhoto(path, Quadrants(1600, 1200, picture), Jpeg(Quadrants(160, 120, thumb)), c.orientation);
    const uint64_t before = Decodes();
    const QImage decoded = ThumbnailMaker::Decode(path, c.box.width(), c.box.height());
    // Checked before DecodeCovering is called, so the difference belongs to Decode alone. The 160
    // x 120 thumbnail covers none of the boxes, hence exactly one decode.
    EXPECT_EQ(Decodes(), before + 1);
    ASSERT_EQ(decoded.size(), c.fitted);
    const QImage covering = ThumbnailMaker::DecodeCovering(path, c.box.width(), c.box.height());
    ASSERT_EQ(covering.size(), c.covering);
    for (const QImage& made : {decoded, covering}) {
      const int w = made.width(), h = made.height();
      const QPoint at[4] = {{w / 4, h / 4}, {w * 3 / 4, h / 4}, {w / 4, h * 3 / 4}, {w * 3 / 4, h * 3 / 4}};
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(made.pixel(at[i]), c.upright[i])) << w << " " << i;
    }
    EXPECT_FALSE(fs::exists(cache_.Path() / "thumbnails"));
  }
  EXPECT_TRUE(ThumbnailMaker::Decode(Work("missing.jpg"), 100, 100).isNull());
  EXPECT_TRUE(ThumbnailMaker::DecodeCovering(Work("missing.jpg"), 100, 100).isNull());
  const fs::path png = Work("picture.png");
  ASSERT_TRUE(Quadrants(64, 48, picture).save(Name(png), "png"));
  EXPECT_TRUE(ThumbnailMaker::DecodeCovering(png, 100, 100).isNull()) << "a JPEG only";
}

TEST_F(EmbeddedThumbnailTest, ADamagedThumbnailFallsBackToTheRightPictureSilently) {
  // At 320 x 240 the thumbnail is large enough and has the photo's shape, so its size gives no
  // reason to skip it. Only the attempt to decode it can reveal the damage.
  const QByteArray embedded = Jpeg(Solid(320, 240, Qt::magenta));
  const fs::path path = Work("damaged thumbnail.jpg");
  WritePhoto(path, Solid(1600, 1200, Qt::blue), embedded);
  // An end-of-image marker a quarter into the thumbnail's coded data: its header still reads,
  // its pixels do not.
  QFile file(Name(path));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf(embedded);
  ASSERT_GE(at, 0);
  // FF DA is the JPEG start-of-scan marker; the coded pixels follow it. Measuring from there keeps
  // the headers whole, and replacing two bytes by two keeps the offsets in the file valid.
  const qsizetype scan = embedded.indexOf("\xFF\xDA");
  ASSERT_GT(scan, 0);
  bytes.replace(at + scan + (embedded.size() - scan) / 4, 2, "\xFF\xD9");
  // Reading moved the position to the end, so it has to go back before the changed bytes are
  // written over the old ones. Closing flushes them before Make reads the file.
  file.seek(0);
  file.write(bytes);
  file.close();

  const QImage thumbnail = ThumbnailMaker::Make(path, 128, 128);
  EXPECT_EQ(Decodes(), 1u);
  EXPECT_EQ(thumbnail.size(), QSize(128, 96));
  // Points near two corners and in the centre, since a partly decoded thumbnail could leave
  // magenta in just one area of the result.
  for (const QPoint p : {QPoint(5, 5), QPoint(64, 48), QPoint(122, 90)})
    EXPECT_TRUE(Near(thumbnail.pixel(p), Qt::blue)) << p.x() << "," << p.y();
  EXPECT_TRUE(fs::exists(ThumbnailMaker::CacheEntry(ThumbnailMaker::FileUrl(path), 128)));
  // The file as a whole gave a good picture, so the damaged thumbnail must not be recorded as a
  // failure.
  EXPECT_FALSE(fs::exists(cache_.Path() / "thumbnails" / "fail"));
}

}  // namespace

namespace {

// A 16-bit picture, half transparent, shrunk to each thumbnail size (the grid's buckets and the
// preview's 128) from a PNG and a TIFF: its colour and alpha as they are, whether it is shrunk
// by less than half or by more, from the cache or decoded anew.
TEST_F(ThumbnailMakerTest, ADeepHalfTransparentPictureKeepsItsColourAndAlphaAtEverySize) {
  QImage deep(1100, 550, QImage::Format_RGBA64);
  // 32896 is 128 * 257, the exact 16-bit form of the 8-bit value 128. If premultiplied colour were
  // taken for plain colour, green would read about 64 and blue about 128 instead of 128 and 255.
  const QColor colour = QColor::fromRgba64(0, 32896, 65535, 32896);  // (0, 128, 255) at alpha 128
  deep.fill(colour);
  for (const char* format : {"png", "tiff"}) {
    const fs::path path = Work(std::string("deep.") + format);
    ASSERT_TRUE(deep.save(Name(path), format));
    QImageReader written(Name(path));
    ASSERT_EQ(written.imageFormat(), QImage::Format_RGBA64) << "the fixture itself: " << format;
    // Going from 1100 to 1024 shrinks by less than half; 512, 256 and 128 shrink by more. The
    // expected height is half the width throughout, as in the 1100 x 550 source.
    for (const int size : {128, 256, 512, 1024}) {
      for (const bool cached : {false, true}) {
        SCOPED_TRACE(std::string(format) + " at " + std::to_string(size) + (cached ? ", from the cache" : ", decoded"));
        const QImage thumbnail = cached ? ThumbnailMaker::Make(path, size, size) : ThumbnailMaker::Decode(path, size, size);
        ASSERT_EQ(thumbnail.size(), QSize(std::min(size, 1100), std::min(size, 1100) / 2));
        const QColor read = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
        EXPECT_NEAR(read.alpha(), 128, 1);
        EXPECT_NEAR(read.red(), 0, 1);
        EXPECT_NEAR(read.green(), 128, 1);
        EXPECT_NEAR(read.blue(), 255, 1);
      }
    }
  }
}

}  // namespace
