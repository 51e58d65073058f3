// One keystroke in the resize dialog's width field on a 6000 x 4000 photo (the rule, the sizes,
// the labels, the preview drawn at the size it is shown, one paint of the preview view), at a
// result of 100 % and of 400 %, in turn with a yardstick doing the work a preview cannot avoid:
// one smooth QImage::scaled of the photo to the preview's drawn size (printed as preview_w and
// preview_h) and one paint of the same view showing it. The peak resident memory is printed
// beside the size the full 400 % result would take: the keystroke must never make that picture.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "picedit/PicEditPrefCenter.h"
#include "picedit/WinPicEdit_Resizer.h"
#include "picview/MivoImgView.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

const QImage& Photo() {
  static const QImage photo = [] {
    static QTemporaryDir root;
    BenchApplication::StartInTempHome(QFile::encodeName(root.path()).toStdString());
    return BenchPhotos::Photo(6000, 4000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return photo;
}

// Runs the keystroke pair inside the dialog's modal run, with the unit row and the field text
// that give the wanted result.
void KeystrokeAgainstScaled(benchmark::State& state, int unitRow, const QString& width) {
  const QImage& photo = Photo();
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  WinPicEdit_Resizer dialog;
  QTimer::singleShot(0, &dialog, [&] {
    // Locked: the height follows the width.
    dialog.PopUnit()->setCurrentIndex(unitRow);
    QLineEdit* field = dialog.TFWidth();
    MivoImgView* view = dialog.IVPreview();
    QSize drawn;
    AlternatingPair::Run(
        state, "keystroke",
        [&] {
          // Text set by code causes no update; the user's edit does.
          field->setText(width);
          emit field->textEdited(width);
          view->repaint();
          drawn = view->Image().size();
          return !drawn.isEmpty();
        },
        "qt_scaled_and_paint",
        [&] {
          const QImage scaled = photo.scaled(drawn, Qt::KeepAspectRatio, Qt::SmoothTransformation);
          view->SetImage(scaled);
          view->repaint();
          return !scaled.isNull();
        });
    state.counters["preview_w"] = drawn.width();
    state.counters["preview_h"] = drawn.height();
    const double factor = unitRow == 0 ? width.toDouble() / photo.width() : width.toDouble() / 100;
    state.counters["full_result_MB"] = photo.width() * factor * photo.height() * factor * 4 / (1024.0 * 1024.0);
    dialog.PushButton2()->click();
  });
  dialog.ShowWithPreviwPicture(photo, nullptr);
}

void BM_WidthKeystrokeAt100Percent(benchmark::State& state) { KeystrokeAgainstScaled(state, 0, QStringLiteral("6000")); }
void BM_WidthKeystrokeAt400Percent(benchmark::State& state) { KeystrokeAgainstScaled(state, 1, QStringLiteral("400")); }

}  // namespace

BENCHMARK(BM_WidthKeystrokeAt100Percent)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthKeystrokeAt400Percent)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
