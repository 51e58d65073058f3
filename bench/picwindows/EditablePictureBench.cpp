// One edit of a 6000 x 4000 picture, its undo and its redo, each followed by the picture on show
// (three swap writes, two swap reads), against the swapping it cannot avoid, in turn in the
// same run: three releases and two loads of one changed picture state of the same picture.
#include "../support/AlternatingPair.h"
#include "core/MPicMng.h"
#include "picview/CPicture.h"
#include "picwindows/EditablePicture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Swap files go to a cache folder of the run's own.
void UseOwnCacheFolder() {
  static QTemporaryDir cache;
  ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
}

// Something like a photo: gradients with a little noise, so the swap file's coder works.
QImage Photo(int seed) {
  QImage p = MPicMng::NewMPicture(kWidth, kHeight, 32, 1, 1);
  std::mt19937 noise(seed);
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(p.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int n = static_cast<int>(noise() % 9) - 4;
      line[x] = qRgb(std::clamp(x * 255 / kWidth + n, 0, 255), std::clamp(y * 255 / kHeight + n, 0, 255),
                     std::clamp(((x + y) / 40) % 256 + n, 0, 255));
    }
  }
  return p;
}

bool EditUndoRedo(const QImage& opened, const QImage& edited) {
  EditablePicture picture(3, opened, std::filesystem::path());
  picture.Stack(nullptr);
  picture.ChangePicture(edited, nullptr);
  bool shown = !picture.Picture(false).isNull();
  picture.Undo();
  shown = shown && !picture.Picture(false).isNull();
  picture.Redo();
  return shown && !picture.Picture(false).isNull();
}

bool SwapByHand(const QImage& opened) {
  CPicture state(opened, std::filesystem::path());
  state.SetIsChanged(true);
  state.ReleaseNow();
  bool loaded = !state.Picture(true).isNull();
  state.ReleaseNow();
  loaded = loaded && !state.Picture(true).isNull();
  state.ReleaseNow();
  return loaded;
}

void BM_EditUndoRedoAgainstSwapping(benchmark::State& state) {
  UseOwnCacheFolder();
  const QImage opened = Photo(42);
  const QImage edited = Photo(7);
  AlternatingPair::Run(state, "edit_undo_redo", [&] { return EditUndoRedo(opened, edited); }, "swap_by_hand",
                       [&] { return SwapByHand(opened); });
}

}  // namespace

BENCHMARK(BM_EditUndoRedoAgainstSwapping)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
