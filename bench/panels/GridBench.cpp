// The thumbnail grid's paints against a yardstick: a bare widget that does per cell what the
// grid must (one statx, one label attribute read, the same thumbnail drawn into the same
// rectangle, an outline, the elided name) plus the background and the head line.
//
// The program runs itself once per screen scale (QT_SCALE_FACTOR 1 and 2) and once for each
// 1,000-photo scroll, each in a fresh process so that its memory figures are its own.
// Previews "held" are made before the measurement, the program's way (thumbnails of pictures).
// The photo scroll runs with a folder window's contents updater and loader, and again with a
// small loader of the benchmark's own (worker threads making previews of the visible items, a
// queued repaint per preview) that can hold each row until its previews are made; last the
// viewer's loader as the program runs it, each row held until it is done. Each scroll prints
// where its memory was at its peak: allocated, kept free by the allocator, previews held and
// what the ledger counts of them. Last a user pages through the photos at icon size 512 without
// waiting for the thumbnails, in the program's own folder window and in the program itself,
// each reporting its peak resident memory.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "browser/BrowserRegistration.h"
#include "browser/WinTabFolderView.h"
#include "core/AppPref.h"
#include "core/MemoryUtil.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelPluginHost.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/PanelsRegistration.h"
#include "panels/PreviewLedger.h"
#include "tasks/TaskMng.h"
#include "themes/OrvelStyleMng.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Coordinates::sRect;

namespace {

QString Decoded(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

struct Temp {
  QTemporaryDir dir;
  fs::path Path() const { return QFile::encodeName(dir.path()).toStdString(); }
};

Temp& Root() {
  static Temp root;
  return root;
}

QImage Thumbnail(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) line[x] = qRgb((x * 255 / side) ^ (y & 15), (y * 255 / side) ^ (x & 31), ((x + y) * 7) & 255);
  }
  return image;
}

std::vector<fs::path> EmptyFiles(const fs::path& dir, int count) {
  fs::create_directories(dir);
  std::vector<fs::path> paths;
  paths.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%06d.jpg", i);
    paths.push_back(dir / name);
    const int fd = ::open(paths.back().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  return paths;
}

// A folder of count files whose items hold a preview of side pixels, made the program's way
// (a picture's thumbnail); side 0: empty files showing icons. Kept for the process: listing
// and previews are made once.
std::shared_ptr<OrvelFolder> Folder(const std::string& name, int count, int side, bool previews = true) {
  static std::map<std::string, std::shared_ptr<OrvelFolder>> made;
  const std::string key = name + "/" + std::to_string(count) + "/" + std::to_string(side);
  if (auto found = made.find(key); found != made.end()) return found->second;
  const fs::path dir = Root().Path() / key;
  if (side > 0) {
    fs::create_directories(dir);
    const fs::path picture = dir / "p000001.png";
    Thumbnail(side).save(Decoded(picture), "PNG");
    for (int i = 2; i <= count; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "p%06d.png", i);
      fs::create_hard_link(picture, dir / file);
    }
  } else {
    EmptyFiles(dir, count);
  }
  auto folder = MakeFile<OrvelFolder>(dir, nullptr, true);
  for (int64_t n = 1; previews && side > 0 && n <= folder->Count(); ++n) folder->GetContentsAtNum(n)->Preview(side, true, false);
  made[key] = folder;
  return folder;
}

// The grid with its paints counted.
class Grid : public OrvelFileViewPanel {
 public:
  int paints = 0;
  std::vector<double> paintMs;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QElapsedTimer timer;
    timer.start();
    OrvelFileViewPanel::paintEvent(event);
    paintMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    ++paints;
  }
};

// The same work done plainly, on the geometry the grid worked out.
class Yardstick : public QWidget {
 public:
  std::vector<fs::path> paths;
  int64_t first = 0;  // 0-based
  int64_t pageSize = 0;
  GridRect grid;
  sRect picture;  // in cell coordinates
  sRect name;
  QImage thumbnail;
  QString head;
  int paints = 0;

  // Copies the geometry of the grid's last paint.
  void Follow(Grid& g, const QString& headLine) {
    grid = g.GetGrid();
    pageSize = g.GetXCount() * g.GetYCount();
    const QFontMetricsF metrics(OrvelFileView::StyleTextFont(false));
    picture = OrvelFileView::GetImgAria(g.ViewSettings, metrics.height());
    name = OrvelFileView::GetTextAria(g.ViewSettings, metrics.height(), 1e9);
    head = headLine;
    resize(g.size());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter g(this);
    g.fillRect(rect(), Qt::white);
    if (!head.isEmpty()) {
      g.setOpacity(0.33);
      g.fillRect(QRect(0, 0, width(), 18), Qt::black);
      g.setOpacity(1);
      QFont font = QApplication::font();
      font.setPixelSize(12);
      g.setFont(font);
      g.setPen(Qt::white);
      g.drawText(QPointF(6, QFontMetricsF(font).ascent() + 3), head);
    }
    g.setFont(OrvelFileView::StyleTextFont(false));
    const QFontMetrics metrics(g.font());
    for (int64_t k = 0; k < pageSize && first + k < static_cast<int64_t>(paths.size()); ++k) {
      const QRect cell = Coordinates::sRectToRBRect(grid.CellRect(k));
      if (!event->region().intersects(cell)) continue;
      const fs::path& path = paths[static_cast<size_t>(first + k)];
      struct statx facts {};
      ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &facts);
      char label[16];
      ::lgetxattr(path.c_str(), "user.orvel.label", label, sizeof label);
      const QRect area = Coordinates::sRectToRBRect(Coordinates::sRectShift(picture, cell.x(), cell.y()));
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      if (!thumbnail.isNull()) g.drawImage(QRectF(area), thumbnail);
      g.setPen(QColor(0xD0, 0xD0, 0xD0));
      g.drawRect(area.adjusted(0, 0, -1, -1));
      const QRect text = Coordinates::sRectToRBRect(Coordinates::sRectShift(name, cell.x(), cell.y()));
      g.setPen(Qt::black);
      g.drawText(text, Qt::AlignHCenter, metrics.elidedText(Decoded(path.filename()), Qt::ElideRight, text.width()));
    }
    ++paints;
  }
};

