// The printing manager, the print layout window and the service that reaches them, printing
// into PDF files that poppler's tools read back.
#include "export/ExportRegistration.h"
#include "export/PageGraphics.h"
#include "export/WinOrvelPrinting.h"
#include "export/orvelPrintingMng.h"

#include "files/FList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "fileops/OrvelFileViewSettings.h"
#include "messages/MC.h"
#include "panels/OrvelFileViewCell.h"
#include "viewer/ViewerServices.h"

#include "core/TextFileIO.h"
#include "support/FakeViewerServices.h"
#include "support/ImmutableFlag.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/WholeTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// QString::fromStdString reads the bytes as UTF-8, so path names with Japanese characters come
// through on a platform whose paths are UTF-8 bytes.
QString Str(const fs::path& p) { return QString::fromStdString(p.string()); }

// A page of w x h points with no margins, or Letter with 18-point side margins (576 x 792).
QPageLayout Page(double w, double h) {
  // ExactMatch keeps the odd sizes the tests compute. A fuzzy match could snap them to a nearby
  // standard paper, and cells counted to the point would no longer fit as planned.
  return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF());
}
QPageLayout Letter() {
  // The margins are given in points, so Letter's 612 x 792 loses 18 + 18 in width and nothing in
  // height. Printed content therefore starts at x = 18 on the sheet.
  return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(18, 0, 18, 0),
                     QPageLayout::Point);
}

// Runs pdfinfo to its end and reads the number after "Pages:". The result is -1 when no such line
// comes out, as for a missing PDF, so a failed read can't pass for a page count.
int PdfPages(const fs::path& pdf) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {Str(pdf)});
  info.waitForFinished(-1);
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(QString::fromUtf8(info.readAllStandardOutput()));
  return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// Page n of the PDF at 72 dpi: one pixel a point.
QImage PdfPage(const fs::path& pdf, int n) {
  // With -singlefile pdftoppm adds only the extension to this prefix, so page 2 lands in page2.png
  // beside the PDF. A second call for the same page number writes over the first one's file.
  const fs::path prefix = pdf.parent_path() / ("page" + std::to_string(n));
  QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                                 QString::number(n), QStringLiteral("-l"), QString::number(n),
                                                 QStringLiteral("-png"), QStringLiteral("-singlefile"), Str(pdf),
                                                 Str(prefix)});
  // The picture is loaded into memory here, so the caller may delete the PDF or render the page
  // anew. It is null if the file can't be read.
  return QImage(Str(prefix) + QStringLiteral(".png"));
}

// The size of every picture embedded in the PDF, in the order pdfimages lists them.
std::vector<QSize> PdfPictureSizes(const fs::path& pdf) {
  QProcess list;
  list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Str(pdf)});
  list.waitForFinished(-1);
  std::vector<QSize> sizes;
  // Rows are squeezed to single spaces and split, giving page, number, type, width and height as
  // columns 0 to 4. The heading has "type" in column 2, the dashed rule and the empty last line
  // are too short, and soft masks carry another type, so only real pictures are counted.
  for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QStringList columns = line.simplified().split(QLatin1Char(' '));
    if (columns.size() > 4 && columns[2] == QLatin1String("image"))
      sizes.emplace_back(columns[3].toInt(), columns[4].toInt());
  }
  return sizes;
}

// Colours apart enough to survive a round trip through a PDF.
const QColor kColors[] = {QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 30, 230), QColor(230, 230, 30),
                          QColor(30, 220, 220), QColor(220, 30, 220), QColor(120, 60, 0), QColor(0, 90, 120),
                          QColor(250, 140, 0), QColor(100, 0, 160)};

// The index of the listed colour near c, -1 for none (white, grey, text).
int ColorIndex(QColor c) {
  // The first listed colour within 24 of c on all three channels wins. The order doesn't matter:
  // the closest two, (30, 30, 230) and (100, 0, 160), are 70 apart in red and blue, so no c is
  // near both. The bound 10 must follow the length of kColors.
  for (int i = 0; i < 10; ++i) {
    const QColor k = kColors[i];
    if (std::abs(k.red() - c.red()) < 25 && std::abs(k.green() - c.green()) < 25 && std::abs(k.blue() - c.blue()) < 25)
      return i;
  }
  return -1;
}

