/*
 * Checks the kernel filter from its text form up to the menu that offers filter files.
 * PictureFilter reads and writes the text and filters a picture in place; TPicEditFilter runs it
 * as a cancellable task, takes its filter from a dialog's answer and is archived with that text.
 * The filter object carries run state, Progress and ShouldStop, beside its kernel, so repeated
 * runs and a cancel from another thread are checked as well. The menu tests write files into a
 * temporary library folder before starting the service that turns them into entries.
 */
#include "EditTaskTesting.h"

#include "picedit/PicEditMng.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PictureFilter.h"
#include "picedit/PictureFilterFileMenu.h"
#include "picedit/TPicEditFilter.h"
#include "picedit/WinFilterCustom_IF.h"

#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace CustomFilterTests {

namespace {

// An opaque picture whose every pixel differs, so a misplaced pixel shows.
QImage Numbered(int width, int height) {
  // At 5 x 4 the channels stay clear of both ends, red 20 to 140, green 10 to 130 and blue 200
  // down to 125, so a result of 0 or 255 comes from the filter.
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(20 + x * 30, 10 + y * 40, 200 - x * 9 - y * 13));
  return picture;
}

// Gives back a filter even for text that is refused; such a filter has a side below 1, which is
// what callers test.
std::shared_ptr<PictureFilter> FromText(const QByteArray& text) {
  auto filter = std::make_shared<PictureFilter>();
  filter->InitWithArchive(text);
  return filter;
}

// The picture is copied but the filter is not: a run changes the filter's Progress and ShouldStop,
// and tests read them afterwards.
QImage Applied(PictureFilter& filter, QImage picture) {
  filter.AcceptFilterToPicture(picture);
  return picture;
}

using EditTaskTesting::RunOn;

// Cells 5 and four times -1 add up to the weight 1, so flat areas keep their brightness. The
// amount 0.500 leaves half of the source in the result.
const char kSharpen[] = "3,1,0,-1,0,-1,5,-1,0,-1,0,0,0.500,";

}  // namespace

TEST(PictureFilterTest, SizeIsTheLargestOddSideAndTheKernelTheIdentity) {
  // Even sides drop to the next odd one, which has a middle cell. Negative sides and 100, which is
  // too large, give an empty kernel.
  const std::vector<std::pair<int64_t, int64_t>> sizes = {{4, 3}, {5, 5}, {1, 1}, {2, 1}, {0, 0}, {-3, 0}, {100, 0}};
  for (const auto& [asked, side] : sizes) {
    const PictureFilter filter(asked);
    EXPECT_EQ(filter.FilterSize(), side) << asked;
    ASSERT_EQ(filter.FilterTable.size(), size_t(side)) << asked;
    for (int64_t y = 0; y < side; ++y)
      for (int64_t x = 0; x < side; ++x)
        EXPECT_EQ(filter.FilterTable[y][x], x == (side - 1) / 2 && y == (side - 1) / 2 ? 1 : 0);
    // A new filter has weight 0, not 1; the loop below shows that 0 filters like 1 and is not used
    // as a divisor.
    EXPECT_EQ(filter.Weight, 0);
  }
  // The identity changes nothing, with weight 1 and with the weight 0 of a new filter.
  for (const double weight : {1.0, 0.0}) {
    PictureFilter identity(3);
    identity.Weight = weight;
    EXPECT_EQ(Applied(identity, Numbered(5, 4)), Numbered(5, 4)) << weight;
  }
  PictureFilter empty;
  // Without a kernel the run must return before touching anything, so the 7 has to survive.
  empty.Progress = 7;
  EXPECT_EQ(Applied(empty, Numbered(3, 3)), Numbered(3, 3));
  EXPECT_EQ(empty.Progress.load(), 7);
}