// A grid and its yardstick, shown at 1024 x 768 (or size) with the folder at a picture size.
struct Pair {
  Grid grid;
  Yardstick yard;
  std::shared_ptr<OrvelFolder> folder;

  Pair(std::shared_ptr<OrvelFolder> f, int64_t imgSize, QSize size = {1024, 768}) : folder(std::move(f)) {
    grid.resize(size);
    grid.ChangeSize(imgSize);
    grid.SetFolder(folder);
    grid.SetFirstNum(1);
    grid.show();
    yard.show();
    // Painting starts once the windows are exposed.
    while (grid.paints == 0 || yard.paints == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (int64_t n = 1; n <= folder->Count(); ++n) yard.paths.push_back(folder->GetContentsAtNum(n)->FolderItem());
    if (folder->Count() > 0 && folder->GetContentsAtNum(1)->IsPreviewLoaded()) {
      yard.thumbnail = folder->GetContentsAtNum(1)->Preview(1, true, false);
    } else if (folder->Count() > 0) {
      // The icon the grid draws for an empty file, made once.
      const int64_t p = Numbers(grid.ViewSettings.ImgSize() * grid.devicePixelRatioF());
      yard.thumbnail = folder->GetContentsAtNum(1)->Icon(static_cast<int>(p / 2), true);
    }
    Scroll(1);
  }
  static int64_t Numbers(double v) { return static_cast<int64_t>(v); }
  void Scroll(int64_t firstNum) {
    grid.SetFirstNum(firstNum);
    grid.repaint();
    yard.Follow(grid, grid.HeadLineText());
    yard.first = firstNum - 1;
  }
};

QString RatioName() { return QString::number(qApp->devicePixelRatio()); }

bool Paint(QWidget& widget) {
  widget.repaint();
  return true;
}

void BM_FullPage(benchmark::State& state) {
  const int64_t size = state.range(0);
  const int side = static_cast<int>(static_cast<double>(size) * qApp->devicePixelRatio());
  Pair pair(Folder("held", 2000, side), size);
  AlternatingPair::Run(state, "grid", [&] { return Paint(pair.grid); }, "yardstick", [&] { return Paint(pair.yard); });
  state.counters["cells"] = static_cast<double>(pair.grid.GetXCount() * pair.grid.GetYCount());
}

// Runs the events until widget has painted again.
bool AwaitPaint(QWidget& widget, const int& paints, int before) {
  while (paints == before) {
    QCoreApplication::sendPostedEvents(&widget, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
  }
  return true;
}

// One cell: the grid's repaint request against the yardstick's update of the same rectangle,
// each with the paint it causes.
void BM_OneCell(benchmark::State& state) {
  const int side = static_cast<int>(80 * qApp->devicePixelRatio());
  Pair pair(Folder("held", 2000, side), 80);
  int64_t k = 0;
  AlternatingPair::Run(
      state, "grid",
      [&] {
        k = (k + 1) % 70;
        const int before = pair.grid.paints;
        pair.grid.RequestRedrawAtNum(1 + k);
        return AwaitPaint(pair.grid, pair.grid.paints, before);
      },
      "yardstick",
      [&] {
        const int before = pair.yard.paints;
        pair.yard.update(Coordinates::sRectToRBRect(Coordinates::sRectOffset(pair.yard.grid.CellRect(k), -2)));
        return AwaitPaint(pair.yard, pair.yard.paints, before);
      });
}

// Row by row through 2,000 pictures, previews held.
void BM_Scroll2000(benchmark::State& state) {
  Pair pair(Folder("held", 2000, 80), 80);
  const int64_t columns = pair.grid.GetXCount();
  const auto next = [&](int64_t first) { return first + columns > 2000 ? 1 : first + columns; };
  AlternatingPair::Run(
      state, "grid",
      [&] {
        pair.grid.SetFirstNum(next(pair.grid.FirstNum()));
        return Paint(pair.grid);
      },
      "yardstick",
      [&] {
        pair.yard.first = next(pair.yard.first + 1) - 1;
        return Paint(pair.yard);
      });
}

// The page at range(1) percent of range(0) empty files (icons).
int64_t PageAt(Pair& pair, int64_t count, int64_t percent) {
  const int64_t columns = pair.grid.GetXCount();
  const int64_t page = columns * pair.grid.GetYCount();
  return std::min(count - page, count * percent / 100) / columns * columns + 1;
}

void BM_EmptyPage(benchmark::State& state) {
  const int64_t count = state.range(0);
  Pair pair(Folder("empty", static_cast<int>(count), 0), 80);
  pair.Scroll(PageAt(pair, count, state.range(1)));
  AlternatingPair::Run(state, "grid", [&] { return Paint(pair.grid); }, "yardstick", [&] { return Paint(pair.yard); });
}

// The middle page of 100,000 empty files against the middle page of 2,000.
void BM_EmptyPage100kVs2k(benchmark::State& state) {
  Pair large(Folder("empty", 100000, 0), 80);
  Pair small(Folder("empty", 2000, 0), 80);
  large.Scroll(PageAt(large, 100000, 50));
  small.Scroll(PageAt(small, 2000, 50));
  AlternatingPair::Run(state, "grid100k", [&] { return Paint(large.grid); }, "grid2k", [&] { return Paint(small.grid); });
}

// 512 -> 80 with a page of 1024-pixel previews held; once the smaller previews are remade, a
// full paint. range(0) 1: the large previews kept instead (what the release avoids).
void BM_AfterSmaller(benchmark::State& state) {
  const int small = static_cast<int>(80 * qApp->devicePixelRatio());
  Pair pair(Folder("large", 2000, 1024, false), 512);
  for (const auto& item : pair.grid.Page().PageItems()) item->Preview(1024, true, false);
  pair.grid.repaint();
  pair.grid.ChangeSize(80);
  pair.Scroll(1);
  // The loader's pass: a preview at least as large as it asks for is kept.
  for (const auto& item : pair.grid.Page().PageItems()) {
    if (!item->IsPreviewLoaded(small, true)) item->Preview(small, true, false);
    if (state.range(0) == 1) item->Preview(1024, true, false);
  }
  pair.yard.thumbnail = Thumbnail(small);
  pair.grid.repaint();
  AlternatingPair::Run(state, "grid", [&] { return Paint(pair.grid); }, "yardstick", [&] { return Paint(pair.yard); });
  for (const auto& item : pair.folder->GetContentsCopy())
    if (item) item->ReleasePreview();
}

// A field of /proc/<process>/status in KiB ("self": this process).
int64_t ResidentKiB(const char* field, const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
  return 0;
}

// A loader standing in for the viewer's: workers make previews of the items queued last (the
// visible ones) and queue a one-cell repaint for each.
std::atomic<int64_t> made{0};

class Loader {
 public:
  Loader(Grid& grid, int side, int threads) : grid_(grid), side_(side) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~Loader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
  }
  // Replaces what is still queued by the page's items.
  void Show(const std::shared_ptr<OrvelFolder>& folder, int64_t first, int64_t count) {
    std::lock_guard lock(mutex_);
    queue_.clear();
    for (int64_t n = first; n < first + count && n <= folder->Count(); ++n) queue_.emplace_back(n, folder->GetContentsAtNum(n));
    wake_.notify_all();
  }
  bool Idle() {
    std::lock_guard lock(mutex_);
    return queue_.empty() && busy_ == 0;
  }

 private:
  void Work() {
    // Two nice steps below the program, as the viewer's loader runs.
    const auto self = static_cast<id_t>(gettid());
    setpriority(PRIO_PROCESS, self, std::min(19, getpriority(PRIO_PROCESS, self) + 2));
    for (;;) {
      std::pair<int64_t, std::shared_ptr<OrvelFile>> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
      }
      if (!job.second->IsPreviewLoaded(side_, true)) {
        job.second->Preview(side_, true, true);
        ++made;
        const int64_t n = job.first;
        // Holds the grid, not the loader: a repaint still queued when the loader is gone runs
        // after it, and one queued when the grid is gone is dropped with the grid.
        Grid* grid = &grid_;
        QMetaObject::invokeMethod(grid, [grid, n] { grid->RequestRedrawAtNum(n); }, Qt::QueuedConnection);
      }
      std::lock_guard lock(mutex_);
      --busy_;
    }
  }

