/*
 * Checks the state kept for one viewer entry: its archive down to the byte, its restore from
 * complete, partial and foreign archives, its thumbnail and the defaults shared by new entries.
 * Archives are taken apart with a small reader written here, so the format is tested against fixed
 * bytes and not merely against its own restore code. The defaults are static values that outlast a
 * single entry; the fixture puts them back after each test. Failures on restore are expected as
 * log rows starting with an exclamation mark, not as exceptions, so most restore tests also count
 * such rows.
 */
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerStatus.h"

#include "ViewerTestSupport.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"

#include <QtEndian>

using TestSupport::Hex;

namespace {

// Tests may change the static defaults of ViewerStatus freely, because the fixture's destructor
// resets them to 100, 0 and 0.
class ViewerStatusTest : public ViewerTest::ViewerFixture {};

// The entries of a dictionary record (keys and values as records), one per pair.
struct Entry {
  // Key and value both keep their own header of length and type, so they can be compared with
  // complete records.
  QByteArray key;
  QByteArray value;
};
std::vector<Entry> Entries(const QByteArray& dictRecord) {
  // A record starts with its length as a 32-bit little-endian number, and that length includes the
  // header. Cutting that many bytes from the start therefore yields the complete record.
  auto recordAt = [&](qsizetype at) { return dictRecord.mid(at, qFromLittleEndian<uint32_t>(dictRecord.constData() + at)); };
  std::vector<Entry> out;
  // The first 6 bytes are the dictionary's own header: 4 for the length and 2 for the type. The
  // loop moves on by the size of each record read, so it relies on well-formed input in which no
  // length is 0.
  for (qsizetype at = 6; at < dictRecord.size();) {
    Entry e;
    e.key = recordAt(at);
    at += e.key.size();
    e.value = recordAt(at);
    at += e.value.size();
    out.push_back(e);
  }
  return out;
}
QByteArray KeyRecord(const QByteArray& text) {
  // Builds a text record: length, type 8, then the bytes of the text. "SingleView" has 10
  // characters, so the length is 10 + 6 = 16, written as 10 00 00 00.
  QByteArray out(6, '\0');
  qToLittleEndian(uint32_t(text.size() + 6), out.data());
  qToLittleEndian(uint16_t(8), out.data() + 4);
  return out + text;
}

TEST_F(ViewerStatusTest, ArchiveWithoutFolderHasSevenEntries) {
  ViewerStatus s;
  s.SingleView = true;
  s.FirstIndex = 3;
  const auto entries = Entries(s.Archive());
  ASSERT_EQ(entries.size(), 7u);
  // The position counts as well as the content: a key written in another order fails here. Without
  // a folder there is no "Folder" key at all, rather than one with an empty value.
  const char* keys[] = {"class:ViewerStatus", "FirstIndex", "IconSize", "ImgSizePercent", "SingleView", "SortKey", "SortOrder"};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(entries[i].key, KeyRecord(keys[i])) << keys[i];
  // "class:ViewerStatus" has 18 characters, which with the 6 bytes of header makes 24.
  EXPECT_EQ(entries[0].key.size(), 24);
  // A truth value takes one byte after the header, so its record is 7 bytes long, with type 0B.
  EXPECT_EQ(entries[0].value, Hex("07 00 00 00 0B 00 01"));
  EXPECT_EQ(entries[4].key, Hex("10 00 00 00 08 00") + "SingleView");
  EXPECT_EQ(entries[4].value, Hex("07 00 00 00 0B 00 01"));
  // Eight bytes of payload and 6 of header make 14, or 0E. Type 05 holds the floating-point
  // percentage, here zero, and type 02 below holds an integer, with 3 in its lowest byte first.
  EXPECT_EQ(entries[3].value, Hex("0E 00 00 00 05 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(entries[1].value, Hex("0E 00 00 00 02 00 03 00 00 00 00 00 00 00"));
}

TEST_F(ViewerStatusTest, ArchiveOfFolders) {
  ViewerStatus s;
  const QByteArray path = QByteArray::fromStdString(MakeFolder("Pictures").native());
  s.Folder = OrvelFolderMng::NewOrvelFolder(path.toStdString());
  auto entries = Entries(s.Archive());
  ASSERT_EQ(entries.size(), 8u);
  // With a folder present, index 5 holds "Folder" where "SortKey" stood before, so the keys are
  // not in alphabetical order.
  EXPECT_EQ(entries[5].key, KeyRecord("Folder"));
  // An object record of class 1000 whose payload is the folder's path.
  QByteArray header = Hex("00 00 00 00 E8 03");
  // Fills in the length left as zeros above. A path of 20 bytes would give 26, or 1A 00 00 00.
  qToLittleEndian(uint32_t(path.size() + 6), header.data());
  EXPECT_EQ(entries[5].value, header + path);

  s.Folder = MakeFile<OrvelTrashFolder>();
  entries = Entries(s.Archive());
  ASSERT_EQ(entries.size(), 8u);
  // Bytes 4 and 5 are the record's type. EB 03 is 1003 in little-endian order, so the trash is
  // stored under its own class number and not under the 1000 of a plain folder.
  EXPECT_EQ(entries[5].value.mid(4, 2), Hex("EB 03"));
}

// A new entry takes icon size and sort from the static defaults at the moment it is made, which is
// why they are set before the provider is called.
TEST_F(ViewerStatusTest, NewEntryFromDefaults) {
  ViewerStatus::DefaultIconSize = 160;
  ViewerStatus::DefaultSortKey = 5;
  ViewerStatus::DefaultSortOrder = 2;
  auto entry = std::dynamic_pointer_cast<ViewerStatus>(ViewerStatusProvider().NewStatus());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->IconSize, 160);
  EXPECT_EQ(entry->SortKey, 5);
  EXPECT_EQ(entry->SortOrder, 2);
  EXPECT_EQ(entry->FirstIndex, 0);
  EXPECT_FALSE(entry->SingleView);
  EXPECT_FALSE(entry->Folder);
  EXPECT_EQ(entry->GetDisplayName(), MC::Msg_FileNotFound());
  EXPECT_EQ(entry->GetDebugString(), "[ViewerStatus Folder:Nil]");

  entry->Folder = OrvelFolderMng::NewOrvelFolder(MakeFolder("Pictures"));
  EXPECT_EQ(entry->GetDebugString(), "[ViewerStatus Folder:[OrvelFolder Pictures]]");
  EXPECT_EQ(entry->GetDisplayName(), "Pictures");
}

TEST_F(ViewerStatusTest, InitAppearanceCarriesSizeAndSortOnly) {
  auto previous = std::make_shared<ViewerStatus>();
  // The values all differ from those of a fresh entry, so a field that is carried over can be told
  // from one that is left alone.
  previous->SingleView = true;
  previous->FirstIndex = 40;
  previous->IconSize = 200;
  previous->SortKey = 8;
  previous->SortOrder = 2;
  ViewerStatus next;
  next.InitAppearance(previous);
  EXPECT_FALSE(next.SingleView);
  EXPECT_EQ(next.FirstIndex, 0);
  EXPECT_EQ(next.IconSize, 200);
  EXPECT_EQ(next.SortKey, 8);
  EXPECT_EQ(next.SortOrder, 2);

  // Another class (a history table's entry of another kind), or none, changes nothing.
  struct Other : ItemStatus {
    QString FullTypeName() const override { return "Other"; }
    QString GetDebugString() override { return {}; }
    QImage GetThumbnail() override { return {}; }
    void InitAppearance(const std::shared_ptr<ItemStatus>&) override {}
    void SetThumbnail(const QImage&) override {}
    void ToDefault() override {}
    QString GetDisplayName() override { return {}; }
    QString GetInfoText() override { return {}; }
    QByteArray Archive() override { return {}; }
    void InitWithArchive(const QByteArray&) override {}
  };
  ViewerStatus untouched;
  untouched.InitAppearance(std::make_shared<Other>());
  untouched.InitAppearance(nullptr);
  EXPECT_EQ(untouched.IconSize, 100);
}

TEST_F(ViewerStatusTest, RestoreRoundTripWithSelectionAndIcon) {
  const auto folder = MakeFolder("Pictures", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  ViewerStatus stored;
  stored.Folder = OrvelFolderMng::NewOrvelFolder(folder);
  stored.SingleView = true;
  stored.FirstIndex = 3;
  stored.IconSize = 180;
  stored.SortKey = 5;
  stored.SortOrder = 2;
  stored.ImgSizePercent = 37.5;

  ViewerStatus restored;
  restored.InitWithArchive(stored.Archive());
  ASSERT_TRUE(restored.Folder);
  // Restoring builds a folder object of its own for the same path instead of sharing the stored
  // one.
  EXPECT_NE(restored.Folder, stored.Folder);
  EXPECT_EQ(restored.Folder->TrueFolderItem(), folder);
  EXPECT_EQ(restored.FirstIndex, 3);
  EXPECT_EQ(restored.IconSize, 180);
  EXPECT_EQ(restored.SortKey, 5);
  EXPECT_EQ(restored.SortOrder, 2);
  EXPECT_EQ(restored.ImgSizePercent, 37.5);
  EXPECT_TRUE(restored.SingleView);
  // The selection comes from the stored index: FirstIndex 3 counts from 0, the folder's numbers
  // from 1, so item 4, d.jpg, is focused and is the only one selected.
  EXPECT_EQ(restored.Folder->GetFocusedNum(), 4);
  EXPECT_TRUE(restored.Folder->GetContentsAtNum(4)->IsSelected());
  EXPECT_EQ(restored.Folder->SelectionIndex(), std::vector<int64_t>{4});

  // The fixture's icon is a red square on a transparent ground. At 16 pixels it covers 4 to 11 in
  // both directions, so the corners must stay transparent and (8, 8) must be red.
  ASSERT_EQ(restored.Icon.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(restored.Icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(restored.Icon.pixel(15, 15)), 0);
  EXPECT_EQ(restored.Icon.pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_TRUE(log_.Take().filter("!").isEmpty());
}

// A folder that no longer exists is restored as an object that is empty and reports itself as
// missing, so a caller does not get a null pointer for it.
TEST_F(ViewerStatusTest, RestoreOfAMissingFolderGivesTheFactorysFolder) {
  ViewerStatus stored;
  stored.Folder = OrvelFolderMng::NewOrvelFolder(home_.Path() / "gone");
  ViewerStatus restored;
  restored.InitWithArchive(stored.Archive());
  ASSERT_TRUE(restored.Folder);
  EXPECT_EQ(restored.Folder->Count(), 0);
  EXPECT_FALSE(restored.Folder->Exists());
}

QByteArray ArchiveOf(const std::shared_ptr<Dictionary>& d) { return DictionaryServices::Dictionary_Description(d); }

TEST_F(ViewerStatusTest, RestoreWithMissingKeys) {
  ViewerStatus s;
  // Missing keys are not treated alike: FirstIndex falls back to 0, while IconSize keeps the value
  // the entry had. Neither case is logged as a failure.
  s.FirstIndex = 9;
  s.IconSize = 140;
  auto d = DictionaryServices::CreateSignedDict(s);
  d->SetValue("SortKey", 7);
  s.InitWithArchive(ArchiveOf(d));
  EXPECT_EQ(s.FirstIndex, 0);
  EXPECT_EQ(s.IconSize, 140);
  EXPECT_EQ(s.SortKey, 7);
  EXPECT_FALSE(s.Folder);
  EXPECT_TRUE(log_.Take().filter("!").isEmpty());
}

TEST_F(ViewerStatusTest, RestoreFailuresAreLoggedAndLeaveTheEntry) {
  ViewerWindowStatus window;
  // Three kinds of unusable input: no bytes at all, a proper archive of another class, and a text
  // record of one character that is no dictionary.
  const QByteArray foreign[] = {QByteArray(), window.Archive(), Hex("07 00 00 00 08 00 41")};
  for (const QByteArray& archive : foreign) {
    ViewerStatus s;
    s.FirstIndex = 5;
    s.IconSize = 150;
    // The entry of the previous round logged "ViewerStatus|Closed" when it was released. Without
    // emptying the log here, that row would pass the filter below and spoil the count.
    log_.Take();
    s.InitWithArchive(archive);
    EXPECT_EQ(s.FirstIndex, 5);
    EXPECT_EQ(s.IconSize, 150);
    const QStringList rows = log_.Take().filter("ViewerStatus|");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("!ViewerStatus|アーカイブの展開に失敗しました: Exception:")) << rows[0].toStdString();
  }
}

TEST_F(ViewerStatusTest, UnreadableSortIsIgnoredAndTheFolderStillRestored) {
  const auto folder = MakeFolder("Pictures");
  ViewerStatus s;
  auto d = DictionaryServices::CreateSignedDict(s);
  // A dictionary cannot be read as a number, so the sort fails while the rest of the archive is
  // sound. The entry keeps its own SortKey of 4, one row is logged, and the folder is restored all
  // the same.
  d->SetValue("SortKey", Variant(Dictionary::Create()));
  d->SetValue("Folder", Variant(OrvelFolderMng::NewOrvelFolder(folder)));
  s.SortKey = 4;
  s.InitWithArchive(ArchiveOf(d));
  ASSERT_TRUE(s.Folder);
  EXPECT_EQ(s.Folder->TrueFolderItem(), folder);
  EXPECT_EQ(s.SortKey, 4);
  const QStringList rows = log_.Take().filter("!");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("!ViewerStatus|unsuported sortkey/sortorder -- ignored: Exception:TypeMismatchException;"))
      << rows[0].toStdString();
}

TEST_F(ViewerStatusTest, Thumbnail) {
  ViewerStatus s;
  // Pictures are fitted into 256 by 256 with their proportions kept, and small ones are enlarged:
  // 1024 x 768 shrinks to a quarter, and 100 x 50 grows by 2.56 to 256 x 128.
  const struct {
    QSize in, out;
  } cases[] = {{{1024, 768}, {256, 192}}, {{100, 50}, {256, 128}}};
  for (const auto& c : cases) {
    QImage picture(c.in, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    s.SetThumbnail(picture);
    EXPECT_EQ(s.GetThumbnail().size(), c.out);
  }
  s.SetThumbnail(QImage());
  EXPECT_TRUE(s.GetThumbnail().isNull());
}

TEST_F(ViewerStatusTest, Defaults) {
  ViewerStatus s;
  s.IconSize = 120;
  s.SortKey = 8;
  s.SortOrder = 2;
  s.ToDefault();
  const auto d = ViewerStatus::GetDefaults();
  EXPECT_TRUE(DictionaryServices::CheckSignedDict(d, QStringLiteral("ViewerStatus:Defaults")));
  // Three defaults and the tag that names the kind of dictionary.
  EXPECT_EQ(d->Count(), 4);
  EXPECT_EQ(d->Value("DefaultIconSize").ToInt64(), 120);
  EXPECT_EQ(d->Value("DefaultSortKey").ToInt64(), 8);
  EXPECT_EQ(d->Value("DefaultSortOrder").ToInt64(), 2);

  // The tag decides whether a dictionary is read at all. With the tag of the window defaults the
  // 300 is ignored, although the key itself would fit; null is accepted and changes nothing.
  auto wrongTag = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerWindowStatus:Defaults"));
  wrongTag->SetValue("DefaultIconSize", 300);
  ViewerStatus::SetDefaults(wrongTag);
  ViewerStatus::SetDefaults(nullptr);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 120);

  auto onlySize = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerStatus:Defaults"));
  onlySize->SetValue("DefaultIconSize", 300);
  ViewerStatus::SetDefaults(onlySize);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 300);
  EXPECT_EQ(ViewerStatus::DefaultSortKey, 8);
  EXPECT_EQ(ViewerStatus::DefaultSortOrder, 2);

  auto badSort = DictionaryServices::CreateSignedDict(QStringLiteral("ViewerStatus:Defaults"));
  badSort->SetValue("DefaultSortKey", 1);
  // The sort key is taken before the sort order is read, and it is not rolled back when the order
  // fails: the key becomes 1 and the order remains 2.
  badSort->SetValue("DefaultSortOrder", Variant(Dictionary::Create()));
  ViewerStatus::SetDefaults(badSort);
  EXPECT_EQ(ViewerStatus::DefaultSortKey, 1);
  EXPECT_EQ(ViewerStatus::DefaultSortOrder, 2);
  const QStringList rows = log_.Take().filter("!");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(
      rows[0].startsWith("!DefaultViewerStatus|unsuported sortkey/sortorder -- ignored: Exception:TypeMismatchException;"))
      << rows[0].toStdString();
}

TEST_F(ViewerStatusTest, EveryReleasedEntryLogsClosed) {
  {
    ItemStatusTable table(std::make_shared<ViewerStatusProvider>());
    auto stack = std::make_shared<ItemStatusStack>(std::make_shared<ViewerStatusProvider>());
    // Discards what was logged while the table and the stack were built, so the next row can be
    // pinned to the insertion.
    log_.Take();
    table.InsertStack(stack, true, 0);
    // The spare entry of the spare stack.
    EXPECT_EQ(log_.Take(), QStringList{"ViewerStatus|Closed"});
  }
  // Leaving the block releases the table and the stack, and the two entries still alive log one
  // row each.
  EXPECT_EQ(log_.Take(), (QStringList{"ViewerStatus|Closed", "ViewerStatus|Closed"}));
}

}  // namespace