TEST(PictureFilterTest, TextFormReadsAndWritesBack) {
  auto sharpen = FromText(kSharpen);
  EXPECT_EQ(sharpen->FilterSize(), 3);
  // The table is row first, then column, in the order of the text.
  EXPECT_EQ(sharpen->FilterTable, (std::vector<std::vector<int64_t>>{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}));
  EXPECT_EQ(sharpen->Weight, 1);
  EXPECT_EQ(sharpen->PaintMode, 0);
  EXPECT_EQ(sharpen->Alpher, 0.5);
  EXPECT_EQ(sharpen->Archive(), QByteArray(kSharpen));

  // Read from text an even side is kept, unlike in the constructor, which would cut 4 to 3. Cell
  // 13 opens the last row, after three rows of four.
  auto four = FromText("4,2,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,3,0.25,");
  EXPECT_EQ(four->FilterSize(), 4);
  EXPECT_EQ(four->FilterTable[3][0], 13);
  EXPECT_EQ(four->PaintMode, 3);
  EXPECT_EQ(four->Archive(), QByteArray("4,2,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,3,0.250,"));

  // A weight with a fraction reads back the same; cells are truncated; junk reads 0; a last
  // field without its comma still counts and the fields after it read 0.
  auto odd = FromText("1,0.1,2.9,x,");
  EXPECT_EQ(odd->Weight, 0.1);
  EXPECT_EQ(odd->FilterTable[0][0], 2);
  EXPECT_EQ(odd->PaintMode, 0);
  EXPECT_EQ(FromText(odd->Archive())->Weight, 0.1);
  PictureFilter third(1);
  // A third has no short decimal form, so the weight must be written with enough digits to give
  // back the same double. The amount, in contrast, is written with three decimals.
  third.Weight = 1.0 / 3;
  EXPECT_EQ(FromText(third.Archive())->Weight, 1.0 / 3);
  auto cut = FromText("1,1,1,2");
  EXPECT_EQ(cut->PaintMode, 2);
  EXPECT_EQ(cut->Alpher, 0);
  EXPECT_EQ(FromText("2,1,1,1,1,1,0,0,")->FilterSize(), 2);
  // A negative side has no cells, so mode and amount follow the weight directly and are still
  // read.
  EXPECT_EQ(FromText("-1,1,4,0.5,")->PaintMode, 4);
  for (const char* none : {"", "0,", "150,1,", "abc"}) EXPECT_LT(FromText(none)->FilterSize(), 1) << none;
}

// A cell the dialog could not hold makes no filter, with the reason; the cells it can hold, even
// the largest kernel of its extremes or a vanishing weight, filter to the ends of the range.
TEST(PictureFilterTest, CellsOutsideTheDialogsRangeAreRefusedWhenRead) {
  struct Case {
    const char* text;
    const char* refused;  // the value named, or null when the text is accepted
  };
  // The bounds are those of a signed 32-bit integer, each tried with the last accepted and the
  // first refused value. One refused cell sits in the middle of a 3 x 3, so cells after the first
  // are checked too.
  const Case cases[] = {
      {"1,1,3E22,", "3E22"},
      {"1,1,-3E22,", "-3E22"},
      {"3,1,0,0,0,0,2147483648,0,0,0,0,", "2147483648"},
      {"1,1,-2147483649,", "-2147483649"},
      {"1,1,2147483647,", nullptr},
      {"1,1,-2147483648,", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PictureFilter filter;
    QString whyNot;
    EXPECT_EQ(filter.ReadText(c.text, &whyNot), c.refused == nullptr);
    if (c.refused) {
      // A refusal leaves no partly read kernel behind, and the reason quotes the cell as it was
      // written, 3E22 and not an expanded number.
      EXPECT_EQ(filter.FilterSize(), 0);
      EXPECT_TRUE(whyNot.contains(QStringLiteral("「") + QLatin1String(c.refused) + QStringLiteral("」")))
          << whyNot.toStdString();
      EXPECT_LT(FromText(c.text)->FilterSize(), 1);
    } else {
      EXPECT_EQ(filter.FilterSize(), 1);
      EXPECT_TRUE(whyNot.isEmpty());
    }
  }
  // The nine bytes as a file.
  TestSupport::ScopedTempDir folder;
  const std::filesystem::path file = folder.Path() / "huge.txt";
  {
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("1,1,3E22,");
  }
  PictureFilter fromFile;
  QString whyNot;
  EXPECT_FALSE(fromFile.InitWithFolderItem(file, &whyNot));
  EXPECT_EQ(fromFile.FilterSize(), 0);
  EXPECT_FALSE(whyNot.isEmpty());

  const QImage picture = Numbered(3, 2);  // no channel at 0
  struct Extreme {
    const char* name;
    int64_t cell;
    double weight;
    int64_t mode;
    QRgb expected;
  };
  // White in the last two rows shows that the paint mode is applied before limiting to 0 to 255.
  // Limited first, multiplying by 255 / 255 would return the source, and the difference to 0 would
  // as well. The multiplied case also needs source channels above 0.
  const Extreme extremes[] = {
      {"largest cells", PictureFilter::kMaxCell, 1, 0, qRgb(255, 255, 255)},
      {"smallest cells", PictureFilter::kMinCell, 1, 0, qRgb(0, 0, 0)},
      {"a vanishing weight, multiplied", 1, 1e-300, 1, qRgb(255, 255, 255)},
      {"a vanishing negative weight, difference", 1, -1e-300, 4, qRgb(255, 255, 255)},
  };
  for (const Extreme& e : extremes) {
    SCOPED_TRACE(e.name);
    PictureFilter filter(PictureFilter::kMaxSize);
    for (auto& row : filter.FilterTable) std::fill(row.begin(), row.end(), e.cell);
    filter.Weight = e.weight;
    filter.PaintMode = e.mode;
    const QImage result = Applied(filter, picture).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y)
      for (int x = 0; x < result.width(); ++x) EXPECT_EQ(result.pixel(x, y), e.expected) << x << "," << y;
  }
}