  Grid& grid_;
  int side_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int64_t, std::shared_ptr<OrvelFile>>> queue_;
  int busy_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// How the photo scroll's previews are made.
enum class Loading {
  Viewer,    // the viewer's own: a folder window's contents updater and its loader
  Own,       // the benchmark's loader
  EveryRow,  // the benchmark's, and a row moves on only once its previews are made: every
             // photo then gets its 1 MiB preview (1 GB without releases) and the budget has to hold
  ViewerEveryRow,  // the viewer's loader as the program runs it (its default worker count, the
                   // thumbnail plug-in bound), a row moving on once the loader is idle
};

// Where the process's memory is at one moment: what the allocator hands out and keeps free,
// the previews the items hold and what the ledger counts of them.
struct MemorySample {
  int64_t resident = 0;  // bytes
  int64_t inUse = 0;     // allocated through malloc, its mapped chunks included (not the
                         // pictures the picture allocator maps itself)
  int64_t freeKept = 0;  // freed, still in the allocator's arenas
  int64_t held = 0;      // the folder's items' previews
  int64_t noted = 0;     // the ledger's count
};

MemorySample Sample(OrvelFolder& folder) {
  MemorySample m;
  const struct mallinfo2 info = mallinfo2();
  m.resident = ResidentKiB("VmRSS:") << 10;
  m.inUse = static_cast<int64_t>(info.uordblks + info.hblkhd);
  m.freeKept = static_cast<int64_t>(info.fordblks);
  for (int64_t n = 1; n <= folder.Count(); ++n)
    if (const std::shared_ptr<OrvelFile> item = folder.GetContentsAtNum(n)) m.held += item->PreviewBytes();
  m.noted = PreviewLedger::Shared().NotedBytes();
  return m;
}

// 1,000 photos of 4000 x 3000 in dir: one photo and 999 more names for it (each name is its own
// thumbnail cache entry). Gives the first. Progressive photos (as many cameras and the web
// write them) are decoded whole, scan after scan, even to a reduced size: their decoder holds
// every coefficient of the picture, some 35 MB for one of these, until it ends.
fs::path PhotoFolder(const fs::path& dir, bool progressive = false) {
  fs::create_directories(dir);
  fs::path first = dir / "photo_0.jpg";
  if (progressive) {
    QImageWriter writer(Decoded(first), "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    writer.write(BenchPhotos::Photo(4000, 3000));
  } else {
    first = BenchPhotos::Write(dir, 1).front();
  }
  for (int i = 1; i < 1000; ++i) fs::create_hard_link(first, dir / ("photo_" + std::to_string(i) + ".jpg"));
  return first;
}

// 1,000 photos of 4000 x 3000 at iconSize (256 unless given) on a 1920 x 1080 panel, one row per
// 100 ms.
int PhotoScroll(Loading loading, int iconSize = 256) {
  const bool everyRow = loading == Loading::EveryRow || loading == Loading::ViewerEveryRow;
  const bool viewerLoads = loading == Loading::Viewer || loading == Loading::ViewerEveryRow;
  const double ratio = qApp->devicePixelRatio();
  const fs::path dir = Root().Path() / "photos";
  const fs::path first = PhotoFolder(dir);
  Grid grid;
  ServiceScope windowsScope;
  std::shared_ptr<ViewerInterface> viewer;
  std::shared_ptr<OrvelFolder> folder;
  if (viewerLoads) {
    // A folder window that shows the grid's page and hands its cell repaints to the grid.
    struct GridWindow : ViewerBaseWindow {
      explicit GridWindow(Grid* shown) : shown_(shown) {}
      Coordinates::sRange Event_RequestViewRange() override { return shown_->ViewRange(); }
      Coordinates::sSize Event_RequestViewCount() override {
        return Coordinates::sSize{shown_->GetXCount(), shown_->GetYCount()};
      }
      void Event_RequestPanelRedraw(int64_t n) override { shown_->RequestRedrawAtNum(n); }
      Grid* shown_;
    };
    struct GridWindows : FolderWindowsService {
      Grid* grid = nullptr;
      ViewerBaseWindow* NewViewerWindow() override { return new GridWindow(grid); }
    };
    auto windows = std::make_shared<GridWindows>();
    windows->grid = &grid;
    windowsScope = FolderWindowsService::Install(windows);
    if (loading == Loading::ViewerEveryRow) {
      // As the program starts: shared allocator arenas, large files' thumbnails made on the
      // plug-in's threads.
      MemoryUtil::ShareArenas();
      OrvelGCDMng::InitOrvelGCDMng();
      if (!OrvelPluginHost::LoadOrvelGCDPlugin(fs::path(ORVEL_GCD_PLUGIN_PATH))) return 1;
    } else {
      OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(4);
    }
    viewer = ViewerInterface::Create();
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(dir));
    viewer->Status()->GetStatus()->IconSize = iconSize;
    folder = viewer->Folder();
  } else {
    folder = MakeFile<OrvelFolder>(dir, nullptr, true);
  }
  std::printf("photos, %s: %lld items, icon size %d, ratio %.1f, budget %lld MiB\n",
              loading == Loading::Viewer           ? "the viewer's loader"
              : loading == Loading::ViewerEveryRow ? "the viewer's loader, each row loaded"
              : everyRow                           ? "each row loaded"
                                                   : "the benchmark's loader",
              static_cast<long long>(folder->Count()), iconSize, ratio,
              static_cast<long long>(PreviewLedger::Shared().Budget() >> 20));
  const int64_t before = ResidentKiB("VmRSS:");

  // The workspace's icon lookup loads the MIME database once per process; not the grid's cost.
  folder->GetContentsAtNum(1)->Icon(iconSize, true);
  grid.resize(1920, 1080);
  grid.ChangeSize(iconSize);
  grid.SetFolder(folder);
  grid.SetFirstNum(1);
  grid.show();
  const int side = static_cast<int>(iconSize * ratio);
  const int64_t columns = grid.GetXCount();
  const int64_t page = columns * grid.GetYCount();
  // The yardstick's page on the same geometry, painted at every step under the same load.
  Yardstick yard;
  yard.paths.assign(static_cast<size_t>(page), first);
  yard.thumbnail = Thumbnail(side);
  yard.show();
  while (grid.paints == 0 || yard.paints == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  yard.Follow(grid, grid.HeadLineText());
  grid.paintMs.clear();
  std::vector<double> yardMs;

  int64_t peak = 0;
  int64_t ledgerPeak = 0;
  MemorySample atPeak;
  MemorySample largestGap;  // where resident memory was furthest above the ledger's count
  int64_t rows = 0;
  {
    std::optional<Loader> own;
    if (!viewerLoads) own.emplace(grid, side, 4);
    const auto show = [&] {
      if (own) {
        own->Show(folder, grid.FirstNum(), page);
      } else {
        viewer->ViewerWindow()->Updater()->Restart();  // as a status change of the window does
      }
    };
    const auto idle = [&] {
      if (own) return own->Idle();
      // The loader's own state: the updater notices an idle loader only at its next slow tick.
      const std::shared_ptr<TaskMng> loader = viewer->ViewerWindow()->Updater()->LoaderTM();
      return !loader || (loader->TaskCount() == 0 && loader->GetCrTask().empty());
    };
    show();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const MemorySample now = Sample(*folder);
      if (now.resident > atPeak.resident) atPeak = now;
      if (now.resident - now.noted > largestGap.resident - largestGap.noted) largestGap = now;
      peak = std::max(peak, now.resident >> 10);
      ledgerPeak = std::max(ledgerPeak, now.noted);
      QElapsedTimer timer;
      timer.start();
      yard.repaint();
      yardMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      if (grid.FirstNum() + page > folder->Count() || (everyRow && !idle())) {
        if (idle()) loop.quit();
        return;
      }
      grid.SetFirstNum(grid.FirstNum() + columns);
      ++rows;
      grid.Redraw();
      show();
    });
    tick.start();
    loop.exec();
  }
  peak = std::max(peak, ResidentKiB("VmRSS:"));
  const auto figures = [](std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))]; };
    return std::array<double, 3>{at(0.5), at(0.95), ms.empty() ? 0.0 : ms.back()};
  };
  const auto gridFigures = figures(grid.paintMs);
  const auto yardFigures = figures(yardMs);

  grid.SetFolder(MakeFile<OrvelFolder>(Root().Path(), nullptr, true));
  QCoreApplication::processEvents();
  const int64_t after = ResidentKiB("VmRSS:");
  // What the allocator keeps for reuse after the decoders' large buffers, given back.
  malloc_trim(0);
  const int64_t trimmed = ResidentKiB("VmRSS:");
  std::printf("resident: before %lld MiB, peak %lld MiB (VmHWM %lld MiB), after SetFolder %lld MiB (%lld MiB after malloc_trim)\n",
              static_cast<long long>(before >> 10), static_cast<long long>(peak >> 10),
              static_cast<long long>(ResidentKiB("VmHWM:") >> 10), static_cast<long long>(after >> 10),
              static_cast<long long>(trimmed >> 10));
  if (!viewerLoads) {
    std::printf("scrolled %lld rows, %lld previews made, %d paints\n", static_cast<long long>(rows),
                static_cast<long long>(made.load()), grid.paints);
  } else {
    std::printf("scrolled %lld rows, %d paints\n", static_cast<long long>(rows), grid.paints);
  }
  std::printf("ledger: peak noted %lld MiB of %lld MiB\n", static_cast<long long>(ledgerPeak >> 20),
              static_cast<long long>(PreviewLedger::Shared().Budget() >> 20));
  const auto print = [](const char* when, const MemorySample& m) {
    std::printf("%s: resident %lld MiB, malloc allocated %lld MiB, free in its arenas %lld MiB, previews held %lld MiB, "
                "noted %lld MiB\n",
                when, static_cast<long long>(m.resident >> 20), static_cast<long long>(m.inUse >> 20),
                static_cast<long long>(m.freeKept >> 20), static_cast<long long>(m.held >> 20),
                static_cast<long long>(m.noted >> 20));
  };
  print("at the peak", atPeak);
  print("furthest above the ledger", largestGap);
  std::printf("grid paints (%zu, full and one-cell): median %.2f ms, 95%% %.2f ms, longest %.2f ms\n", grid.paintMs.size(),
              gridFigures[0], gridFigures[1], gridFigures[2]);
  std::printf("yardstick full pages (%zu): median %.2f ms, 95%% %.2f ms, longest %.2f ms\n", yardMs.size(), yardFigures[0],
              yardFigures[1], yardFigures[2]);
  std::printf("longest grid paint / longest yardstick page = %.2f\n", gridFigures[2] / yardFigures[2]);
  if (viewer) viewer->Close();
  windowsScope.End();
  OrvelGCDMng::TerminateOrvelGCDMng();
  return 0;
}

