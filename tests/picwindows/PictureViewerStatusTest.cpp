/*
 * Exercises one entry of a picture viewer tab's history: its display name, its thumbnail and
 * picture, which are made on request and then kept, and the archive that carries part of it. The
 * thumbnail and picture start from the entry's file, and the tests cover a file that is unset,
 * gone from disk or large. The archive leaves out the scale, thumbnail and picture, and a restore
 * takes its fields in a fixed order until one does not fit.
 */
#include "picwindows/PictureViewerStatus.h"

#include "PicwindowsTestSupport.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/PictureRead.h"
#include "viewer/ItemStatusStack.h"

#include <QImageWriter>

#include <functional>
#include <vector>

namespace PicwindowsTest {
namespace {

class PictureViewerStatusTest : public ModelFixture {
 protected:
  std::filesystem::path WritePng(const char* name, int w, int h) {
    const std::filesystem::path file = home_.Path() / name;
    EXPECT_TRUE(QImageWriter(QFile::decodeName(file.c_str()), "png").write(Solid(w, h, Qt::darkCyan)));
    return file;
  }

  // An entry whose every archived field differs from a new one's.
  std::shared_ptr<PictureViewerStatus> Filled() {
    auto entry = std::make_shared<PictureViewerStatus>();
    entry->File = MakeFile<OrvelFile>(WritePng("a.png", 8, 6));
    entry->ImgSize = 0.5;
    entry->InfoText = QStringLiteral("情報 1");
    entry->ScrollPosition = {-3, 5};
    entry->Selection = {-1, -2, 30, 40};
    // Not archived, so the round trip expects 0.0 here in the restored entry.
    entry->Scale = 2.0;
    return entry;
  }
};

TEST_F(PictureViewerStatusTest, AnEntryWithoutAFileHasTheNotFoundNameABlankThumbnailAndNoPicture) {
  PictureViewerStatus entry;
  EXPECT_EQ(entry.GetDisplayName(), QStringLiteral("ファイルが見つかりません"));

  const QImage thumbnail = entry.GetThumbnail();
  ASSERT_EQ(thumbnail.size(), QSize(250, 250));
  EXPECT_EQ(thumbnail.pixel(0, 0), qRgba(255, 255, 255, 255));
  EXPECT_EQ(thumbnail.pixel(249, 249), qRgba(255, 255, 255, 255));
  const std::shared_ptr<QImage> thumb = entry.Thumb;
  // cacheKey identifies the image data, so an equal key means that the kept image came back.
  // Storing a null image clears it, and the next call builds a new one.
  EXPECT_EQ(entry.GetThumbnail().cacheKey(), thumbnail.cacheKey());
  EXPECT_EQ(entry.Thumb, thumb);
  entry.SetThumbnail(QImage());
  EXPECT_NE(entry.GetThumbnail().cacheKey(), thumbnail.cacheKey());

  // Unlike the thumbnail, the picture has no substitute when no file is set, and the throw leaves
  // Img null.
  EXPECT_THROW(entry.GetImg(), NilObjectException);
  EXPECT_EQ(entry.Img, nullptr);
}

TEST_F(PictureViewerStatusTest, ThePictureOpensOnceWithTheUndoDepthOfThatMoment) {
  auto entry = std::make_shared<PictureViewerStatus>();
  entry->File = MakeFile<OrvelFile>(WritePng("b.png", 8, 6));
  EXPECT_EQ(entry->GetDisplayName(), QStringLiteral("b.png"));

  const std::shared_ptr<EditablePicture> picture = entry->GetImg();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 8);
  EXPECT_EQ(picture->Height(), 6);
  // Changed after the first GetImg: the second call must return the same object, and its undo
  // limit must stay as it was at opening.
  PictureViewerSettings::MaxUndoCount = 1;
  EXPECT_EQ(entry->GetImg(), picture);

  // Five steps exceed the limit, so an index of 3 shows that the depth is capped and that the
  // later limit of 1 had no effect.
  for (int i = 0; i < 5; ++i) {
    picture->Stack(nullptr);
    picture->ChangePicture(Solid(8, 6, QColor(i, 0, 0)), nullptr);
  }
  EXPECT_EQ(picture->CrIndex(), 3);
}

// A path whose file does not exist differs from no file at all: GetImg gives an empty picture of
// width 0, and neither throws nor logs an error.
TEST_F(PictureViewerStatusTest, AFileThatIsGoneGivesAPictureWithoutPixels) {
  PictureViewerStatus entry;
  entry.File = MakeFile<OrvelFile>(home_.Path() / "gone.png");
  // The file items' picture for a missing file, not the blank one.
  EXPECT_EQ(entry.GetThumbnail(), MakeFile<OrvelFile>(home_.Path() / "gone.png")->Preview(250, true, true));
  EXPECT_NE(entry.GetThumbnail(), PictureViewerStatus().GetThumbnail());
  const std::shared_ptr<EditablePicture> picture = entry.GetImg();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 0);
  EXPECT_TRUE(picture->Picture(false).isNull());
  EXPECT_EQ(Rows("!EditablePicture"), QStringList());
}

