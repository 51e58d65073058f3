// The side folder list's first paint of 30 rows of a 1,000-photo folder (4000 x 3000 JPEGs)
// against a yardstick in the same run: 30 bare OrvelFile::Preview(22, 22, true) calls on the same
// files plus the 30 names elided and drawn. Row icons are made on the main thread while the rows
// are drawn, so the longest row is printed too.
//
// Three conditions, each on fresh file items: a cold thumbnail cache (emptied before each
// round), a warm one, and items holding the grid's previews (made before the measurement, as
// the grid's loader would), which the list scales down instead of asking for thumbnails; that
// one is set against the warm yardstick.
// Figures are medians of the rounds; the machine's load average is printed with them.
#include "../support/BenchPhotos.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/OrvelFolderListbox.h"
#include "panels/PanelsRegistration.h"
#include "themes/OrvelStyleMng.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
constexpr int kRows = 30;
constexpr int kRounds = 9;
constexpr int kListWidth = 240;

struct Temp {
  QTemporaryDir dir;
  fs::path Path() const { return QFile::encodeName(dir.path()).toStdString(); }
};

Temp& Root() {
  static Temp root;
  return root;
}

fs::path CacheDir() { return Root().Path() / "cache"; }

void EmptyThumbnailCache() {
  std::error_code error;
  fs::remove_all(CacheDir() / "thumbnails", error);
}

// The shipped light theme with the list's text size at 12: rows 24 high, icons 22 x 22.
fs::path ThemeWithTextSize12() {
  const fs::path folder = Root().Path() / "theme" / "default";
  fs::create_directories(folder);
  std::ifstream in(fs::path(ORVEL_BENCH_THEME_DIR) / "default" / "style.ppref");
  std::ofstream out(folder / "style.ppref");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("app.folderView.preview.list.*textSize=", 0) == 0) line = "app.folderView.preview.list.*textSize=[12]";
    out << line << '\n';
  }
  return folder / "style.ppref";
}

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times each row the list draws.
class RowTimer : public QStyledItemDelegate {
 public:
  RowTimer(QAbstractItemDelegate* inner, QObject* parent) : QStyledItemDelegate(parent), inner_(inner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QElapsedTimer t;
    t.start();
    inner_->paint(painter, option, index);
    longest = std::max(longest, t.nsecsElapsed() / 1e6);
    ++rows;
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return inner_->sizeHint(option, index);
  }
  mutable double longest = 0;
  mutable int rows = 0;

 private:
  QAbstractItemDelegate* inner_;
};

std::shared_ptr<OrvelFolder> FreshFolder(const fs::path& dir) {
  auto folder = MakeFile<OrvelFolder>(dir, nullptr, true);
  folder->Count();
  return folder;
}

// 30 bare thumbnails and 30 elided names, in ms.
double Yardstick(const std::shared_ptr<OrvelFolder>& folder, const QFont& font) {
  QImage canvas(kListWidth, kRows * 24, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  QElapsedTimer t;
  t.start();
  QPainter g(&canvas);
  g.setFont(font);
  const QFontMetrics metrics(font);
  for (int r = 0; r < kRows; ++r) {
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(r + 1);
    const QImage icon = item->Preview(22, 22, true);
    g.drawImage(1, r * 24 + 1, icon);
    g.drawText(49, r * 24 + 17, metrics.elidedText(item->DisplayName(), Qt::ElideRight, kListWidth - 50));
  }
  g.end();
  return t.nsecsElapsed() / 1e6;
}

struct Paint {
  double total = 0;
  double longestRow = 0;
};

Paint FirstPaint(const std::shared_ptr<OrvelFolder>& folder) {
  OrvelFolderListbox list;
  list.resize(kListWidth, kRows * 24);
  list.show();
  auto* timer = new RowTimer(list.itemDelegate(), &list);
  list.setItemDelegate(timer);
  // The list is made with its window, long before a folder arrives: its own first drawing
  // (style, fonts, surfaces) is not the rows' cost.
  list.viewport()->grab();
  list.SetFolder(folder);
  list.doItemsLayout();
  QElapsedTimer t;
  t.start();
  list.viewport()->grab();
  Paint paint{t.nsecsElapsed() / 1e6, timer->longest};
  if (timer->rows != kRows) std::printf("(painted %d rows)\n", timer->rows);
  return paint;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(CacheDir().native())));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString((Root().Path() / "config").native())));
  QApplication app(argc, argv);
  OrvelStyleMng::SetThemeRoot(ORVEL_BENCH_THEME_DIR);
  OrvelStyleMng::LoadStyle(ThemeWithTextSize12());
  PanelsRegistration::Register();

  const fs::path dir = Root().Path() / "photos";
  fs::create_directories(dir);
  const fs::path first = BenchPhotos::Write(dir, 1).front();
  for (int i = 1; i < kFiles; ++i) fs::create_hard_link(first, dir / ("photo_" + std::to_string(i) + ".jpg"));
  QFont font = QApplication::font();
  font.setPixelSize(12);
  // The workspace's icon lookup loads the MIME database once per process; not the list's cost.
  FreshFolder(dir)->GetContentsAtNum(1)->Icon(22, true);

  std::printf("side folder list, %d rows of a %d-photo folder (4000 x 3000), %d rounds, load %.2f\n", kRows, kFiles,
              kRounds, LoadAverage());
  std::vector<double> yardCold, listCold, rowCold, yardWarm, listWarm, rowWarm, listHeld, rowHeld;
  for (int round = 0; round < kRounds; ++round) {
    EmptyThumbnailCache();
    yardCold.push_back(Yardstick(FreshFolder(dir), font));
    EmptyThumbnailCache();
    Paint cold = FirstPaint(FreshFolder(dir));
    listCold.push_back(cold.total);
    rowCold.push_back(cold.longestRow);

    yardWarm.push_back(Yardstick(FreshFolder(dir), font));
    Paint warm = FirstPaint(FreshFolder(dir));
    listWarm.push_back(warm.total);
    rowWarm.push_back(warm.longestRow);

    // The grid's previews, made as its loader makes them at the picture size 128.
    const std::shared_ptr<OrvelFolder> held = FreshFolder(dir);
    for (int n = 1; n <= kRows; ++n) held->GetContentsAtNum(n)->Preview(128, true, false);
    Paint withHeld = FirstPaint(held);
    listHeld.push_back(withHeld.total);
    rowHeld.push_back(withHeld.longestRow);
  }
  const auto line = [](const char* name, double list, double row, double yard) {
    std::printf("%-26s first paint %8.2f ms  longest row %6.2f ms  yardstick %8.2f ms  ratio %.2f\n", name, list, row,
                yard, list / yard);
  };
  line("cold thumbnail cache", Median(listCold), Median(rowCold), Median(yardCold));
  line("warm thumbnail cache", Median(listWarm), Median(rowWarm), Median(yardWarm));
  line("grid's previews held", Median(listHeld), Median(rowHeld), Median(yardWarm));
  std::printf("load after %.2f\n", LoadAverage());
  return 0;
}