// A user paging through the folder window the program makes: 1,000 photos of 4000 x 3000 at
// icon size 512, one Page Down every kPageMs to the end of the folder and Page Up back to the
// top, never waiting for the thumbnails (the loader works while the pages turn). The window has
// the size a new one takes on a 1920 x 1080 screen. Measured twice: the window in this process
// (the program's registrations for folder windows, its allocator arenas and thumbnail plug-in,
// the keys sent to the grid), and the program itself under an X server of its own, the keys
// typed through the XTEST extension; each reports the process's peak resident memory (VmHWM).
constexpr int kPageMs = 150;
constexpr int kPagingIconSize = 512;
constexpr int kWindowWidth = 1920 * 7 / 10;
constexpr int kWindowHeight = 1080 * 8 / 10;
// Megabytes the peak may reach (the target of both runs).
constexpr int64_t kPeakTargetMiB = 812;

// The screen scale the part runs at (QT_SCALE_FACTOR, 1 or 2): the screen has 1920 x 1080 points.
int ScaleFactor() { return std::getenv("QT_SCALE_FACTOR") && std::strcmp(std::getenv("QT_SCALE_FACTOR"), "2") == 0 ? 2 : 1; }

// The folder window as a new one opens, at the paging size, on folder.
std::shared_ptr<ViewerInterface> PagingWindow(const fs::path& folder) {
  ViewerStatus::DefaultIconSize = kPagingIconSize;
  std::shared_ptr<ViewerInterface> viewer = ViewerInterface::Create();
  viewer->Status()->ContainerWidth = kWindowWidth;
  viewer->Status()->ContainerHeight = kWindowHeight;
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(folder));
  return viewer;
}

