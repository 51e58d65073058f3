/*
 * Lets the user choose how picture files are laid out on paper, shows the first page on screen and
 * sends the files to the printer. The controls write their choices into public fields, and both
 * UpdatePreview and Print hand these to a PicturePagePrinter, one drawing into an image, the other
 * onto the page graphics from the print dialog. The canvas paints whatever PagePreviewImg holds at
 * that moment. ImgFileList comes from the caller: without it no preview is built and Print returns
 * 100.
 */
#include "export/WinOrvelPrinting.h"

#include "export/PageGraphics.h"
#include "export/PicturePagePrinter.h"
#include "export/orvelPrintingMng.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "files/OrvelFile.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/OSLib.h"
#include "tasks/JobFailures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The positions given in the constructor assume a window of exactly this size, and resizeEvent
// measures its offsets from it. Changing either number means placing the controls anew.
constexpr int kPrintWindowWidth = 475;  // room for the longest check box's text
constexpr int kPrintWindowHeight = 362;
const QRect kPreviewCanvasPlace(16, 14, 230, 324);

// The page preview: grey, with the window's preview picture centred on it.
class PagePreviewCanvas : public QWidget {
 public:
  PagePreviewCanvas(WinOrvelPrinting* window) : QWidget(window), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(200, 200, 200));
    // Read from the window at each paint, so code that replaces PagePreviewImg must call update()
    // on the canvas afterwards.
    const QImage& preview = window_->PagePreviewImg;
    if (preview.isNull()) return;
    // A preview 200 wide on a canvas 230 wide starts at 15. Until a pending rebuild has run, the
    // picture may be larger than the canvas; the offset is then negative and both sides are cut
    // equally.
    painter.drawImage(QPointF((width() - preview.width()) * 0.5, (height() - preview.height()) * 0.5), preview);
  }

 private:
  WinOrvelPrinting* window_;
};

// The number the text starts with, as a user types it ("150dpi" is 150); 0 when none.
double LeadingDpiNumber(const QString& text) {
  // Group 1 takes the sign and the number without the leading blanks: " -3.5x" gives -3.5 and
  // ".5dpi" gives 0.5, while "dpi72" has no number at its start and gives 0.
  static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)))"));
  const QRegularExpressionMatch match = number.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

}  // namespace