// Base of the printing tests. Dialogs are answered by script and files go to a temp folder. A test
// first confirms a page setup, then sets the print answer, and only then starts the printing code,
// which asks for them as it runs. A dialog without an answer counts as cancelled.
class PrintingTest : public testing::Test {
 protected:
  // Prints into out.pdf of the temp folder, over pages from..to when given.
  void PrintToPdf(int from = 0, int to = 0) {
    // The answer runs later, when the print dialog would open, so from and to are captured by
    // value. It stays in force for later jobs until it is replaced.
    dialogs_->answerPrint = [this, from, to](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(Str(Pdf()));
      // With from at 0 the printer's range is left as it is and the whole job prints.
      if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
      }
      return true;
    };
  }
  void SetPageSetup(const QPageLayout& layout) {
    // Confirms one page setup, which the printing manager then keeps for later jobs. The ASSERT
    // needs a function returning void, which is why a fixture's constructor can use it only
    // through this helper.
    dialogs_->answerPageSetup = [layout](QPageLayout& asked) {
      asked = layout;
      return true;
    };
    ASSERT_TRUE(orvelPrintingMng::OpenPrinterSetup());
    // Clearing the answer makes any further page-setup dialog a cancelled one, so a test notices
    // when the manager asks again.
    dialogs_->answerPageSetup = nullptr;
  }
  fs::path Pdf() const { return temp_.Path() / "out.pdf"; }

  // A picture file of one colour.
  fs::path PictureFile(const std::string& name, QColor color, QSize size = QSize(60, 80)) {
    // The colour is what the tests later look for with ColorIndex. PNG is lossless, so any shift
    // in it comes from printing or scaling and not from this file.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    const fs::path file = temp_.Path() / name;
    EXPECT_TRUE(picture.save(Str(file), "PNG"));
    return file;
  }
  fs::path TextFile(const std::string& name, const std::string& text = "not a picture") {
    const fs::path file = temp_.Path() / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(file) << text;
    return file;
  }
  static void Settle() {
    // processEvents alone leaves deferred deletions waiting when no event loop is running, so they
    // are sent by hand. Without the second call a closed window would still exist and a QPointer
    // to it would not turn null.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Members outlive the derived fixtures' destructors, so the dialogs are still scripted while a
  // test's last window closes.
  TestSupport::ScopedDialogs dialogs_;
  TestSupport::ScopedTempDir temp_;
};

// ---- the manager

TEST_F(PrintingTest, ACancelledPageSetupDropsTheSetupAndIsAskedAgain) {
  // A confirmed setup comes first so that the cancel below has something to drop.
  SetPageSetup(Letter());
  EXPECT_FALSE(orvelPrintingMng::OpenPrinterSetup());  // cancelled after a confirmed one
  // Counted from here, the checks don't depend on how many dialogs the two steps above opened.
  const int asks = dialogs_->pageSetupAsks;
  EXPECT_EQ(orvelPrintingMng::PrintImgFiles(FList(PictureFile("a.png", Qt::red))), nullptr);
  EXPECT_EQ(dialogs_->pageSetupAsks, asks + 1);
  EXPECT_EQ(orvelPrintingMng::PrintImgFiles(FList()), nullptr);  // no files: nothing asked
  EXPECT_EQ(dialogs_->pageSetupAsks, asks + 1);

  // The print dialog without a setup makes none: the next preview asks for one.
  EXPECT_FALSE(orvelPrintingMng::GetPrinter());
  // The print dialog was asked once and the page setup not at all. The next line's ask brings the
  // total to asks + 2, which would be asks + 3 had GetPrinter asked for a setup too.
  EXPECT_EQ(dialogs_->printAsks, 1);
  EXPECT_FALSE(orvelPrintingMng::GetPrinterSetup());
  EXPECT_EQ(dialogs_->pageSetupAsks, asks + 2);

  // An empty folder opens no dialog.
  fs::create_directory(temp_.Path() / "empty");
  orvelPrintingMng::PrintOrvelFolder(MakeFile<OrvelFolder>(temp_.Path() / "empty"), 128);
  EXPECT_EQ(dialogs_->printAsks, 1);
}

// A contact sheet of 2 x 2 cells a page; each item's icon has its own colour.
class ContactSheetTest : public PrintingTest {
 protected:
  ContactSheetTest() {
    // The icon source is static and so shared by the whole process, which is why the destructor
    // resets it. An item named "03.txt" has stem "03", number 3 and colour kColors[2]; white
    // matches no listed colour.
    OrvelFile::SetIconSource([](const fs::path& item, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      const int number = QString::fromStdString(item.stem().string()).toInt();  // 0 for any other item
      icon.fill(number >= 1 && number <= 10 ? kColors[number - 1] : QColor(Qt::white));
      return icon;
    });
  }
  ~ContactSheetTest() override { OrvelFile::SetIconSource(nullptr); }

