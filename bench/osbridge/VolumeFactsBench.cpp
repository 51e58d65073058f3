// What the main thread keeps of a share's answers while a user pages through a folder of 1,000
// pictures there in the viewer: each picture's facts, its 250 px tab thumbnail and its
// properties, asked as the viewer asks them. The share is a folder of this machine that the
// benchmark's own mount table names a FUSE volume, so every question goes through the volume's
// thread as on a real share. The figures: the answers kept and their megabytes at the end, beside
// the megabytes of every thumbnail asked (what was kept before the answers were bounded).
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"
#include "osbridge/VolumeMng.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 1000;
constexpr int kThumbnailSide = 250;

struct Share {
  QTemporaryDir dir;
  fs::path root = QFile::encodeName(dir.path()).toStdString();
  fs::path folder = root / "share" / "photos";
  Share() {
    fs::create_directories(folder);
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < kPictures; ++i) {
      picture.fill(QColor::fromHsv(i % 360, 200, 200));
      picture.save(QString::fromStdString((folder / Name(i)).native()), "JPEG", 80);
    }
    std::ofstream(root / "mountinfo") << "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                      << "41 27 0:41 / " << (root / "share").native()
                                      << " rw - fuse.sshfs host:/photos rw\n";
    VolumeMng::SetMountTablePath(root / "mountinfo");
  }
  static std::string Name(int i) { return "IMG_" + std::to_string(1000 + i) + ".jpg"; }
};

Share& TheShare() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);  // lives until the process ends
  (void)app;
  static Share* share = new Share;
  return *share;
}

// The tab's thumbnail as the viewer asks it: decoded small on the volume's thread.
QImage TabThumbnail(const fs::path& item) {
  return VolumeFacts::Ask<QImage>(item, "tab thumbnail", [item] {
           QImageReader reader(QString::fromStdString(item.native()));
           const QSize size = reader.size();
           if (size.isValid())
             reader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
           return reader.read();
         }).value_or(QImage());
}

void BM_PageThroughAFolderOnAShare(benchmark::State& state) {
  Share& share = TheShare();
  double askedBytes = 0;
  size_t mostKept = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPictures; ++i) {
      const fs::path item = share.folder / Share::Name(i);
      benchmark::DoNotOptimize(VolumeFacts::Stat(item));
      const QImage thumbnail = TabThumbnail(item);
      askedBytes += double(thumbnail.sizeInBytes());
      benchmark::DoNotOptimize(OSLib::GetImageSourceCopyProperties(item, false));
      mostKept = std::max(mostKept, VolumeFacts::KeptAnswers().bytes);
    }
  }
  const VolumeFacts::Kept kept = VolumeFacts::KeptAnswers();
  state.counters["kept answers"] = double(kept.answers);
  state.counters["kept MB"] = double(kept.bytes) / 1e6;
  state.counters["most kept MB"] = double(mostKept) / 1e6;
  state.counters["thumbnails asked MB"] = askedBytes / 1e6;
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_PageThroughAFolderOnAShare)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