WinOrvelPrinting::WinOrvelPrinting(QWidget* parent) : QDialog(parent) {
  // Closing deletes the window, so it has to be created with new, and a pointer kept elsewhere
  // dangles after OK or Cancel.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(MC::PrintSetting());
  resize(kPrintWindowWidth, kPrintWindowHeight);
  // As the window cannot get smaller than its design size, the offsets in resizeEvent are not
  // negative and the canvas keeps at least its first size.
  setMinimumSize(kPrintWindowWidth, kPrintWindowHeight);
  setMaximumSize(32000, 32000);

  canvas_ = new PagePreviewCanvas(this);
  canvas_->setGeometry(kPreviewCanvasPlace);
  auto label = [this](const QString& text, const QRect& place) {
    auto* l = new QLabel(text, this);
    l->setGeometry(place);
    return l;
  };
  auto checkBox = [this](const QString& text, const QRect& place, bool on) {
    auto* box = new QCheckBox(text, this);
    box->setGeometry(place);
    box->setChecked(on);
    return box;
  };
  label(MC::Layout_c(), QRect(258, 14, 144, 20));
  label(MC::ImgDirectionAndSize_c(), QRect(258, 79, 144, 20));
  turn_ = checkBox(MC::AutoTurnImg(), QRect(279, 106, 153, 20), false);
  removeMargin_ = checkBox(MC::CutoffMargin(), QRect(279, 133, 190, 20), false);
  label(MC::Option_c(), QRect(258, 165, 144, 20));
  // On, with 72dpi in the field beside it, to agree with the initial MinResolution of 72. No
  // handler runs while the window is built, so a changed start value here needs the same change in
  // the header.
  minResOn_ = checkBox(MC::MinResolution(), QRect(280, 218, 95, 22), true);
  minRes_ = new QLineEdit(QStringLiteral("72dpi"), this);
  minRes_->setGeometry(377, 218, 60, 22);
  repeat_ = checkBox(MC::LayoutAsTile(), QRect(280, 191, 140, 20), false);
  layout_ = new QComboBox(this);
  layout_->setGeometry(279, 42, 152, 20);
  ok_ = new QPushButton(MC::OK(), this);
  ok_->setGeometry(362, 318, 80, 20);
  ok_->setDefault(true);
  cancel_ = new QPushButton(MC::Cancel(), this);
  cancel_->setGeometry(270, 318, 80, 20);
  info_ = label(MC::Msg_OrvelPrinting_MinResolutionNote(), QRect(282, 248, 153, 49));
  info_->setWordWrap(true);
  QFont infoFont = info_->font();
  infoFont.setItalic(true);
  infoFont.setPixelSize(10);
  info_->setFont(infoFont);

  struct Row {
    int w;
    int h;
  };
  // The size travels as the item's data and the text is only for reading: Row{2, 3} shows 6
  // pictures with "(2*3)" and later gives XCount 2 and YCount 3. The single picture gets no
  // suffix.
  for (const Row row : {Row{1, 1}, Row{2, 2}, Row{2, 3}, Row{3, 3}, Row{3, 4}, Row{4, 4}}) {
    QString text = MC::FillMsg(MC::NImgPerPage(), {QString::number(row.w * row.h)});
    if (row.w > 1 || row.h > 1) text += QStringLiteral("(%1*%2)").arg(row.w).arg(row.h);
    layout_->addItem(text, QSize(row.w, row.h));
  }
  layout_->setCurrentIndex(0);

  // Resizes come in bursts: one rebuild after the burst.
  rebuild_ = new QTimer(this);
  rebuild_->setSingleShot(true);
  rebuild_->setInterval(0);
  connect(rebuild_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { UpdatePreview(); }); });

  // Connected only after the list is filled and its first row chosen, since both change the index
  // and would otherwise start a preview during construction.
  connect(layout_, &QComboBox::currentIndexChanged, this, [this] { ErrMng::Guarded([this] { LayoutChanged(); }); });
  connect(turn_, &QCheckBox::toggled, this, [this](bool on) {
    ErrMng::Guarded([this, on] {
      // A caller that sets the field first and then the box to match causes no second rebuild.
      if (on == ShouldTurn) return;
      ShouldTurn = on;
      UpdatePreview();
    });
  });
  connect(removeMargin_, &QCheckBox::toggled, this, [this](bool on) {
    ErrMng::Guarded([this, on] {
      if (on == ShouldRemoveMargin) return;
      ShouldRemoveMargin = on;
      UpdatePreview();
    });
  });
  connect(repeat_, &QCheckBox::toggled, this, [this](bool on) {
    ErrMng::Guarded([this, on] {
      ShouldRepeat = on;
      UpdatePreview();
    });
  });
  connect(minResOn_, &QCheckBox::toggled, this, [this](bool on) { MinResolutionSwitched(on); });
  connect(minRes_, &QLineEdit::textChanged, this, [this](const QString& text) { MinResolutionEdited(text); });
  minRes_->installEventFilter(this);
  connect(ok_, &QPushButton::clicked, this, [this] {
    ErrMng::Guarded([this] {
      // 1 means the print dialog gave no printer; the window then stays open with its choices for
      // another try. Both 0 and 100 close it.
      if (Print() != 1) close();
    });
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

WinOrvelPrinting::~WinOrvelPrinting() = default;

void WinOrvelPrinting::LayoutChanged() {
  const QSize size = layout_->currentData().toSize();
  // With no row selected the data is no valid size, and the earlier counts stay.
  if (size.isValid()) {
    XCount = size.width();
    YCount = size.height();
  }
  // The counts are public fields, so they are raised to at least 1 here, which leaves the page at
  // least one cell.
  XCount = std::max<int64_t>(XCount, 1);
  YCount = std::max<int64_t>(YCount, 1);
  UpdatePreview();
}

void WinOrvelPrinting::MinResolutionEdited(const QString& text) {
  const double v = LeadingDpiNumber(text);
  QPalette palette = minRes_->palette();
  // Red marks text without a usable number while it is being typed; the text itself is left alone
  // until the field loses the focus.
  palette.setColor(QPalette::Text, v <= 0 ? QColor(255, 48, 0) : QColor(Qt::black));
  minRes_->setPalette(palette);
  // The fraction is dropped and the result is at least 1: "72.9dpi" gives 72, "-5" gives 1.
  MinResolution = static_cast<int64_t>(std::max(v, 1.0));
}

void WinOrvelPrinting::MinResolutionSwitched(bool on) {
  info_->setVisible(on);
  // A bound of 1 stands for no limit. Switching on reads the field again, so the number typed
  // there earlier returns.
  MinResolution = on ? static_cast<int64_t>(LeadingDpiNumber(minRes_->text())) : 1;
}

bool WinOrvelPrinting::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the field replaces the typed text with the number in use: "150.7 dots" becomes
  // "150dpi". The new text passes through MinResolutionEdited again, which also turns red text
  // black. The event itself still goes on to the base class.
  if (watched == minRes_ && event->type() == QEvent::FocusOut)
    minRes_->setText(QString::number(MinResolution) + QStringLiteral("dpi"));
  return QDialog::eventFilter(watched, event);
}

void WinOrvelPrinting::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The canvas follows every edge; the rest keep their distance to the bottom-right corner.
  const int dx = width() - kPrintWindowWidth;
  const int dy = height() - kPrintWindowHeight;
  canvas_->setGeometry(kPreviewCanvasPlace.adjusted(0, 0, dx, dy));
  // The headings have no member pointers, so the controls are found as children. Direct children
  // only: the inner widgets of a combo box are placed by the box itself.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == canvas_) continue;
    // The first resize stores each control's original place, before anything has moved it. Later
    // moves start from that place and so do not add up.
    QVariant home = child->property("homePlace");
    if (!home.isValid()) {
      home = child->geometry();
      child->setProperty("homePlace", home);
    }
    // In a window of 575 x 400 the offsets are 100 and 38, and the OK button goes from (362, 318)
    // to (462, 356).
    child->move(home.toRect().topLeft() + QPoint(dx, dy));
  }
  // Starting a waiting timer again only restarts it. Qt also sends a resize event when the window
  // is first shown, so the first preview comes from here, and ImgFileList should be set before the
  // event loop runs again.
  rebuild_->start();
}