  // A folder of count items "01.txt" ...; the page takes 2 x 2 cells for icon size 128.
  std::shared_ptr<OrvelFolder> Folder(int count) {
    const fs::path folder = temp_.Path() / "items";
    fs::create_directory(folder);
    for (int i = 1; i <= count; ++i) {
      // The leading zero keeps name order and number order the same: unpadded, "10.txt" would sort
      // before "2.txt".
      const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".txt";
      std::ofstream(folder / name) << "item";
    }
    // The page is made exactly two cells wide and two high, from the view's own minimum sizes plus
    // 5, so four items fill it whatever those minimums are. cellW_ and cellH_ are kept for
    // ItemsOnPage, which therefore needs Folder to have run.
    const OrvelFileViewSettings cell(1, 1, 128);
    cellW_ = static_cast<int>(OrvelFileView::MinWidth(cell)) + 5;
    cellH_ = static_cast<int>(OrvelFileView::MinHeight(cell)) + 5;
    SetPageSetup(Page(2 * cellW_, 2 * cellH_));
    return MakeFile<OrvelFolder>(folder);
  }
  // The items (1-based, 0 for none) in the four cells of page n, read at each picture's middle.
  std::vector<int> ItemsOnPage(int n) {
    // At 72 dpi a pixel is a point, so the cell sizes serve directly as pixel positions. Cell 3,
    // for example, is column 1, row 1, with x = cellW_ + cellW_ / 2.
    const QImage page = PdfPage(Pdf(), n);
    std::vector<int> items;
    for (int cell = 0; cell < 4; ++cell) {
      const int x = (cell % 2) * cellW_ + cellW_ / 2;
      // The 128-high icon and 17 more below it are centred in the cell as one block, and 64 leads
      // from the block's top to the icon's middle.
      const int y = (cell / 2) * cellH_ + (cellH_ - 128 - 17) / 2 + 64;
      // ColorIndex counts from 0 and gives -1 for blank paper, so adding 1 yields the item's
      // number, or 0 for an empty cell.
      items.push_back(ColorIndex(page.pixelColor(x, y)) + 1);
    }
    return items;
  }

  int cellW_ = 0;
  int cellH_ = 0;
};

