/*
 * Checks a folder whose contents are the results of a metadata search for a keyword, using a fake
 * query that the tests feed by hand. Making the folder with a keyword starts the query; a notice
 * of added or removed items goes from the query to the folder, which merges it into its contents,
 * and completion changes the display name. The fake's record keeps the calls made and the query
 * now live. Its factory has to be installed before a folder is made.
 */
#include "search/OrvelSpotlightFolder.h"
#include "search/OrvelSpotlightQuery.h"

#include "FakeMetadataQuery.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "files/SpFolders.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "widgets/AppResources.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using OrvelSpotlightFolderMng::OrvelSpotlightFolder;
using TestSupport::FakeMetadataQuery;
using TestSupport::Items;

namespace {

// The full query text expected for the keyword cat, which the query's log rows repeat.
const QString kCatText =
    QStringLiteral("(kMDItemContentTypeTree=='*image*'||kMDItemContentType=='*folder*')&&kMDItemDisplayName=='*cat*'c");

// Fails its first look at its path, then names it.
class FailingOnceItem : public MetadataItem {
 public:
  using MetadataItem::MetadataItem;
  fs::path FolderItem() const override {
    if (!failed_) {
      failed_ = true;
      throw IOException();
    }
    return MetadataItem::FolderItem();
  }

 private:
  mutable bool failed_ = false;
};

class SpotlightFolderTest : public testing::Test {
 protected:
  std::shared_ptr<OrvelSpotlightFolder> Folder(const QString& keyword) {
    return MakeFile<OrvelSpotlightFolder>(keyword);
  }
  FakeMetadataQuery& Live() {
    EXPECT_NE(record_->live, nullptr);
    return *record_->live;
  }
  // The rows of the search folder and its query.
  QStringList Rows() { return log_.Take(QStringLiteral("OrvelSpotlight")); }
  // Contents are numbered from 1, not 0.
  static std::vector<fs::path> Paths(OrvelFolder& folder) {
    std::vector<fs::path> paths;
    for (int64_t i = 1; i <= folder.Count(); ++i) paths.push_back(folder.GetContentsAtNum(i)->StoredTarget());
    return paths;
  }
  // The end is left out: from 0 to 12 gives twelve paths. None of them needs to exist on disk.
  static std::vector<fs::path> Numbered(int from, int to) {
    std::vector<fs::path> paths;
    for (int i = from; i < to; ++i) paths.push_back("/x/" + std::to_string(i) + ".png");
    return paths;
  }