TEST(PictureFilterTest, NeighboursComeFromTheUnfilteredPictureWithEdgePixelsOutside) {
  // The cells lie over the picture as written: the top row's middle cell weights the neighbour
  // above, the middle row's first cell the one to the left.
  const QImage source = Numbered(5, 4);
  // With a single 1 above the centre, each pixel becomes its upper neighbour and the top row
  // repeats itself. Reading from the picture being written would instead smear row 0 down over the
  // whole image.
  const QImage up = Applied(*FromText("3,1,0,1,0,0,0,0,0,0,0,0,0,"), source);
  const QImage left = Applied(*FromText("3,1,0,0,0,1,0,0,0,0,0,0,0,"), source);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(up.pixel(x, y), source.pixel(x, std::max(y - 1, 0)));
      EXPECT_EQ(left.pixel(x, y), source.pixel(std::max(x - 1, 0), y));
    }

  // A box blur against an oracle that pads the picture with its edge pixels.
  auto box = FromText("3,9,1,1,1,1,1,1,1,1,1,0,0,");
  const QImage blurred = Applied(*box, source);
  // One pixel wider on each side than the 5 x 4 source, so padded (x + 1, y + 1) is source (x, y),
  // and offsets 0 to 2 below cover its 3 x 3 neighbourhood without bounds checks.
  QImage padded(7, 6, QImage::Format_ARGB32);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) padded.setPixel(x, y, source.pixel(std::clamp(x - 1, 0, 4), std::clamp(y - 1, 0, 3)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
          const QRgb p = padded.pixel(x + dx, y + dy);
          r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
      // Integer division matches the filter, which cuts the quotient and does not round it.
      EXPECT_EQ(blurred.pixel(x, y), qRgb(r / 9, g / 9, b / 9)) << x << "," << y;
    }
}

TEST(PictureFilterTest, PaintModesAndAmount) {
  const QImage source = Numbered(4, 3);
  // Mode 2 keeps the brighter of source and result, mode 3 the darker. Halving under mode 2 and
  // doubling under mode 3 therefore change nothing; swapping the modes below lets the filtered
  // values through.
  auto darken = FromText("1,2,1,2,0,");     // halves every channel, kept only where brighter
  auto brighten = FromText("1,0.5,1,3,0,");  // doubles, kept only where darker
  EXPECT_EQ(Applied(*darken, source), source);
  EXPECT_EQ(Applied(*brighten, source), source);
  brighten->PaintMode = 2;
  darken->PaintMode = 3;
  const QImage bright = Applied(*brighten, source);
  const QImage dark = Applied(*darken, source);
  auto difference = FromText("3,1,0,0,0,0,1,0,0,0,0,4,0,");
  const QImage black = Applied(*difference, source);
  auto multiply = FromText("1,1,1,1,0,");
  const QImage squared = Applied(*multiply, source);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const QRgb s = source.pixel(x, y);
      // Doubling passes the upper end in places: blue 200 at the first pixel becomes 400 and is
      // limited to 255.
      EXPECT_EQ(bright.pixel(x, y), qRgb(std::min(2 * qRed(s), 255), std::min(2 * qGreen(s), 255), std::min(2 * qBlue(s), 255)));
      EXPECT_EQ(dark.pixel(x, y), qRgb(qRed(s) / 2, qGreen(s) / 2, qBlue(s) / 2));
      EXPECT_EQ(black.pixel(x, y), qRgb(0, 0, 0));
      // Multiplying scales by 255 and cuts: red 20 gives 400 / 255 = 1.
      EXPECT_EQ(squared.pixel(x, y), qRgb(qRed(s) * qRed(s) / 255, qGreen(s) * qGreen(s) / 255, qBlue(s) * qBlue(s) / 255));
    }

  // The amount: 1 keeps the source whatever the kernel, 0.5 mixes about evenly.
  difference->Alpher = 1;
  EXPECT_EQ(Applied(*difference, source), source);
  // Alpher is the share of the source that stays. The difference alone is black, so half of the
  // source is left, with a tolerance of 2 for rounding.
  difference->Alpher = 0.5;
  const QImage mixed = Applied(*difference, source);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(qRed(mixed.pixel(x, y)), qRed(source.pixel(x, y)) / 2, 2) << x << "," << y;
}