// Ten items at four a page make 4 + 4 + 2, so the third page ends with two empty cells and no
// fourth page may follow.
TEST_F(ContactSheetTest, TenItemsTakeThreePagesWithNoBlankSheetAfterThem) {
  const auto folder = Folder(10);
  PrintToPdf();
  orvelPrintingMng::PrintOrvelFolder(folder, 128);
  ASSERT_EQ(PdfPages(Pdf()), 3);
  EXPECT_EQ(ItemsOnPage(1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ItemsOnPage(3), (std::vector<int>{9, 10, 0, 0}));
}

// Page 2 starts at item (2 - 1) * 4 + 1 = 5. The PDF holds that page alone, so it is read back as
// page 1.
TEST_F(ContactSheetTest, AChosenPageRangePrintsOnlyItsItems) {
  const auto folder = Folder(10);
  PrintToPdf(2, 2);
  orvelPrintingMng::PrintOrvelFolder(folder, 128);
  ASSERT_EQ(PdfPages(Pdf()), 1);
  EXPECT_EQ(ItemsOnPage(1), (std::vector<int>{5, 6, 7, 8}));
}

// The items and the chosen range both run out exactly at the end of page 2, the point where one
// page break too many would add a blank sheet.
TEST_F(ContactSheetTest, EightItemsOverPagesOneToTwoEndWithTheSecondPage) {
  const auto folder = Folder(8);
  PrintToPdf(1, 2);
  orvelPrintingMng::PrintOrvelFolder(folder, 128);
  ASSERT_EQ(PdfPages(Pdf()), 2);
  EXPECT_EQ(ItemsOnPage(2), (std::vector<int>{5, 6, 7, 8}));
}

TEST_F(ContactSheetTest, ASheetPrintsTheSameWhateverTheWindowHasSelected) {
  const auto folder = Folder(4);
  std::vector<QImage> sheets;
  for (const bool select : {false, true}) {
    // On the second pass items 1, 3 and 4 are selected and 2 is not, so a sheet that drew
    // selection would show both states and differ from the first.
    for (int n = 1; n <= 4; ++n) folder->GetContentsAtNum(n)->SetSelect(select && n != 2);
    PrintToPdf();
    orvelPrintingMng::PrintOrvelFolder(folder, 128);
    sheets.push_back(PdfPage(Pdf(), 1));
    // Removing the PDF makes sure the second pass reads its own output.
    fs::remove(Pdf());
  }
  // Two null images compare equal, so the comparison below proves something only if the first page
  // could be read.
  ASSERT_FALSE(sheets[0].isNull());
  EXPECT_EQ(sheets[0], sheets[1]);
}

TEST_F(ContactSheetTest, APageTooSmallForOneCellPrintsNothing) {
  const auto folder = Folder(2);
  // Replaces the setup Folder made, so it has to come after it. A cell with a 128-point icon can't
  // fit into 100 x 100 points.
  SetPageSetup(Page(100, 100));
  PrintToPdf();
  orvelPrintingMng::PrintOrvelFolder(folder, 128);
  EXPECT_EQ(dialogs_->printAsks, 1);
  EXPECT_FALSE(fs::exists(Pdf()));
}

// ---- the print layout window

class LayoutWindowTest : public PrintingTest {
 protected:
  LayoutWindowTest() { SetPageSetup(Letter()); }
  ~LayoutWindowTest() override {
    // The pointer is already null if the test closed its window. Otherwise the window is closed
    // here and Settle deletes it before the base fixture's members go.
    if (window_) window_->close();
    Settle();
  }
  WinOrvelPrinting* Open(const std::vector<fs::path>& files) {
    FList list;
    // The files keep the order given, which decides the cells they land in. The result is also
    // held in window_, so a test can tell when the window has been deleted, and the raw pointer
    // returned must not be used after that.
    for (const fs::path& file : files) list.AddFile(file);
    window_ = orvelPrintingMng::PrintImgFiles(list);
    return window_;
  }
  std::vector<fs::path> Pictures(int count) {
    std::vector<fs::path> files;
    // Picture i gets kColors[i], so the index ColorIndex reads back is the picture's own; count
    // may be at most 10.
    for (int i = 0; i < count; ++i) files.push_back(PictureFile("p" + std::to_string(i) + ".png", kColors[i]));
    return files;
  }

  QPointer<WinOrvelPrinting> window_;
};

TEST_F(LayoutWindowTest, OffersSixLayoutsAndPreviewsTheChosenGrid) {
  // Seven pictures are one more than the 2 x 3 layout chosen below can show on its first page.
  WinOrvelPrinting* window = Open(Pictures(7));
  ASSERT_TRUE(window);
  QStringList rows;
  for (int i = 0; i < window->PopupMenu1()->count(); ++i) rows << window->PopupMenu1()->itemText(i);
  EXPECT_EQ(rows, (QStringList{"1画像/ページ", "4画像/ページ(2*2)", "6画像/ページ(2*3)", "9画像/ページ(3*3)",
                               "12画像/ページ(3*4)", "16画像/ページ(4*4)"}));
  EXPECT_EQ(window->windowTitle(), MC::PrintSetting());
  EXPECT_EQ(window->minimumSize(), QSize(475, 362));
  EXPECT_EQ(TestSupport::CutTexts(*window), QStringList());

  // A 230 x 324 canvas and a 576 x 792 page: a 229 x 316 preview, 4 rows of grey above and below.
  ASSERT_EQ(window->Canvas1()->size(), QSize(230, 324));
  EXPECT_EQ(window->PagePreviewImg.size(), QSize(229, 316));
  const QImage canvas = window->Canvas1()->grab().toImage();
  // The preview is centred: (324 - 316) / 2 = 4, so rows 0 to 3 and 320 to 323 are grey. Row 4 is
  // the first of the preview itself.
  for (int y : {0, 3, 320, 323}) EXPECT_EQ(canvas.pixelColor(100, y), QColor(200, 200, 200)) << y;
  EXPECT_EQ(canvas.pixelColor(100, 4), QColor(80, 80, 80));

  window->PopupMenu1()->setCurrentIndex(2);
  EXPECT_EQ(window->XCount, 2);
  EXPECT_EQ(window->YCount, 3);
  const QImage preview = window->PagePreviewImg;
  // Cells of ceil(229 / 2) x ceil(316 / 3); the seventh picture is on the next page.
  for (int cell = 0; cell < 6; ++cell) {
    // Cells are 115 x 106 pixels, so cell 5, in column 1 and row 2, is read at (115 + 57, 212 +
    // 53) = (172, 265).
    const QPoint middle((cell % 2) * 115 + 57, (cell / 2) * 106 + 53);
    EXPECT_EQ(ColorIndex(preview.pixelColor(middle)), cell) << cell;
  }
}

TEST_F(LayoutWindowTest, ATextFileLeavesItsCellToTheNextPicture) {
  WinOrvelPrinting* window = Open({TextFile("a.txt"), PictureFile("b.png", kColors[1])});
  window->PopupMenu1()->setCurrentIndex(1);
  // In the 2 x 2 layout a cell is 115 x 158 pixels, so (57, 79) is the middle of the first one.
  // The picture is second in the list yet stands there.
  EXPECT_EQ(ColorIndex(window->PagePreviewImg.pixelColor(57, 79)), 1);

  // Assigning the list directly doesn't redraw anything by itself, hence the explicit
  // UpdatePreview. With no picture placed, the page shows its backdrop, which changes from grey to
  // white between the two points read.
  window->ImgFileList = std::make_shared<FList>(TextFile("c.txt"));
  window->UpdatePreview();
  EXPECT_EQ(window->PagePreviewImg.pixelColor(5, 5), QColor(238, 238, 238));
  EXPECT_EQ(window->PagePreviewImg.pixelColor(25, 5), QColor(Qt::white));
}

TEST_F(LayoutWindowTest, TheMinimumResolutionFieldReadsItsLeadingNumber) {
  WinOrvelPrinting* window = Open(Pictures(1));
  QLineEdit* field = window->EFMinRes();
  EXPECT_EQ(window->MinResolution, 72);
  // Zero is marked by the warning colour and held at 1 while the box is on. The next entry shows
  // that the "dpi" suffix is optional and that a usable number brings the black text back.
  field->setText("0dpi");
  EXPECT_EQ(field->palette().color(QPalette::Text), QColor(255, 48, 0));
  EXPECT_EQ(window->MinResolution, 1);
  field->setText("150");
  EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(window->MinResolution, 150);
  // The event is sent straight to the field, so the test needs neither a shown window nor real
  // keyboard focus. Leaving the field is what puts the suffix back.
  QFocusEvent leave(QEvent::FocusOut);
  QCoreApplication::sendEvent(field, &leave);
  EXPECT_EQ(field->text(), "150dpi");

  window->CheckBox3()->setChecked(false);
  EXPECT_EQ(window->MinResolution, 1);
  EXPECT_TRUE(window->STInfo()->isHidden());
  field->setText("200dpi");  // still read while the box is off
  EXPECT_EQ(window->MinResolution, 200);
  field->setText("0dpi");
  window->CheckBox3()->setChecked(true);
  EXPECT_EQ(window->MinResolution, 0);
  EXPECT_FALSE(window->STInfo()->isHidden());
}

TEST_F(LayoutWindowTest, PrintsFourPicturesAPageOrOnePagePerPictureWhenRepeated) {
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat);
    WinOrvelPrinting* window = Open(Pictures(5));
    window->PopupMenu1()->setCurrentIndex(1);
    window->CheckBox4()->setChecked(repeat);
    PrintToPdf();
    window->PushButton1()->click();
    Settle();
    EXPECT_FALSE(window_);  // closed after printing
    // Five pictures at four a page need two pages. Repeated, each picture fills a page of its own,
    // which makes five.
    EXPECT_EQ(PdfPages(Pdf()), repeat ? 5 : 2);
    EXPECT_TRUE(dialogs_->alerts.empty());
    const QImage last = PdfPage(Pdf(), repeat ? 5 : 2);
    // The page's printable area starts 18 points from its left edge.
    EXPECT_EQ(ColorIndex(last.pixelColor(18 + 144, 198)), 4);
    // The 576 x 792 area splits into cells of 288 x 396, so the last cell's middle is (288 + 144,
    // 396 + 198) = (432, 594). Only the repeated job has the fifth picture there; otherwise it
    // stands alone in the first cell.
    EXPECT_EQ(ColorIndex(last.pixelColor(18 + 432, 594)), repeat ? 4 : -1);
    fs::remove(Pdf());
  }
}