QImage WinOrvelPrinting::NewPreviewPicture(int64_t w, int64_t h) {
  QImage pic;
  try {
    pic = MPicMng::NewMPicture(w, h, 32, 1, 1);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("WinOrvelPrinting"), QStringLiteral("NewPreviewPicture: ") + ErrMng::ExceptionText(e));
    return {};
  }
  QPainter painter(&pic);
  const QColor grey(238, 238, 238);
  for (int64_t y = 0; y <= h; y += 20) {
    for (int64_t x = 0; x <= w; x += 20) {
      // Squares whose column and row add up to an even number are grey: (0, 0) and (20, 20), but
      // not (20, 0). Those reaching past the right or bottom edge are clipped by the painter.
      if ((x / 20 + y / 20) % 2 == 0) painter.fillRect(QRect(int(x), int(y), 20, 20), grey);
    }
  }
  return pic;
}

void WinOrvelPrinting::UpdatePreview() {
  if (!ImgFileList || ImgFileList->Count() == 0) return;
  const std::optional<QPageLayout> ps = orvelPrintingMng::GetPrinterSetup();
  if (!ps) return;
  const QSizeF printable = PrintPlatform::PrintableSize(*ps);
  const auto pw = static_cast<int64_t>(printable.width());
  const auto ph = static_cast<int64_t>(printable.height());
  if (pw < 1 || ph < 1) return;
  // The smaller ratio makes the whole page fit: a printable area of 400 x 648 on a canvas of 230 x
  // 324 gives 0.575 and 0.5, so the preview is 200 x 324.
  const auto scale = static_cast<float>(std::min(static_cast<double>(canvas_->width()) / static_cast<double>(pw),
                                                 static_cast<double>(canvas_->height()) / static_cast<double>(ph)));
  const auto w = static_cast<int64_t>(static_cast<double>(pw) * static_cast<double>(scale));
  const auto h = static_cast<int64_t>(static_cast<double>(ph) * static_cast<double>(scale));

  // Dropped before the new picture is made, so a failure below leaves a plain grey canvas instead
  // of a page with outdated options.
  PagePreviewImg = QImage();
  QImage pic = NewPreviewPicture(w, h);
  if (pic.isNull()) {
    ErrMng::Error(MC::Msg_OrvelPrinting_NotEnoughMemory());
    return;
  }
  {
    // The printer and its graphics end with this block, before the frame is drawn, because Qt
    // allows one painter at a time on an image.
    PicturePagePrinter printer(std::make_shared<PicturePageGraphics>(pic), XCount, YCount);
    // The preview shows the layout; the resolution bound only matters on paper.
    printer.MinResolution = 1;
    printer.ShouldRemoveMargin = ShouldRemoveMargin;
    printer.ShouldTurnImg = ShouldTurn;
    printer.ShouldRepeat = ShouldRepeat;
    const int64_t count = ImgFileList->Count();
    int64_t i = 0;
    // Looks at no more files than the page has cells, six for 2 x 3, however long the list is.
    for (int64_t step = 0; step < XCount * YCount && i < count; ++step, ++i) {
      const std::filesystem::path item = ImgFileList->GetFileAtIndex(i);
      if (item.empty() || !BasicFileInfo::FInfo_IsImageFile(item)) continue;
      const QImage thumbnail = MakeFile<OrvelFile>(item)->Preview(512, 512, false);
      if (thumbnail.isNull()) continue;
      printer.DrawPicture(thumbnail);
      // When repeating, the first picture that could be drawn is the only one on the preview page;
      // this ends the loop.
      if (ShouldRepeat) i = count;
    }
  }
  QPainter frame(&pic);
  frame.setPen(QColor(80, 80, 80));
  // A one-pixel outline extends one pixel beyond the rectangle's size, so the subtraction puts its
  // right and bottom lines on the last column and row.
  frame.drawRect(QRect(0, 0, int(w) - 1, int(h) - 1));
  frame.end();
  PagePreviewImg = pic;
  canvas_->update();
}