TEST(PictureFilterTest, StopLeavesThePictureClearsTheFlagAndProgressEndsAtTheLastRow) {
  auto box = FromText("3,9,1,1,1,1,1,1,1,1,1,0,0,");
  // A stop set before the run is honoured once and then cleared, so the same filter works again on
  // the next call.
  box->ShouldStop = true;
  EXPECT_EQ(Applied(*box, Numbered(5, 4)), Numbered(5, 4));
  EXPECT_FALSE(box->ShouldStop);
  EXPECT_NE(Applied(*box, Numbered(5, 4)), Numbered(5, 4));
  // Progress is the current row times 100 over the height, and the last of 4 rows has index 3: 300
  // / 4 = 75. It does not reach 100 by itself.
  EXPECT_EQ(box->Progress.load(), 75);
}

TEST(CustomFilterTaskTest, FiltersItsInputAgainAndAgainAndWithoutAPictureIsCodeFour) {
  PictureFilter box(3);
  box.FilterTable = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  box.Weight = 9;
  auto task = MakeTask<TPicEditFilter>(QImage(), std::make_shared<PictureFilter>(box));
  EXPECT_EQ(task->TaskName(), MC::Act_ApplyFilter());
  // Two sizes through the same task show that nothing of the first picture is kept; the input is
  // released after a successful run.
  for (const QImage& picture : {Numbered(5, 4), Numbered(3, 6)}) {
    const QImage result = RunOn(*task, picture);
    EXPECT_EQ(result, Applied(box, picture));
    EXPECT_TRUE(task->ParamImg.isNull());
  }
  // From the second picture, with 6 rows: 500 / 6 = 83.
  EXPECT_EQ(task->GetProgress(), 83);

  // Made without a filter it carries the identity, which divides by 1.
  auto plain = MakeTask<TPicEditFilter>();
  EXPECT_EQ(plain->ParamFilter->FilterSize(), 3);
  // The task sets weight 1 itself, whereas a bare PictureFilter(3) starts at 0.
  EXPECT_EQ(plain->ParamFilter->Weight, 1);
  EXPECT_EQ(RunOn(*plain, Numbered(4, 4)), Numbered(4, 4));

  auto none = MakeTask<TPicEditFilter>();
  EXPECT_TRUE(RunOn(*none, QImage()).isNull());
  EXPECT_EQ(none->Outcome(), TaskOutcome::NoInput());
}

TEST(CustomFilterTaskTest, CancelStopsTheFilterAndKeepsThePicture) {
  auto before = MakeTask<TPicEditFilter>(QImage(), FromText("3,9,1,1,1,1,1,1,1,1,1,0,0,"));
  // Cancelled before its start, the task gives no picture, and no row is counted as progress.
  before->ReqCancel();
  EXPECT_TRUE(RunOn(*before, Numbered(4, 4)).isNull());
  EXPECT_EQ(before->GetProgress(), 0);

  // A cancel from another thread while the filter runs (a wide kernel, so that the run lasts
  // long after the cancel): the filter sees it at its next row.
  auto wide = std::make_shared<PictureFilter>(31);
  for (auto& row : wide->FilterTable) std::fill(row.begin(), row.end(), 1);
  wide->Weight = 31 * 31;
  auto during = MakeTask<TPicEditFilter>(QImage(), wide);
  // Ends the waiting thread if the run finishes without the progress it waits for; otherwise join
  // would never return.
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done && during->GetProgress() < 10) std::this_thread::yield();
    during->ReqCancel();
  });
  const QImage source = Numbered(300, 400);
  const QImage result = RunOn(*during, source);
  done = true;
  canceller.join();
  EXPECT_TRUE(result.isNull());
  // Unlike after a successful run, the input stays in the task.
  EXPECT_EQ(during->ParamImg, source);
  EXPECT_GE(during->GetProgress(), 10);
  // An uninterrupted run over 400 rows would end at 39900 / 400, cut to 99, so a lower value
  // proves that it stopped early.
  EXPECT_LT(during->GetProgress(), 99);
}