TEST_F(LayoutWindowTest, EachPrintedPictureIsEmbeddedWithEveryPixel) {
  // A4 less 18-point margins and Letter, one picture a page or four, the photo as it is or
  // turned to its upright cell: the PDF holds each photo at its own size.
  struct Case {
    QSize photo;
    int layout;  // the layout pop-up's row
    bool turn;
    QSize embedded;
  };
  // The fourth photo is landscape in an upright cell, so it is turned and its sides swap. The last
  // is upright already and keeps its size although turning is on.
  const Case cases[] = {
      {QSize(1920, 1080), 0, false, QSize(1920, 1080)}, {QSize(3840, 2160), 0, false, QSize(3840, 2160)},
      {QSize(1920, 1080), 1, false, QSize(1920, 1080)}, {QSize(1920, 1080), 0, true, QSize(1080, 1920)},
      {QSize(1280, 1920), 1, true, QSize(1280, 1920)},
  };
  for (const QPageLayout& page : {Page(560, 806), Letter()}) {
    // Replaces the setup made in the fixture's constructor, and must be in place before Open
    // builds a window from it.
    SetPageSetup(page);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height() << " layout " << c.layout
                                      << (c.turn ? " turned" : "") << " on a page "
                                      << page.paintRect(QPageLayout::Point).width() << " wide");
      WinOrvelPrinting* window = Open({PictureFile("photo.png", kColors[4], c.photo)});
      ASSERT_TRUE(window);
      window->PopupMenu1()->setCurrentIndex(c.layout);
      window->CheckBox1()->setChecked(c.turn);
      PrintToPdf();
      window->PushButton1()->click();
      Settle();
      const std::vector<QSize> embedded = PdfPictureSizes(Pdf());
      ASSERT_EQ(embedded.size(), 1u);
      EXPECT_EQ(embedded[0], c.embedded) << embedded[0].width() << "x" << embedded[0].height();
      fs::remove(Pdf());
    }
  }
}