int64_t WinOrvelPrinting::Print() {
  if (!ImgFileList) return 100;
  ImgFileList->Update();
  // Counted after the list is refreshed; the loop and the comparison with the failures below both
  // rely on this number.
  const int64_t n = ImgFileList->Count();
  if (n == 0) {
    ModMessage::Msg_ShowMessage(MC::Msg_FileNotFound(), MC::Msg_OrvelPrinting_FileNotFoundDet(), MC::OK(), QString(),
                                ModMessage::kErrorIcon);
    return 100;
  }
  // Held until the messages below are answered: the job goes when this last holder goes.
  const std::shared_ptr<PageGraphics> g = orvelPrintingMng::GetPrinter();
  if (!g) return 1;
  PicturePagePrinter printer(g, XCount, YCount);
  // MinResolutionSwitched can store 0 when the field holds no number, so the bound is raised to 1
  // here.
  printer.MinResolution = std::max<int64_t>(MinResolution, 1);
  printer.ShouldRemoveMargin = ShouldRemoveMargin;
  printer.ShouldTurnImg = ShouldTurn;
  printer.ShouldRepeat = ShouldRepeat;

  FList failed;
  for (int64_t i = 0; i < n; ++i) {
    const std::filesystem::path item = ImgFileList->GetFileAtIndex(i);
    // Files that are not images are passed over without counting as failures.
    if (!BasicFileInfo::FInfo_IsImageFile(item)) continue;
    const QImage picture = OSLib::OpenAsPictureByCoreGraphics(item);
    if (picture.isNull()) {
      failed.AddFile(item);
      continue;
    }
    printer.DrawPicture(picture);
  }
  printer.Print();

  const int64_t k = failed.Count();
  // Failures do not change the result: once there is a printer, Print returns 0 and the window
  // closes after the messages.
  if (k < 1) return 0;
  if (k == n) {
    // Nothing printed: each file that would not open, and why.
    std::vector<TaskOutcome> failures;
    for (const std::filesystem::path& item : failed.GetFiles())
      failures.push_back(TaskOutcome::Failed(OSLib::WhyNotOpened(item), TextFileIO::PathText(item)));
    JobFailures::Tell(MC::Act_PrintImg(), failures);
    return 0;
  }
  const bool close = ModMessage::Msg_ShowMessage(MC::Msg_OrvelPrinting_FailPart(),
                                                 MC::FillMsg(MC::Msg_OrvelPrinting_FailPartDet(), {QString::number(k)}),
                                                 MC::Close(), MC::Pickup(), ModMessage::kErrorIcon);
  // False is the answer of the second button, which gathers the failed files.
  if (!close) PickUpFailed(failed);
  return 0;
}

void WinOrvelPrinting::PickUpFailed(const FList& failed) {
  std::filesystem::path folder;
  try {
    folder = SpFolders::Pickups();
  } catch (const std::exception&) {
    return;  // no settings folder: no pickup, as for a missing pickup folder
  }
  std::error_code error;
  // With the error code, a folder that is missing or unreadable counts as no folder instead of
  // throwing, and nothing is gathered.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return;
  const QString name = FileAction::FindName(folder, MC::ItemFailToPrint(), QStringLiteral("pickup"));
  if (name.isEmpty()) return;
  const auto pickup = MakeFile<OrvelPickUpFolder>(folder / name.toStdString());
  pickup->MoveFInto(failed.GetFiles());
  // Opened last, once the files have been handed to the pickup.
  OrvelViewersMng::OpenFolderItem(pickup->FolderItem());
}