  // Held by the fixture as well as the factory, so the calls stay readable after a query is gone.
  std::shared_ptr<FakeMetadataQuery::Record> record_ = std::make_shared<FakeMetadataQuery::Record>();
  ServiceScope factory_ = MetadataQuery::SetFactory(FakeMetadataQuery::FactoryFor(record_));
  TestSupport::LogCapture log_;  // also the settings folder, and so the Search folder
};

TEST_F(SpotlightFolderTest, AQueryRunsGathersAndCompletes) {
  auto folder = Folder("cat");
  EXPECT_EQ(record_->calls, QStringList{"Start:cat"});
  EXPECT_EQ(Rows(), QStringList{"OrvelSpotlightFolder|UpdateQ:cat"});
  EXPECT_EQ(folder->SPQuery()->QueryString(), kCatText);
  // The dots show that the search is still gathering; they go when it completes.
  EXPECT_EQ(folder->DisplayName(), QString::fromUtf8("cat(0項目...)"));

  const std::vector<fs::path> found = Numbered(0, 12);
  Live().Notify(Items(found));
  Live().Complete();
  EXPECT_EQ(folder->DisplayName(), QString::fromUtf8("cat(12項目)"));
  EXPECT_EQ(Paths(*folder), found);
  EXPECT_GT(folder->GetLastUpdateTime(), 1e9);  // wall-clock seconds
  EXPECT_EQ(Rows(), (QStringList{"OrvelSpotlightQuery|Changed:" + kCatText, "OrvelSpotlightQuery|Add:12 ,Removed:0",
                                 "OrvelSpotlightQuery|Call OnChanged", "OrvelSpotlightQuery|Complete:" + kCatText}));

  // Removals come out of the contents; an unknown one is ignored.
  Live().Notify({}, {}, Items({found[3], "/x/unknown.png"}));
  std::vector<fs::path> left = found;
  left.erase(left.begin() + 3);
  EXPECT_EQ(Paths(*folder), left);
  EXPECT_TRUE(folder->IsSearchComplited());
}

TEST_F(SpotlightFolderTest, AnEmptyKeywordMakesNoQuery) {
  auto folder = Folder("");
  EXPECT_EQ(folder->DisplayName(), QString::fromUtf8("検索"));
  EXPECT_EQ(folder->SPQuery(), nullptr);
  EXPECT_EQ(record_->made, 0);
  // With no query there is nothing to merge, so Update has to report false rather than fail.
  EXPECT_FALSE(folder->Update());
  EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(SpotlightFolderTest, AssigningAKeywordRestartsAndAnEmptyOneChangesNothing) {
  auto folder = Folder("cat");
  Live().Notify(Items({"/x/a.png", "/x/b.png"}));
  Rows();

  folder->Keyword("");
  EXPECT_EQ(folder->Keyword(), "cat");
  EXPECT_EQ(folder->Count(), 2);
  EXPECT_EQ(record_->made, 1);

  // Assigning the same keyword is still a restart: the old query is stopped before the new one
  // starts, and the contents are emptied.
  folder->Keyword("cat");
  EXPECT_EQ(Rows(), (QStringList{"OrvelSpotlightQuery|Stop:" + kCatText, "OrvelSpotlightFolder|UpdateQ:cat"}));
  EXPECT_EQ(record_->calls, (QStringList{"Start:cat", "Stop", "Start:cat"}));
  EXPECT_EQ(folder->Count(), 0);
  EXPECT_EQ(folder->DisplayName(), QString::fromUtf8("cat(0項目...)"));
  // The index was emptied too: the same results are merged again.
  Live().Notify(Items({"/x/a.png", "/x/b.png"}));
  EXPECT_EQ(folder->Count(), 2);
}

TEST_F(SpotlightFolderTest, ANoticeOfChangedItemsOnlyIsLoggedAndIgnored) {
  auto folder = Folder("cat");
  Live().Notify(Items({"/x/a.png"}));
  Rows();
  // The three lists are added, changed and removed. With the first and last empty the notice goes
  // no further than the log, so the added list from the notice before stays in place.
  Live().Notify({}, Items({"/x/a.png", "/x/b.png"}), {});
  EXPECT_EQ(Rows(), (QStringList{"OrvelSpotlightQuery|Changed:" + kCatText, "OrvelSpotlightQuery|Add:0 ,Removed:0"}));
  ASSERT_EQ(folder->SPQuery()->ItemLastAdd().size(), 1u);
  EXPECT_EQ(folder->SPQuery()->ItemLastAdd()[0]->FolderItem(), fs::path("/x/a.png"));
  EXPECT_TRUE(folder->SPQuery()->ItemLastChanged().empty());
  EXPECT_EQ(folder->Count(), 1);
}

TEST_F(SpotlightFolderTest, MergesStopAtTheCap) {
  struct Case {
    const char* name;
    int held;                         // results merged before
    std::vector<fs::path> added;      // the next notice
    int64_t count;                    // items after it
    bool stopped;
  };
  // The cap is 1000. With 998 held, two of five fit and the rest stop the query; with 995 held all
  // five fit, and reaching the cap exactly doesn't stop it. At 999 the duplicate is skipped and
  // the new path takes the last place. At 1000 the room is checked before the duplicate, so even a
  // known path stops the query.
  const std::vector<Case> cases = {
      {"two of five fit", 998, Numbered(2000, 2005), 1000, true},
      {"exactly the room", 995, Numbered(2000, 2005), 1000, false},
      {"a duplicate uses no room", 999, {"/x/0.png", "/x/2000.png"}, 1000, false},
      {"full: even a duplicate stops", 1000, {"/x/0.png"}, 1000, true},
      {"paths differ in letter case only", 0, {"/x/A.png", "/x/a.png", "/x/a.png"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = Folder("cat");
    if (c.held > 0) Live().Notify(Items(Numbered(0, c.held)));
    Rows();
    Live().Notify(Items(c.added));
    EXPECT_EQ(folder->Count(), c.count);
    EXPECT_EQ(Rows().contains("OrvelSpotlightQuery|Stop:" + kCatText), c.stopped);
    EXPECT_EQ(Live().IsRunning(), !c.stopped);
    if (c.name == std::string("two of five fit")) {
      // The places left go to the first items of the notice, in their order.
      const std::vector<fs::path> paths = Paths(*folder);
      EXPECT_EQ(std::vector<fs::path>(paths.end() - 2, paths.end()), Numbered(2000, 2002));
    }
  }
}

TEST_F(SpotlightFolderTest, AFailedMergeLeavesItsResultsForTheNext) {
  auto folder = Folder("cat");
  folder->SPQuery()->OnChange = nullptr;  // so that the test calls Update itself
  MetadataItems added = Items({"/x/1.png", "/x/2.png"});
  // Placed third of five, so the merge fails with two good items ahead of it.
  added.push_back(std::make_shared<FailingOnceItem>("/x/3.png"));
  for (const auto& item : Items({"/x/4.png", "/x/5.png"})) added.push_back(item);
  Live().Notify(added);

  EXPECT_FALSE(folder->Update());
  // A failed merge is all or nothing: the two items ahead of the failing one aren't kept either.
  EXPECT_EQ(folder->Count(), 0);
  // The query still holds its lists and the third item now gives its path, so the second try
  // merges all five in order.
  EXPECT_TRUE(folder->Update());
  EXPECT_EQ(Paths(*folder), (std::vector<fs::path>{"/x/1.png", "/x/2.png", "/x/3.png", "/x/4.png", "/x/5.png"}));
  EXPECT_FALSE(folder->Update());  // the same lists again: nothing twice
  EXPECT_EQ(folder->Count(), 5);
}

TEST_F(SpotlightFolderTest, ItIsAPseudoFolderThatTakesNothingAndArchivesAsAPlainOne) {
  auto folder = Folder("cat");
  EXPECT_TRUE(folder->Exists());
  // The folder has no place on the disk; it reports a made-up path and still counts as existing.
  EXPECT_EQ(folder->FolderItem(), fs::path("/Volumes/Spotlight"));
  EXPECT_FALSE(fs::exists("/Volumes/Spotlight"));

  TestSupport::ScopedTempDir other;
  const fs::path file = other.Path() / "p.png";
  std::ofstream(file) << "x";
  EXPECT_EQ(folder->MoveFInto({file}), 6);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(SpFolders::Search()));

  OrvelFolder::RegisterClass();
  EXPECT_EQ(DictionaryServices::GetClassIDByObject(folder.get()), OrvelFolder::kClassId);
  auto restored = std::dynamic_pointer_cast<OrvelFolder>(DictionaryServices::GetObjectByClassID(OrvelFolder::kClassId));
  ASSERT_TRUE(restored);
  EXPECT_EQ(std::dynamic_pointer_cast<OrvelSpotlightFolder>(restored), nullptr);
  restored->InitWithArchive(folder->Archive());
  // The archive leads to the real Search folder and not to the made-up path above.
  EXPECT_EQ(restored->StoredTarget(), SpFolders::Search());
}

TEST_F(SpotlightFolderTest, PlotIconDrawsTheSearchPictureAtItsSizeOrScaled) {
  auto folder = Folder("");
  const QImage icon = AppResources::OrvelFilePicSearch();
  ASSERT_FALSE(icon.isNull());
  ASSERT_TRUE(icon.hasAlphaChannel());
  // At a natural width of 32 the scaled and unscaled drawings would be hard to tell apart.
  ASSERT_NE(icon.width(), 32);

  auto grab = [&](int size) {
    QImage canvas(icon.width() + 20, icon.height() + 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Graphics g(painter);
    EXPECT_TRUE(folder->PlotIcon(g, 5, 7, size));
    painter.end();
    return canvas;
  };
  // A size of zero or below means the picture's own size.
  for (int size : {0, -4}) {
    const QImage canvas = grab(size);
    EXPECT_EQ(canvas.copy(5, 7, icon.width(), icon.height()), icon) << size;
  }

  // Scaled whole into 32 x 32 at (5, 7): nothing outside the square, and the picture reaches
  // across it as far as the picture itself reaches across its own width.
  const QImage canvas = grab(32);
  // The bounds start inside out; if no pixel is drawn, right stays -1 and the check after the loop
  // catches it.
  int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (qAlpha(canvas.pixel(x, y)) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0);
  EXPECT_GE(left, 5);
  EXPECT_GE(top, 7);
  EXPECT_LT(right, 5 + 32);
  EXPECT_LT(bottom, 7 + 32);
  // More than half of the square's width, which a picture drawn far too small would miss.
  EXPECT_GT(right - left, 16);
}

TEST_F(SpotlightFolderTest, ReleasingTheFolderStopsItsQuery) {
  auto folder = Folder("cat");
  Rows();
  // This is the last reference, so the folder is destroyed here and has to stop its query on the
  // way.
  folder.reset();
  EXPECT_EQ(record_->calls, (QStringList{"Start:cat", "Stop"}));
  EXPECT_EQ(record_->live, nullptr);
}

}  // namespace