OrvelFileViewPanel* GridOf(ViewerInterface& viewer) {
  auto* window = dynamic_cast<WinTabFolderView*>(viewer.ViewerWindow());
  return window ? window->MPanelM() : nullptr;
}

// Runs the events until the grid has laid out its page; its cells (0 when it never did).
int64_t AwaitPage(OrvelFileViewPanel& grid) {
  QElapsedTimer waited;
  waited.start();
  while (grid.GetXCount() * grid.GetYCount() == 0 && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  return grid.GetXCount() * grid.GetYCount();
}

// The peak resident memory counted from now on.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void PrintPeak(const char* what, int64_t peakKiB, int64_t endKiB) {
  std::printf("%s: peak resident (VmHWM) %lld MiB, target %lld MiB: %s; resident at the end %lld MiB\n", what,
              static_cast<long long>(peakKiB >> 10), static_cast<long long>(kPeakTargetMiB),
              (peakKiB >> 10) <= kPeakTargetMiB ? "met" : "NOT met", static_cast<long long>(endKiB >> 10));
}

int WindowPaging(bool progressive) {
  // As the program starts: shared allocator arenas, large files' thumbnails made on the
  // plug-in's threads, folder windows of the browser.
  MemoryUtil::ShareArenas();
  OrvelGCDMng::InitOrvelGCDMng();
  if (!OrvelPluginHost::LoadOrvelGCDPlugin(fs::path(ORVEL_GCD_PLUGIN_PATH))) return 1;
  BrowserRegistration::Register();
  const fs::path dir = Root().Path() / "photos";
  PhotoFolder(dir, progressive);
  const std::shared_ptr<ViewerInterface> viewer = PagingWindow(dir);
  OrvelFileViewPanel* grid = GridOf(*viewer);
  if (!grid) return 1;
  const int64_t page = AwaitPage(*grid);
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  std::printf("window paging: %lld %sphotos, icon size %d at scale %d, window %d x %d, %lld x %lld cells, one page "
              "every %d ms, previews budget %lld MiB\n",
              static_cast<long long>(folder->Count()), progressive ? "progressive " : "", kPagingIconSize, ScaleFactor(), kWindowWidth, kWindowHeight,
              static_cast<long long>(grid->GetXCount()), static_cast<long long>(grid->GetYCount()), kPageMs,
              static_cast<long long>(PreviewLedger::Shared().Budget() >> 20));
  if (page == 0) return 1;
  // The photo written above is not the grid's.
  malloc_trim(0);
  ResetPeak();
  const int64_t before = ResidentKiB("VmRSS:");

  const auto firstIndex = [&] { return viewer->Status()->GetStatus()->FirstIndex; };
  const auto press = [&](Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &up);
  };
  int downs = 0;
  int ups = 0;
  bool goingDown = true;
  int64_t longestGapMs = 0;
  QElapsedTimer paging;
  QElapsedTimer sinceTick;
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kPageMs);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) longestGapMs = std::max<int64_t>(longestGapMs, sinceTick.elapsed());
    sinceTick.start();
    if (goingDown) {
      const int64_t was = firstIndex();
      press(Qt::Key_PageDown);
      if (firstIndex() != was) ++downs;
      else goingDown = false;
    } else if (firstIndex() > 0) {
      press(Qt::Key_PageUp);
      ++ups;
    } else {
      loop.quit();
    }
  });
  paging.start();
  tick.start();
  loop.exec();
  tick.stop();
  const int64_t pagingMs = paging.elapsed();
  // The top page's thumbnails made, as the user sees them.
  QElapsedTimer settle;
  settle.start();
  const auto idle = [&] {
    const std::shared_ptr<TaskMng> loader = viewer->ViewerWindow()->Updater()->LoaderTM();
    return !loader || (loader->TaskCount() == 0 && loader->GetCrTask().empty());
  };
  while ((!idle() || settle.elapsed() < 1000) && settle.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  std::printf("resident before paging %lld MiB; %d pages down, %d up in %.1f s (%.1f s at the pace), longest gap "
              "between pages %lld ms; previews noted %lld MiB\n",
              static_cast<long long>(before >> 10), downs, ups, static_cast<double>(pagingMs) / 1000.0,
              static_cast<double>((downs + ups + 2) * kPageMs) / 1000.0, static_cast<long long>(longestGapMs),
              static_cast<long long>(PreviewLedger::Shared().NotedBytes() >> 20));
  PrintPeak("window paging", ResidentKiB("VmHWM:"), ResidentKiB("VmRSS:"));
  viewer->Close();
  OrvelGCDMng::TerminateOrvelGCDMng();
  return 0;
}

