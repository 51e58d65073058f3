// One edit of a 6000 x 4000 picture, its undo and its redo, each followed by the picture on show
// (three swap writes, two swap reads), against the swapping it cannot avoid, in turn in the
// same run: three releases and two loads of one changed picture state of the same picture.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "picview/CPicture.h"
#include "picwindows/EditablePicture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Swap files go to a cache folder of the run's own.
void UseOwnCacheFolder() {
  static QTemporaryDir cache;
  ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
}

// A photo-like picture in the format of opened pictures; mirrored, the result of the edit.
QImage Photo(bool mirrored) {
  const QImage photo = BenchPhotos::Photo(kWidth, kHeight).mirrored(mirrored, false);
  return photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
  const QImage opened = Photo(false);
  const QImage edited = Photo(true);
  AlternatingPair::Run(state, "edit_undo_redo", [&] { return EditUndoRedo(opened, edited); }, "swap_by_hand",
                       [&] { return SwapByHand(opened); });
}

}  // namespace

BENCHMARK(BM_EditUndoRedoAgainstSwapping)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