TEST(CustomFilterTaskTest, ArchiveCarriesTheTextFormAndACopyFiltersTheSame) {
  PicEditRegistration::Register();
  auto task = MakeTask<TPicEditFilter>(QImage(), FromText(kSharpen));
  EXPECT_EQ(ClassRegistry::IdentifierOf(*task), TPicEditFilter::kClassId);
  // The archive is itself a dictionary: a marker entry names the class, and the filter sits in it
  // as plain text form.
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->Value("Class:TPicEditFilter").ToBoolean());
  EXPECT_EQ(dict->Value("ParamFilter").ToText(), QByteArray(kSharpen));
  auto copy = std::dynamic_pointer_cast<TPicEditFilter>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(RunOn(*copy, Numbered(5, 5)), RunOn(*task, Numbered(5, 5)));

  // The filter entry is required when reading back; the task throws and does not fall back to the
  // identity.
  dict->Remove("ParamFilter");
  EXPECT_THROW(copy->InitWithArchive(DictionaryServices::Dictionary_Description(dict)), KeyNotFoundException);
}

namespace {

// Answers without a window: ShowModal returns at once and the settings are those given to the
// constructor. The 2 x 2 preview only has to be non-null, so a test can see whether the task took
// it over.
class ScriptedFilterDialog : public WinFilterCustom_IF {
 public:
  explicit ScriptedFilterDialog(std::shared_ptr<Dictionary> answer) : answer_(std::move(answer)) {}
  void SetPreviewSource(const QImage& picture) override { preview_ = picture.copy(0, 0, 2, 2); }
  void ShowModal() override {}
  std::shared_ptr<Dictionary> GetSettingDict() override { return answer_; }
  QImage GetPreviewOfresult() override { return preview_; }
  void CloseSetting() override {}

 private:
  std::shared_ptr<Dictionary> answer_;
  QImage preview_;
};

}  // namespace

TEST(CustomFilterTaskTest, DialogAnswerReplacesTheFilterOnlyAfterOk) {
  for (const bool ok : {true, false}) {
    auto answer = Dictionary::Create();
    answer->SetValue("UserSelectedOK", ok);
    // The sharpening text is present in both rounds, so UserSelectedOK alone decides whether the
    // task takes it.
    answer->SetValue("FilterString", QByteArray(kSharpen));
    answer->SetValue("EditFunctionName", QByteArray("FilterCustom"));
    const ServiceScope scope =
        WinFilterCustom_IF::SetFactory([answer](QWidget*) { return std::make_unique<ScriptedFilterDialog>(answer); });
    auto task = MakeTask<TPicEditFilter>();
    EXPECT_EQ(task->OpenSettingWindow(Numbered(4, 4)), ok);
    EXPECT_EQ(task->ParamFilter->Archive(), ok ? QByteArray(kSharpen) : QByteArray("3,1,0,0,0,0,1,0,0,0,0,0,0.000,"));
    // After a cancel the task must not keep the dialog's preview either.
    EXPECT_EQ(task->GetPreviewOfResult().isNull(), !ok);
  }
  // Without a dialog maker (the registration may have installed the real one) no settings.
  const ServiceScope none = WinFilterCustom_IF::SetFactory(nullptr);
  EXPECT_FALSE(MakeTask<TPicEditFilter>()->OpenSettingWindow(Numbered(4, 4)));
}

class FilterMenuTest : public ::testing::Test {
 protected:
  FilterMenuTest() {
    MenuModel::Shared().Clear();
    QMenu* picture = MenuModel::Shared().AddMenu(QStringLiteral("PicMenu"), QStringLiteral("Picture"));
    QMenu* filters = MenuModel::Shared().AddSubmenu(picture, QStringLiteral("MPicFilter"), QStringLiteral("Filter"));
    // Index 0 is the fixed placeholder; entries made from files count from 1, which is why Entries
    // starts there.
    MenuModel::Shared().AddArrayItem(filters, QStringLiteral("MPicFilterItem"), 0, QStringLiteral("(Filter)"), true);
    filters->addSeparator();
    MenuModel::Shared().AddItem(filters, QStringLiteral("MPicFilterEdit"), QStringLiteral("Custom..."), true);
    PicEditRegistration::Register();
    // Creates the library but not the Filter folder inside it; a test that writes filters has to
    // make that first.
    std::filesystem::create_directories(Library());
  }
  ~FilterMenuTest() override { MenuModel::Shared().Clear(); }