// Runs program with arguments and gives its standard output; empty when it failed.
QByteArray Output(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return process.readAllStandardOutput();
}

// An X server of its own (with a window manager, for the focus) for as long as it lives.
class XServer {
 public:
  XServer() {
    int display = 99;
    while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock") ||
           fs::exists("/tmp/.X11-unix/X" + std::to_string(display)))
      ++display;
    name_ = QStringLiteral(":") + QString::number(display);
    const QString size = QString::number(1920 * ScaleFactor()) + QLatin1Char('x') + QString::number(1080 * ScaleFactor());
    server_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"), size + QStringLiteral("x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    for (int i = 0; i < 200 && !fs::exists(socket) && server_.state() != QProcess::NotRunning; ++i)
      server_.waitForFinished(50);
    if (!fs::exists(socket)) return;
    ready_ = true;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
      manager_.setProcessEnvironment(environment);
      manager_.start(QStringLiteral("openbox"), {});
    }
  }
  ~XServer() {
    for (QProcess* p : {&manager_, &server_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  bool Ready() const { return ready_; }
  const QString& Name() const { return name_; }

 private:
  QString name_;
  QProcess server_;
  QProcess manager_;
  bool ready_ = false;
};

// The program measured: this build's, or another build's named by ORVEL_BENCH_EXECUTABLE (to
// compare with an older one).
QString Executable() {
  const QString other = qEnvironmentVariable("ORVEL_BENCH_EXECUTABLE");
  return other.isEmpty() ? QStringLiteral(ORVEL_EXECUTABLE) : other;
}

// The program itself paged the same way: `orvel <photos>` with fresh settings whose new
// windows show icons of 512, under an X server of its own; the keys typed by xdotool.
int ProgramPaging(bool progressive) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    std::printf("program paging: skipped, Xvfb or xdotool is not installed (scripts/setup.sh installs them)\n");
    return 0;
  }
  BrowserRegistration::Register();
  const fs::path dir = Root().Path() / "photos";
  PhotoFolder(dir, progressive);
  // The page the program's window shows, from the same window made here (on an empty folder,
  // so that nothing is loaded).
  int64_t page = 0;
  {
    const fs::path empty = Root().Path() / "empty";
    fs::create_directories(empty);
    const std::shared_ptr<ViewerInterface> viewer = PagingWindow(empty);
    if (OrvelFileViewPanel* grid = GridOf(*viewer)) page = AwaitPage(*grid);
    viewer->Close();
  }
  if (page == 0) return 1;
  const int presses = static_cast<int>((1000 + page - 1) / page) + 2;

  // A fresh home whose settings make new windows show icons of 512.
  const fs::path home = Root().Path() / "orvel-home";
  for (const char* place : {"home", "config", "data", "cache", "runtime"}) {
    fs::create_directories(home / place);
    fs::permissions(home / place, fs::perms::owner_all);
  }
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").native()));
  AppPref::InitAppPref();
  ViewerStatus::DefaultIconSize = kPagingIconSize;
  AppPref::AppPref_SetDict(FolderViewerMng::ViewerMng_PrefDirKey() + QStringLiteral("DefaultViewerStates"),
                           ViewerWindowStatus::GetDefaults(true));
  AppPref::SaveAppPref();
  AppPref::DiscardAppPref();

  XServer x;
  if (!x.Ready()) {
    std::printf("program paging: Xvfb did not start\n");
    return 1;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The screen's scale as a high-density screen gives it (the X server's screen has as many
  // more pixels).
  for (const char* name : {"QT_QPA_PLATFORM", "ORVEL_BENCH_PART"}) environment.remove(QString::fromLatin1(name));
  const auto place = [&](const char* name) { return Decoded(home / name); };
  environment.insert(QStringLiteral("DISPLAY"), x.Name());
  environment.insert(QStringLiteral("HOME"), place("home"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), place("config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), place("data"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), place("cache"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), place("runtime"));
  QProcess orvel;
  orvel.setProcessEnvironment(environment);
  orvel.setStandardOutputFile(QProcess::nullDevice());
  const fs::path log = home / "orvel-stderr.log";
  orvel.setStandardErrorFile(Decoded(log));
  orvel.start(Executable(), {Decoded(dir)});
  if (!orvel.waitForStarted(60000)) return 1;
  const std::string pid = std::to_string(orvel.processId());

  // Its folder window, shown and active.
  QByteArray window;
  for (int i = 0; i < 600 && window.isEmpty() && orvel.state() == QProcess::Running; ++i) {
    window = Output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::fromStdString(pid)},
                    environment)
                 .split('\n')
                 .front();
    if (window.isEmpty()) orvel.waitForFinished(100);
  }
  if (window.isEmpty()) {
    std::printf("program paging: the program showed no window\n");
    return 1;
  }
  Output(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(window)},
         environment);
  // What the start made, before the first page: the grid's first thumbnails under way.
  orvel.waitForFinished(2000);
  const int64_t before = ResidentKiB("VmRSS:", pid);

  QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(kPageMs)};
  for (int i = 0; i < presses; ++i) keys << QStringLiteral("Next");
  for (int i = 0; i < presses; ++i) keys << QStringLiteral("Prior");
  QProcess typist;
  typist.setProcessEnvironment(environment);
  QElapsedTimer paging;
  paging.start();
  typist.start(QStringLiteral("xdotool"), keys);
  // Sampled as it goes: a program that ends takes its figures with it.
  int64_t sampledPeak = 0;
  int64_t peak = 0;
  int64_t end = 0;
  const auto sample = [&] {
    if (orvel.state() != QProcess::Running) return;
    end = ResidentKiB("VmRSS:", pid);
    sampledPeak = std::max(sampledPeak, end);
    peak = std::max(peak, ResidentKiB("VmHWM:", pid));
  };
  while (!typist.waitForFinished(100)) sample();
  const int64_t pagingMs = paging.elapsed();
  // The top page's thumbnails, made after the last key.
  for (int i = 0; i < 30; ++i) {
    orvel.waitForFinished(100);
    sample();
  }
  const bool alive = orvel.state() == QProcess::Running;
  if (!alive) {
    std::printf("program paging: THE PROGRAM ENDED DURING THE RUN (%s %d); the end of its standard error:\n",
                orvel.exitStatus() == QProcess::CrashExit ? "crashed" : "exit status", orvel.exitCode());
    QFile errors(Decoded(log));
    if (errors.open(QIODevice::ReadOnly)) std::printf("%s\n", errors.readAll().right(4000).constData());
  }
  orvel.terminate();
  if (!orvel.waitForFinished(30000)) orvel.kill();
  orvel.waitForFinished(10000);
  int64_t made = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(home / "cache" / "thumbnails", error))
    if (entry.path().extension() == ".png") ++made;
  std::printf("program paging (%s), %s photos at scale %d: %lld cells a page, %d Page Down and %d Page Up typed in %.1f s; resident before "
              "paging %lld MiB, sampled peak %lld MiB; %lld thumbnails in its cache%s\n",
              qPrintable(Executable()), progressive ? "progressive" : "baseline", ScaleFactor(), static_cast<long long>(page),
              presses, presses, static_cast<double>(pagingMs) / 1000.0,
              static_cast<long long>(before >> 10), static_cast<long long>(sampledPeak >> 10),
              static_cast<long long>(made), alive ? "" : " (ended early)");
  PrintPeak("program paging", peak, end);
  return alive ? 0 : 1;
}