TEST_F(LayoutWindowTest, FilesThatFailAreReportedAndGatheredInANewPickup) {
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  // Stands in for the service that opens items: it only records each path and reports it as
  // handled, so the test learns which pickup the window wanted to show.
  struct Opener : OpenFolderItemService {
    bool IsAvailable() const override { return true; }
    OrvelViewersMng::OpenResult OpenFolderItem(const fs::path& item) override {
      opened.push_back(item);
      return OrvelViewersMng::OpenResult::Handled;
    }
    std::vector<fs::path> opened;
  };
  auto opener = std::make_shared<Opener>();
  ServiceScope scope = OpenFolderItemService::Install(opener);
  // The pickup's entries read back as file items, as the program registers them at start.
  OrvelFile::RegisterClass();
  const fs::path broken = TextFile("broken.png", "no picture inside");

  // Both rounds save into the same pickups folder, so the second finds the first name taken and
  // has to get "_2".
  for (const std::string expected : {"印刷に失敗した項目.pickup", "印刷に失敗した項目_2.pickup"}) {
    auto files = Pictures(2);
    // The unreadable file sits between two good ones, which shows that the job goes on after a
    // failure. One picture a page then gives two pages, with none left blank for the broken file.
    files.insert(files.begin() + 1, broken);
    WinOrvelPrinting* window = Open(files);
    PrintToPdf();
    dialogs_->alertAnswers = {AlertButton::Cancel};  // the pickup button
    dialogs_->alerts.clear();
    window->PushButton1()->click();
    Settle();
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_OrvelPrinting_FailPart());
    EXPECT_EQ(dialogs_->alerts[0].explanation, MC::FillMsg(MC::Msg_OrvelPrinting_FailPartDet(), {"1"}));
    EXPECT_EQ(PdfPages(Pdf()), 2);
    ASSERT_FALSE(opener->opened.empty());
    // The list of opened items grows over both rounds, so the last entry is the one this round
    // added.
    EXPECT_EQ(opener->opened.back(), SpFolders::Pickups() / expected);
    const auto pickup = MakeFile<OrvelPickUpFolder>(opener->opened.back());
    ASSERT_EQ(pickup->Count(), 1);
    EXPECT_EQ(pickup->GetContentsAtNum(1)->FolderItem(), broken);
    fs::remove(Pdf());
  }
}

