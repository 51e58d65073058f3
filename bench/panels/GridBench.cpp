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
// what the ledger counts of them.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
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
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

int64_t ResidentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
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

// 1,000 photos of 4000 x 3000 at iconSize (256 unless given) on a 1920 x 1080 panel, one row per
// 100 ms.
int PhotoScroll(Loading loading, int iconSize = 256) {
  const bool everyRow = loading == Loading::EveryRow || loading == Loading::ViewerEveryRow;
  const bool viewerLoads = loading == Loading::Viewer || loading == Loading::ViewerEveryRow;
  const double ratio = qApp->devicePixelRatio();
  const fs::path dir = Root().Path() / "photos";
  fs::create_directories(dir);
  const fs::path first = BenchPhotos::Write(dir, 1).front();
  for (int i = 1; i < 1000; ++i) fs::create_hard_link(first, dir / ("photo_" + std::to_string(i) + ".jpg"));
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
    return failed;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetUpProcess();
  if (std::strcmp(part, "photos-viewer") == 0) return PhotoScroll(Loading::Viewer);
  if (std::strcmp(part, "photos") == 0) return PhotoScroll(Loading::Own);
  if (std::strcmp(part, "photos-every-row") == 0) return PhotoScroll(Loading::EveryRow);
  if (std::strcmp(part, "photos-viewer-every-row") == 0) return PhotoScroll(Loading::ViewerEveryRow, 512);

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