void SetUpProcess() {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString((Root().Path() / "cache").native())));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString((Root().Path() / "config").native())));
  OrvelStyleMng::SetThemeRoot(ORVEL_BENCH_THEME_DIR);
  OrvelStyleMng::LoadStyle(fs::path(ORVEL_BENCH_THEME_DIR) / "default" / "style.ppref");
  PanelsRegistration::Register();
}

// Runs this program again with part and scale set, and waits for it.
int RunPart(const char* part, const char* scale, int argc, char** argv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_SCALE_FACTOR=", 16) != 0 && std::strncmp(*e, "ORVEL_BENCH_PART=", 17) != 0) env.emplace_back(*e);
  env.push_back(std::string("QT_SCALE_FACTOR=") + scale);
  env.push_back(std::string("ORVEL_BENCH_PART=") + part);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), envp.data()) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* part = std::getenv("ORVEL_BENCH_PART");
  if (!part) {
    int failed = 0;
    failed |= RunPart("page", "1", argc, argv);
    failed |= RunPart("page", "2", argc, argv);
    failed |= RunPart("photos-viewer", "2", argc, argv);
    failed |= RunPart("photos", "2", argc, argv);
    failed |= RunPart("photos-every-row", "2", argc, argv);
    // Icon size 512: previews of 512 pixels, and of 1024 on a screen of scale 2.
    failed |= RunPart("photos-viewer-every-row", "1", argc, argv);
    failed |= RunPart("photos-viewer-every-row", "2", argc, argv);
    // A user paging without waiting, at scale 1 and 2, through baseline and progressive photos.
    for (const char* scale : {"1", "2"})
      for (const char* paging : {"window-paging", "window-paging-progressive", "program-paging", "program-paging-progressive"})
        failed |= RunPart(paging, scale, argc, argv);
    return failed;
  }
  if (std::strstr(part, "-paging")) {
    // The window as large as on the program's 1920 x 1080 screen: the offscreen platform's own
    // screen is 800 x 600.
    const fs::path screens = Root().Path() / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << 1920 * ScaleFactor()
                           << R"(, "height": )" << 1080 * ScaleFactor()
                           << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(screens.native()));
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  SetUpProcess();
  if (std::strcmp(part, "photos-viewer") == 0) return PhotoScroll(Loading::Viewer);
  if (std::strcmp(part, "photos") == 0) return PhotoScroll(Loading::Own);
  if (std::strcmp(part, "photos-every-row") == 0) return PhotoScroll(Loading::EveryRow);
  if (std::strcmp(part, "photos-viewer-every-row") == 0) return PhotoScroll(Loading::ViewerEveryRow, 512);
  if (std::strcmp(part, "window-paging") == 0) return WindowPaging(false);
  if (std::strcmp(part, "window-paging-progressive") == 0) return WindowPaging(true);
  if (std::strcmp(part, "program-paging") == 0) return ProgramPaging(false);
  if (std::strcmp(part, "program-paging-progressive") == 0) return ProgramPaging(true);

  const std::string ratio = "/ratio" + RatioName().toStdString();
  const auto add = [&](const char* name, void (*run)(benchmark::State&), std::vector<std::vector<int64_t>> args,
                       int rounds) {
    auto* bench = benchmark::RegisterBenchmark((std::string(name) + ratio).c_str(), run);
    for (const auto& a : args) bench->Args(a);
    bench->UseManualTime()->Iterations(rounds)->Unit(benchmark::kMillisecond);
  };
  add("FullPage", BM_FullPage, {{80}, {24}}, 40);
  add("OneCell", BM_OneCell, {{}}, 200);
  if (qApp->devicePixelRatio() == 1) {
    add("Scroll2000", BM_Scroll2000, {{}}, 100);
    add("EmptyPage", BM_EmptyPage, {{100000, 0}, {100000, 50}, {100000, 100}}, 40);
    add("EmptyPage100kVs2k", BM_EmptyPage100kVs2k, {{}}, 40);
    add("AfterSmaller", BM_AfterSmaller, {{0}, {1}}, 40);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