// A PDF that cannot be written (a full disk, a folder that refuses it) is told with the
// system's reason, and no file, empty or cut, is left under the chosen name.
TEST_F(LayoutWindowTest, APdfThatCannotBeWrittenIsToldAndLeavesNoFile) {
  // Through the layout window, which lets go of the job: one alert naming the file.
  WinOrvelPrinting* window = Open({PictureFile("a.png", kColors[0])});
  PrintToPdf();
  {
    // The limit covers only the print call, so the checks after it run under normal conditions.
    // Writing past a process's file size limit fails with EFBIG, the reason the alert must carry.
    TestSupport::ScopedFileSizeLimit full(64);
    window->Print();
  }
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), {MC::Act_PrintImg()}));
  // The file as the user knows it, and the system's reason.
  EXPECT_EQ(dialogs_->alerts[0].explanation, Str(Pdf()) + QStringLiteral(": ") + TextFileIO::ErrnoText(EFBIG));
  EXPECT_FALSE(fs::exists(Pdf()));

  // The job's end says the same.
  struct Case {
    const char* label;
    bool full;  // else the folder is locked
  };
  // The full disk comes first because the locked case may skip the test, and a skip leaves the
  // function at once.
  for (const Case& c : {Case{"full disk", true}, Case{"locked folder", false}}) {
    SCOPED_TRACE(c.label);
    dialogs_->alerts.clear();
    PrintToPdf();
    const std::shared_ptr<PageGraphics> g = orvelPrintingMng::GetPrinter();
    ASSERT_TRUE(g);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(kColors[1]);
    g->DrawPicture(picture, QRectF(picture.rect()), QRectF(0, 0, 300, 200));
    // EndJob is called on the concrete printer type, so the pointer to the general interface has
    // to be cast down first.
    auto* printer = dynamic_cast<PrinterPageGraphics*>(g.get());
    ASSERT_TRUE(printer);
    TaskOutcome outcome;
    if (c.full) {
      TestSupport::ScopedFileSizeLimit full(64);
      outcome = printer->EndJob();
      EXPECT_EQ(outcome.reason, TextFileIO::ErrnoText(EFBIG));
    } else {
      // The folder is locked only after the picture has been drawn, so it is the end of the job
      // that meets the lock. The exact reason is left open here; it just has to be given.
      TestSupport::ScopedLock locked(temp_.Path());
      if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
      outcome = printer->EndJob();
      EXPECT_FALSE(outcome.reason.isEmpty());
    }
    EXPECT_TRUE(outcome.IsFailed());
    EXPECT_EQ(outcome.path, Str(Pdf()));
    EXPECT_FALSE(fs::exists(Pdf()));
  }
}

TEST_F(LayoutWindowTest, NothingPrintableSendsNoJob) {
  // Every picture unreadable: one alert naming each file and why.
  const fs::path x = TextFile("x.png", "junk"), y = TextFile("y.jpg", "junk");
  // "junk" is four bytes long, so the reason expected for both files is that the data is too
  // short, whatever the extension says.
  const QString tooShort = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") + MC::Msg_Picture_TooShort();
  WinOrvelPrinting* window = Open({x, y});
  PrintToPdf();
  window->PushButton1()->click();
  Settle();
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), {MC::Act_PrintImg()}));
  EXPECT_EQ(dialogs_->alerts[0].items,
            (QStringList{Str(x) + ": " + tooShort, Str(y) + ": " + tooShort}));
  EXPECT_FALSE(fs::exists(Pdf()));

  // Only text files: no message, and the window closes.
  dialogs_->alerts.clear();
  // The print answer set above is still in force, so if a job were started here it would leave a
  // PDF behind.
  Open({TextFile("notes.txt")});
  window_->PushButton1()->click();
  Settle();
  EXPECT_FALSE(window_);
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_FALSE(fs::exists(Pdf()));
}

TEST_F(LayoutWindowTest, GoneFilesAndACancelledPrintDialog) {
  // No print answer is scripted in this test, so the first Print meets a cancelled dialog. It
  // returns 1 and raises no alert, since the count checked further down is still one.
  WinOrvelPrinting* window = Open(Pictures(2));
  window->PopupMenu1()->setCurrentIndex(3);
  EXPECT_EQ(window->Print(), 1);  // print dialog cancelled: the choices stay
  EXPECT_EQ(window->XCount, 3);

  // The files vanish while the window still lists them. Print then returns 100 with its alert, and
  // OK closes the window all the same.
  for (const fs::path& file : window->ImgFileList->GetFiles()) fs::remove(file);
  EXPECT_EQ(window->Print(), 100);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_FileNotFound());
  window->PushButton1()->click();
  Settle();
  EXPECT_FALSE(window_);
}