// A tab never shown whose picture is large and has no reduced decode (a PNG) would decode the
// whole file on the main thread for its small picture: it takes the thumbnail cache's entry, or
// stays blank until the viewer paints it.
TEST_F(PictureViewerStatusTest, ALargePngsTabPictureComesFromTheThumbnailCacheWithoutADecode) {
  PictureViewerStatus entry;
  entry.File = MakeFile<OrvelFile>(WritePng("large.png", 2400, 1800));
  uint64_t reads = PictureRead::MainThreadReads();
  const QImage blank = entry.GetThumbnail();
  EXPECT_EQ(PictureRead::MainThreadReads(), reads);
  ASSERT_EQ(blank.size(), QSize(250, 250));
  EXPECT_EQ(blank.pixel(125, 125), qRgba(255, 255, 255, 255));

  // Made by the grid, say.
  ASSERT_FALSE(ThumbnailMaker::Make(entry.File->FolderItem(), 256, 256).isNull());
  // Clears the blank kept by the first call; otherwise GetThumbnail would hand it back without
  // looking in the cache.
  entry.SetThumbnail(QImage());
  // Counted anew, because making the cache entry may itself have read the file on this thread.
  reads = PictureRead::MainThreadReads();
  const QImage cached = entry.GetThumbnail();
  EXPECT_EQ(PictureRead::MainThreadReads(), reads);
  EXPECT_EQ(cached.pixelColor(125, 125), QColor(Qt::darkCyan));
}

TEST_F(PictureViewerStatusTest, TheArchiveRoundTripsTheFileZoomTextScrollAndSelection) {
  const auto entry = Filled();
  // Fills Img and Thumb, so that the key list and the null checks on the restored entry show that
  // neither goes into the archive.
  entry->GetImg();
  entry->GetThumbnail();
  const QByteArray archive = entry->Archive();

  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(dict);
  EXPECT_EQ(Keys(*dict), QStringList({"class:PictureViewerStatus", "File", "ImgSize", "InfoText", "ScrollPosition",
                                      "Selection"}));
  // Each coordinate takes eight bytes, lowest first, in two's complement: -3 becomes FD and seven
  // FF, 5 becomes 05 and seven 00.
  EXPECT_EQ(dict->Value("ScrollPosition").ToText(), TestSupport::Hex("FD FF FF FF FF FF FF FF 05 00 00 00 00 00 00 00"));
  EXPECT_EQ(dict->Value("Selection").ToText(),
            TestSupport::Hex("FF FF FF FF FF FF FF FF FE FF FF FF FF FF FF FF"
                             "1E 00 00 00 00 00 00 00 28 00 00 00 00 00 00 00"));

  PictureViewerStatus restored;
  restored.InitWithArchive(archive);
  ASSERT_TRUE(restored.File);
  EXPECT_EQ(restored.File->FolderItem(), entry->File->FolderItem());
  EXPECT_EQ(restored.ImgSize, 0.5);
  EXPECT_EQ(restored.InfoText, entry->InfoText);
  EXPECT_EQ(restored.ScrollPosition, entry->ScrollPosition);
  EXPECT_EQ(restored.Selection, entry->Selection);
  EXPECT_EQ(restored.Scale, 0.0);
  EXPECT_EQ(restored.Img, nullptr);
  EXPECT_EQ(restored.Thumb, nullptr);
  EXPECT_EQ(Rows("!"), QStringList());
}

TEST_F(PictureViewerStatusTest, AnEntryWithoutAFileRoundTripsWithoutOne) {
  PictureViewerStatus entry;
  entry.InfoText = QStringLiteral("x");
  entry.ScrollPosition = {7, -7};
  const QByteArray archive = entry.Archive();
  // A null file costs one error row, but the archive is still produced. Rows takes out what it
  // returns, so the last check covers the restore alone.
  EXPECT_EQ(Rows("!"), QStringList("!DictionaryService:ArchiveAParam|Unsupported data type:0"));

  PictureViewerStatus restored;
  // Set beforehand to show that the restore clears a file the entry already had.
  restored.File = MakeFile<OrvelFile>(home_.Path() / "before.png");
  restored.InitWithArchive(archive);
  EXPECT_EQ(restored.File, nullptr);
  EXPECT_EQ(restored.InfoText, QStringLiteral("x"));
  EXPECT_EQ(restored.ScrollPosition, entry.ScrollPosition);
  EXPECT_EQ(Rows("!"), QStringList());
}