  std::filesystem::path Library() const { return data_.Path() / "orvel" / "OrvelLibrary"; }
  void Write(const char* name, const QByteArray& text) {
    QFile file(QString::fromStdString((Library() / "Filter" / name).string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // Walks the indexes until one has no item. An item of another class becomes a null pointer in
  // the list, which the test's ASSERT_TRUE reports.
  std::vector<PictureFilterFileMenu*> Entries() {
    std::vector<PictureFilterFileMenu*> entries;
    for (int64_t i = 1; QAction* item = MenuModel::Shared().Item(QStringLiteral("MPicFilterItem"), i); ++i)
      entries.push_back(qobject_cast<PictureFilterFileMenu*>(item));
    return entries;
  }

  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::LogCapture log_;
};

TEST_F(FilterMenuTest, TxtFilesBecomeEntriesAndOnlyUsableOnesShow) {
  std::filesystem::create_directories(Library() / "Filter");
  // Only the first line of a menu file counts, unlike in the dialog's Open, which reads the cells
  // across line breaks.
  Write("a.txt", "1,1,2,0,0,\nignored second line");
  Write("B.TXT", QByteArray(kSharpen) + "\r\n");
  Write("c.text", kSharpen);
  Write("d", kSharpen);
  Write("empty.txt", "");
  Write("zero.txt", "0,\n");
  Write("huge.txt", "1,1,3E22,");
  // Reads the folder, so the files must be written by now.
  PictureEditService::Get()->InitPicEditMng();

  // The refused kernel is logged with its file.
  const QStringList refusals = log_.Take(QStringLiteral("!PictureFilterFileMenu|"));
  ASSERT_EQ(refusals.size(), 1);
  EXPECT_TRUE(refusals[0].contains(QStringLiteral("huge.txt: ")) && refusals[0].contains(QStringLiteral("「3E22」")))
      << refusals[0].toStdString();
  const std::vector<PictureFilterFileMenu*> entries = Entries();
  // The extension is matched without regard to case: a.txt, B.TXT, empty.txt, zero.txt and
  // huge.txt get entries, c.text and d do not. The three without a usable kernel exist but stay
  // hidden.
  ASSERT_EQ(entries.size(), 5u);
  QStringList shown;
  for (PictureFilterFileMenu* entry : entries) {
    ASSERT_TRUE(entry);
    entry->EnableMenu();
    EXPECT_FALSE(entry->isEnabled());
    if (entry->isVisible()) shown << entry->text();
  }
  // Capitals sort before small letters here, so B.TXT is entry 1 and a.txt entry 2, the numbers
  // used below.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt")}));

  // The filter command's task carries the entry's filter.
  const auto service = PictureEditService::Get();
  ASSERT_TRUE(service->PictureFilterMenuGetFilter(1));
  const auto task = std::dynamic_pointer_cast<TPicEditFilter>(service->Filter(service->PictureFilterMenuGetFilter(1)));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->ParamFilter->Archive(), QByteArray("3,1,0,-1,0,-1,5,-1,0,-1,0,0,0.500,"));
  EXPECT_EQ(std::dynamic_pointer_cast<PictureFilter>(service->PictureFilterMenuGetFilter(2))->Archive(),
            QByteArray("1,1,2,0,0.000,"));
  // 0 is the placeholder, 3 an existing entry without a usable kernel, and 9 lies past the end;
  // each gives no filter.
  EXPECT_FALSE(service->PictureFilterMenuGetFilter(0));
  EXPECT_FALSE(service->PictureFilterMenuGetFilter(3));
  EXPECT_FALSE(service->PictureFilterMenuGetFilter(9));
}

TEST_F(FilterMenuTest, NoFilterFolderLeavesTheFixedItems) {
  PictureEditService::Get()->InitPicEditMng();
  EXPECT_TRUE(Entries().empty());
  // The three are the placeholder, the separator and the Custom item. An absent folder is normal
  // and must not be logged as an error.
  EXPECT_EQ(MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"))->actions().size(), 3);
  EXPECT_TRUE(log_.Take(QStringLiteral("!")).isEmpty());
}

}  // namespace CustomFilterTests