// Escape cancels as キャンセル does, as in every other dialog; Return prints, as OK does.
TEST_F(LayoutWindowTest, EscapeAndCancelCloseWithoutPrintingReturnAndOKPrint) {
  const auto key = [](QWidget& w, int k) {
    // Sent directly to the window, the key press arrives whichever widget has the focus.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
  };
  struct Way {
    const char* name;
    bool prints;
    std::function<void(WinOrvelPrinting&)> leave;
  };
  const Way ways[] = {
      {"Escape", false, [&](WinOrvelPrinting& w) { key(w, Qt::Key_Escape); }},
      {"キャンセル", false, [](WinOrvelPrinting& w) { w.PushButton2()->click(); }},
      {"Return", true, [&](WinOrvelPrinting& w) { key(w, Qt::Key_Return); }},
      {"OK", true, [](WinOrvelPrinting& w) { w.PushButton1()->click(); }},
  };
  // The print dialog would be accepted for all four ways, so a missing PDF after Escape or キャンセル
  // means that no job was started, not that a dialog was cancelled.
  PrintToPdf();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Removing a file that isn't there is no error, so this also serves the first round and those
    // that follow a cancel.
    fs::remove(Pdf());
    WinOrvelPrinting* window = Open(Pictures(1));
    ASSERT_TRUE(window);
    window->show();
    way.leave(*window);
    Settle();
    EXPECT_EQ(fs::exists(Pdf()), way.prints);
    EXPECT_FALSE(window_);  // closed and deleted
  }
}

// ---- the service

TEST(PrintingService, ThePictureViewersPrintCommandPrintsOnePage) {
  TestSupport::ScopedDialogs dialogs;
  TestSupport::ScopedTempDir temp;
  ServiceScope scope = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportRegistration::Register();
  // Fetched only after Register, so the service tested is the one registration leaves in place.
  const auto service = PictureOutputService::Get();
  EXPECT_TRUE(service->CommandAvailable(PictureOutputService::Command::Printing));
  const fs::path pdf = temp.Path() / "picture.pdf";
  // This test has no fixture and scripts only the print dialog. The lambda refers to the local
  // pdf, which lives until the printing below is done.
  dialogs->answerPrint = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Str(pdf));
    return true;
  };
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(kColors[2]);
  service->PrintPicture(picture);
  EXPECT_EQ(PdfPages(pdf), 1);
}

// By hand, under Xvfb: ORVEL_SCREENSHOT_DIR=docs/screens ... --gtest_also_run_disabled_tests
// --gtest_filter=PrintingScreens.*
TEST(PrintingScreens, DISABLED_LayoutWindowScreenshot) {
  const QByteArray folder = qgetenv("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "ORVEL_SCREENSHOT_DIR names the folder to write into";
  TestSupport::ScopedDialogs dialogs;
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  TestSupport::ScopedTempDir dir;
  dialogs->answerPageSetup = [](QPageLayout& layout) {
    layout = Letter();
    return true;
  };
  ASSERT_TRUE(orvelPrintingMng::OpenPrinterSetup());
  FList files;
  for (int i = 0; i < 4; ++i) {
    // Four "photos": a sky, a sea and a shore in turned-about proportions.
    QImage photo(i % 2 ? QSize(480, 640) : QSize(640, 480), QImage::Format_RGB32);
    // The upper half is a sky that lightens downwards, the lower half takes its base colour from
    // i. All channels stay within 255: on a 480 x 640 photo the sky's green, for instance, runs
    // from 150 to 150 + 319 / 8 = 189.
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, y, y < photo.height() / 2 ? qRgb(90 + y / 6, 150 + y / 8, 230)
                                                     : qRgb(40 + i * 40, 120 + x / 12, 90 + i * 20));
    const fs::path file = dir.Path() / ("photo" + std::to_string(i) + ".png");
    ASSERT_TRUE(photo.save(Str(file)));
    files.AddFile(file);
  }
  QPointer<WinOrvelPrinting> window = orvelPrintingMng::PrintImgFiles(files);
  ASSERT_TRUE(window);
  window->PopupMenu1()->setCurrentIndex(1);
  window->CheckBox1()->setChecked(true);
  // Running an event loop for a second and a half lets the window lay itself out and paint before
  // it is grabbed.
  QEventLoop wait;
  QTimer::singleShot(1500, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_TRUE(window->grab().save(QString::fromUtf8(folder) + "/print-layout.png"));
  // No event loop runs after this, so the deletion that closing posts is sent by hand while the
  // scripted dialogs and temp folders still exist.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