// A damaged archive ends the restore at the first field it cannot take; the fields before it
// are restored, the later ones keep their values.
TEST_F(PictureViewerStatusTest, ADamagedArchiveIsRestoredUpToItsFirstFault) {
  struct Case {
    const char* name;
    std::function<void(Dictionary&)> damage;
    // Counts the fields taken before the fault. For 2, File and ImgSize come from the source,
    // while InfoText stays "before" and ScrollPosition stays {1, 1}. No case gets as far as
    // restoring Selection, so it must stay {2, 2, 2, 2} throughout.
    int restored;  // of File, ImgSize, InfoText, ScrollPosition, Selection
  };
  // A length off by one is refused like a value of the wrong kind: ScrollPosition takes 16 bytes
  // and Selection 32.
  const std::vector<Case> cases = {
      {"another class", [](Dictionary& d) { d.Remove("class:PictureViewerStatus"); d.SetValue("class:ViewerStatus", true); }, 0},
      {"File not a file item", [](Dictionary& d) { d.SetValue("File", "a.png"); }, 0},
      {"no ImgSize", [](Dictionary& d) { d.Remove("ImgSize"); }, 1},
      {"no InfoText", [](Dictionary& d) { d.Remove("InfoText"); }, 2},
      {"15-byte ScrollPosition", [](Dictionary& d) { d.SetValue("ScrollPosition", QByteArray(15, '\1')); }, 3},
      {"ScrollPosition a number", [](Dictionary& d) { d.SetValue("ScrollPosition", int64_t{3}); }, 3},
      {"33-byte Selection", [](Dictionary& d) { d.SetValue("Selection", QByteArray(33, '\1')); }, 4},
  };
  const auto source = Filled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(source->Archive());
    c.damage(*dict);
    PictureViewerStatus target;
    const auto before = MakeFile<OrvelFile>(home_.Path() / "before.png");
    target.File = before;
    target.ImgSize = 3.0;
    target.InfoText = QStringLiteral("before");
    target.ScrollPosition = {1, 1};
    target.Selection = {2, 2, 2, 2};
    log_.Take();

    target.InitWithArchive(DictionaryServices::Dictionary_Description(dict));

    const QStringList rows = log_.Take();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!PictureViewerStatus|アーカイブの展開に失敗しました: Exception:")))
        << rows[0].toStdString();
    ASSERT_TRUE(target.File);
    EXPECT_EQ(target.File->StoredTarget(), (c.restored > 0 ? source->File : before)->StoredTarget());
    EXPECT_EQ(target.ImgSize, c.restored > 1 ? source->ImgSize : 3.0);
    EXPECT_EQ(target.InfoText, c.restored > 2 ? source->InfoText : QStringLiteral("before"));
    EXPECT_EQ(target.ScrollPosition, c.restored > 3 ? source->ScrollPosition : (Coordinates::sPoint{1, 1}));
    EXPECT_EQ(target.Selection, (Coordinates::sRect{2, 2, 2, 2}));
  }
}

// NewStatus puts a separate entry in the current place. It must not take scale, scroll position or
// selection from the one before, which is why the test first sets those to other values.
TEST_F(PictureViewerStatusTest, ANewHistoryStepStartsFittedCentredAndUnselected) {
  ItemStatusStack tab(std::make_shared<PictureViewerStatusProvider>());
  auto first = std::dynamic_pointer_cast<PictureViewerStatus>(tab.CrStatus());
  ASSERT_TRUE(first);
  first->Scale = 2.0;
  first->ScrollPosition = {4, 4};
  first->Selection = {1, 1, 5, 5};

  tab.NewStatus();
  const auto next = std::dynamic_pointer_cast<PictureViewerStatus>(tab.CrStatus());
  ASSERT_TRUE(next);
  EXPECT_NE(next, first);
  EXPECT_EQ(next->Scale, 0.0);
  EXPECT_EQ(next->ScrollPosition, Coordinates::sPoint{});
  EXPECT_EQ(next->Selection, Coordinates::sRect{});
}

}  // namespace
}  // namespace PicwindowsTest
