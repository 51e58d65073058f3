// The filter setting dialogs: the factory, the run with its live preview, the preview window's
// place, the hue dialog's table and values, and the keys that end a run.
#include "DialogFixtures.h"
#include "Fixtures.h"

#include "core/Exceptions.h"
#include "core/ScreenInfo.h"
#include "coreimage/RbCICustom.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "coreimage/dialogs/WinCICHueAdjust.h"
#include "coreimage/dialogs/WinCIFilterPreview.h"
#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "widgets/WindowOrder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using DialogFixtures::PreviewCounter;
using DialogFixtures::Recording;
using RbCoreImage::RbCIFilter;

namespace {

using HueFilter = Recording<RbCIHueAdjust>;

// The filter given here only chooses the dialog. The tests hand the filter they watch to
// PrepareRun or updateFilter later, so this one never shows up in a log.
std::unique_ptr<RbCoreImageSettingDialog> HueDialog() {
  auto dialog = RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<RbCIHueAdjust>());
  EXPECT_TRUE(dialog);
  return dialog;
}

// Controls are found by the object names that the layout gives them. Renaming one there breaks
// these three helpers and the direct lookups further down.
QSlider* SlHue(const RbCoreImageSettingDialog& d) { return d.Control<QSlider>(QStringLiteral("SlHue")); }
QCheckBox* CBPreview(const RbCoreImageSettingDialog& d) { return d.Control<QCheckBox>(QStringLiteral("CBPreview")); }
QString LbHue(const RbCoreImageSettingDialog& d) { return d.Control<QLabel>(QStringLiteral("LbHue"))->text(); }

// A red picture: turning its hue moves it off red, which one pixel shows.
QImage Red(int w, int h) {
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  // Red leads green and blue by 190 here, far beyond the margin of 40 that Reddish asks for, so
  // red mixed with a paler background still counts as red.
  picture.fill(qRgb(220, 30, 30));
  return picture;
}

// Red must lead both other channels by more than 40. Pure blue fails at once, as 0 is not above
// 295, and so does a grey, whose channels are equal.
bool Reddish(QRgb c) { return qRed(c) > qBlue(c) + 40 && qRed(c) > qGreen(c) + 40; }

}  // namespace

// The choice goes by type and not by exact class: HueFilter derives from RbCIHueAdjust and gets
// the same dialog. A composite, another plain filter and a null pointer get no dialog, which
// callers see as an empty pointer.
TEST(FilterDialogFactoryTest, OnlyTheHueFilterAndItsSubclassesGetTheHueDialog) {
  EXPECT_TRUE(dynamic_cast<WinCICHueAdjust*>(HueDialog().get()));
  EXPECT_TRUE(dynamic_cast<WinCICHueAdjust*>(
      RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<HueFilter>()).get()));
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<RbCICustom>()));
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(std::make_shared<RbCIAffineTransform>()));
  EXPECT_FALSE(RbCoreImageSettingDialog::NewDialogForFilter(nullptr));
}

TEST(FilterDialogRunTest, TheScaleIsTheLargerSideRatio) {
  EXPECT_EQ(RbCoreImageSettingDialog::ScaleFor({400, 300}, {200, 150}), 0.5f);
  // The sides may disagree: 100/400 is 0.25 and 150/300 is 0.5, and the larger one wins. With the
  // smaller one the render would cover only half the height of the output.
  EXPECT_EQ(RbCoreImageSettingDialog::ScaleFor({400, 300}, {100, 150}), 0.5f);
  EXPECT_EQ(RbCoreImageSettingDialog::ScaleFor({4000, 3000}, {900, 675}), 0.225f);
}

TEST(FilterDialogRunTest, WithoutAnOutputNothingPreviewsAndOkStillSetsTheFilterOnce) {
  auto filter = std::make_shared<HueFilter>();
  auto dialog = HueDialog();
  // No output picture and no window asked for: the run has nowhere to draw, so the scale stays at
  // 1 and moving the slider changes the label without touching the filter.
  dialog->PrepareRun(filter, Red(400, 300), nullptr, nullptr, false);
  EXPECT_FALSE(dialog->PreviewBox());
  EXPECT_EQ(dialog->PreviewScale(), 1.0f);
  SlHue(*dialog)->setValue(90);
  EXPECT_EQ(LbHue(*dialog), "90");
  EXPECT_TRUE(filter->log.empty());

  dialog->Control<QPushButton>(QStringLiteral("PushButton1"))->click();
  ASSERT_EQ(filter->log.size(), 1u);
  EXPECT_EQ(filter->log[0].first, "inputAngle");
  // 90 / 180 * 3.141592 is 1.570796, and this is the nearest single precision number written out
  // in full. The comparison is exact, so computing in double or with a longer pi would fail it.
  EXPECT_EQ(filter->log[0].second, 1.57079601287841796875);
  ASSERT_TRUE(dialog->Answer());
  // The answer is the run's own applier and not a copy, and it holds the very filter passed to
  // PrepareRun, so the caller can go on using either.
  EXPECT_EQ(dialog->Answer(), dialog->FilterApp());
  EXPECT_EQ(dialog->Answer()->Filters().at(0), filter);
}

TEST(FilterDialogRunTest, AWindowOpensOnlyForASourceWithoutAnOutput) {
  auto filter = std::make_shared<HueFilter>();
  auto noSource = HueDialog();
  // The last argument asks for a preview window, but without a source there is nothing to show, so
  // neither a window nor an output picture comes into being.
  noSource->PrepareRun(filter, QImage(), nullptr, nullptr, true);
  EXPECT_FALSE(noSource->PreviewBox());
  EXPECT_FALSE(noSource->PreviewOut());

  auto given = std::make_shared<QImage>(Red(100, 150));
  auto withOutput = HueDialog();
  // A given output wins over the request for a window. The dialog keeps the pointer itself and
  // draws into it, so the caller sees each render in its own picture.
  withOutput->PrepareRun(filter, Red(400, 300), given, nullptr, true);
  EXPECT_FALSE(withOutput->PreviewBox());
  EXPECT_EQ(withOutput->PreviewOut(), given);
  // 100/400 is 0.25 and 150/300 is 0.5, so the scale is 0.5.
  EXPECT_EQ(withOutput->PreviewScale(), 0.5f);
  // Both runs share this filter, so the single entry also proves that the run without a source set
  // nothing.
  EXPECT_EQ(filter->log.size(), 1u);  // the first preview, into the given picture
}

TEST(FilterDialogRunTest, PreviewsFollowTheSliderAndTheBox) {
  const QImage source = FxFixtures::Picture(400, 300, true);
  auto filter = std::make_shared<HueFilter>();
  auto counter = std::make_shared<PreviewCounter>();
  // Half the source on each side, so the whole picture is previewed at scale 0.5.
  auto out = std::make_shared<QImage>(QImage(200, 150, QImage::Format_ARGB32_Premultiplied));
  auto dialog = HueDialog();
  // The first preview comes whatever the box says.
  CBPreview(*dialog)->setChecked(false);
  dialog->PrepareRun(filter, source, out, counter->Callback(counter), false);
  EXPECT_EQ(counter->previews, 1);
  EXPECT_EQ(filter->log.size(), 1u);
  const QImage unfiltered = source.scaled(out->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The engine's scaled render is compared with Qt's smooth scaling, and the two need not agree on
  // each pixel, hence a bound on the mean instead of equality.
  EXPECT_LT(FxFixtures::Compare(*out, unfiltered).mean, 2.0);  // the hue at 0 changes nothing

  CBPreview(*dialog)->click();  // checked: one render
  EXPECT_EQ(counter->previews, 2);
  // Each change of value renders once, which takes the count from 2 to 5. Nothing is merged or put
  // off, even for neighbouring values such as 10 and 11.
  for (int v : {10, 11, 90}) SlHue(*dialog)->setValue(v);
  EXPECT_EQ(counter->previews, 5);
  ASSERT_EQ(filter->log.size(), 5u);
  EXPECT_EQ(filter->log.back().second, 1.57079601287841796875);
  EXPECT_GT(FxFixtures::Compare(*out, unfiltered).mean, 10.0);

  // Unchecking shows the picture as it is, without setting the filter.
  CBPreview(*dialog)->click();
  EXPECT_EQ(counter->previews, 6);
  EXPECT_EQ(filter->log.size(), 5u);
  // Here the match is exact: with the box off, the output is the source put through the same
  // smooth scaling, with no filter render involved.
  EXPECT_EQ(FxFixtures::Compare(*out, unfiltered).largest, 0);
  // With the box off only the label follows the slider. The filter keeps the angle for 90 until
  // the box is checked again or OK is pressed.
  SlHue(*dialog)->setValue(-45);
  EXPECT_EQ(LbHue(*dialog), "-45");
  EXPECT_EQ(counter->previews, 6);
  EXPECT_EQ(filter->log.size(), 5u);

  CBPreview(*dialog)->click();  // checked again: the values shown, at once
  EXPECT_EQ(counter->previews, 7);
  ASSERT_EQ(filter->log.size(), 6u);
  // About -0.785398, the angle of the slider position chosen while the box was off. Checking the
  // box reads the controls afresh and does not reuse the last angle set.
  EXPECT_EQ(filter->log.back().second, FilterDialogValues::AsSingle(-45 / 180.0 * 3.141592));
}

TEST(FilterDialogRunTest, ARenderThatGivesNothingRunsNoCallback) {
  // A filter whose output cannot be made: the failure reaches the caller, the callback never runs.
  class NoOutput : public RbCIHueAdjust {
   public:
    fx::Image GetOutputCIImage() override { return {}; }
  };
  auto counter = std::make_shared<PreviewCounter>();
  auto dialog = HueDialog();
  // The first preview is rendered inside PrepareRun, so a filter that yields an empty image makes
  // that call throw. Callers have to expect the exception there and not only on later slider
  // moves.
  EXPECT_THROW(dialog->PrepareRun(std::make_shared<NoOutput>(), Red(40, 30), std::make_shared<QImage>(Red(20, 15)),
                                  counter->Callback(counter), false),
               NilObjectException);
  EXPECT_EQ(counter->previews, 0);
}

TEST(FilterDialogRunTest, ATranslucentOutputShowsTheSourceNotTheLastRender) {
  // A blur leaves its edges translucent; what shows through them must be the picture.
  auto blur = std::make_shared<RbCIGaussianBlur>();
  // A wide radius makes the corners, where the two checks read, clearly translucent.
  blur->inputRadius(30);
  // A bare dialog for a filter that the factory has no dialog for. It borrows the hue layout
  // because the base needs one, and the using declaration lets the test call UpdatePreview
  // directly.
  class Blur : public RbCoreImageSettingDialog {
   public:
    Blur() : RbCoreImageSettingDialog(WinCICHueAdjust::Layout(), nullptr) {}
    // Left empty so that the radius set above stays as it is for both renders.
    void updateFilter(const std::shared_ptr<RbCIFilter>&) override {}
    using RbCoreImageSettingDialog::UpdatePreview;
  } dialog;
  auto out = std::make_shared<QImage>(QImage(100, 75, QImage::Format_ARGB32_Premultiplied));
  out->fill(Qt::blue);  // a stale render
  dialog.PrepareRun(blur, Red(400, 300), out, nullptr, false);
  EXPECT_TRUE(Reddish(out->pixel(0, 0))) << std::hex << out->pixel(0, 0);
  // Spoiled a second time, because the output has to be reset to the source before each render and
  // not just on the first one. The blue would show through the corner and fail Reddish.
  out->fill(Qt::blue);
  dialog.UpdatePreview();
  EXPECT_TRUE(Reddish(out->pixel(99, 74))) << std::hex << out->pixel(99, 74);
}

TEST(FilterDialogRunTest, ASeeThroughPictureIsPreviewedAsItsResultNotLaidOnItself) {
  // Half-transparent red: over the view's grey (128, 128, 128) it shows as (192, 64, 64). Laid
  // on the picture the output would be drawn twice, (224, 32, 32), though the edit's result is not.
  QImage source(400, 300, QImage::Format_ARGB32);
  source.fill(qRgba(255, 0, 0, 128));
  // Three steps of slack per channel absorb the rounding of premultiplied colours and of scaling.
  // A double drawing would read 224 instead of 192 in red, 32 steps off, so it cannot slip
  // through.
  const auto near = [](QRgb c, int r, int g, int b, int a) {
    return std::abs(qRed(c) - r) <= 3 && std::abs(qGreen(c) - g) <= 3 && std::abs(qBlue(c) - b) <= 3 &&
           std::abs(qAlpha(c) - a) <= 3;
  };
  {
    SCOPED_TRACE("the dialog's own preview window (the clipboard window's filters)");
    // A pretended screen makes the size and place of the window independent of the machine the
    // test runs on.
    ScopedFakeScreens screens({QRect(0, 0, 1440, 900)});
    auto dialog = HueDialog();
    dialog->PrepareRun(std::make_shared<HueFilter>(), source, nullptr, nullptr, true);
    ASSERT_TRUE(dialog->PreviewBox());
    MivoImgViewEdit* view = dialog->PreviewBox()->MainView();
    // The middle of the view lies inside the picture. The grab holds what was painted over the
    // view's grey, so the alpha expected is 255 although the source is half transparent.
    const QRgb drawn = view->grab().toImage().pixel(view->width() / 2, view->height() / 2);
    EXPECT_TRUE(near(drawn, 192, 64, 64, 255)) << std::hex << drawn;
  }
  {
    SCOPED_TRACE("a view's preview (the picture viewer)");
    auto out = std::make_shared<QImage>(QSize(200, 150), QImage::Format_ARGB32_Premultiplied);
    auto dialog = HueDialog();
    dialog->PrepareRun(std::make_shared<HueFilter>(), source, out, nullptr, false);
    // Converted back to plain ARGB before reading: in the premultiplied output the same red is
    // stored as about 128, while here it reads 255 with alpha 128. The alpha must still be 128, as
    // a second layer would raise it to about 192.
    const QRgb made = out->convertToFormat(QImage::Format_ARGB32).pixel(100, 75);
    EXPECT_TRUE(near(made, 255, 0, 0, 128)) << std::hex << made;
  }
}

TEST(FilterDialogRunTest, AViewPreviewsOverItsSelectionUntilThePreviewEnds) {
  MivoImgViewEdit view;
  view.resize(400, 300);
  view.SetImage(Red(400, 300));
  view.SetScalAuto(1.0);
  // The selection spans 100 to 199 across and 100 to 149 down, so the point (150, 125) probed
  // below is well inside it.
  view.SelectRect({100, 100, 100, 50});
  view.show();
  auto counter = std::make_shared<PreviewCounter>();
  // The dialog only writes into the shared picture. The view learns of the new pixels through this
  // callback, which runs after each preview.
  counter->onPreview = [&view] { view.OnPreviewUpdate(false); };
  auto dialog = HueDialog();
  // Set before the run starts, so the first preview already shows the hue turned by half a circle
  // and no further slider move is needed.
  SlHue(*dialog)->setValue(180);
  // Source and output both come from the view, so the dialog needs to know nothing of the
  // selection.
  dialog->PrepareRun(std::make_shared<RbCIHueAdjust>(), view.GetPreviewSource(), view.GetPreviewOut(),
                     counter->Callback(counter), false);
  EXPECT_EQ(dialog->PreviewOut(), view.PreviewImg);
  EXPECT_EQ(counter->previews, 1);
  // Probe coordinates are in the picture and the grab is in view pixels, so the point has to be
  // mapped first.
  const Coordinates::sRect at = view.ToViewRect({150, 125, 1, 1});
  const QPoint inside(int(at.x), int(at.y));
  EXPECT_FALSE(Reddish(view.grab().toImage().pixel(inside)));
  // Ending the preview brings back the red, as the preview was only shown over the view's picture
  // and never written into it.
  view.OnPreviewEnd();
  EXPECT_TRUE(Reddish(view.grab().toImage().pixel(inside)));
}

TEST(FilterDialogPreviewWindowTest, PlacesFitThePictureIntoTheMainScreen) {
  struct Row {
    QRect screen;
    QSize picture;
    QRect expected;
  };
  // The height is at most three quarters of the screen's: 900 gives 675, and 4000 x 3000 becomes
  // 900 x 675. The wide picture stops at 1024 x 512. The narrow one would be only 67 wide at
  // height 675 but gets 400, so the window need not keep the picture's proportions. Each place is
  // centred and rounded down, (900 - 675) / 2 giving 112, and the last row adds the screen's own
  // top of 30.
  const Row rows[] = {
      {{0, 0, 1440, 900}, {4000, 3000}, {270, 112, 900, 675}},
      {{0, 0, 1440, 900}, {200, 100}, {208, 194, 1024, 512}},
      {{0, 0, 1440, 900}, {100, 1000}, {520, 112, 400, 675}},
      {{0, 0, 1280, 800}, {640, 480}, {240, 100, 800, 600}},
      {{0, 30, 1440, 900}, {4000, 3000}, {270, 142, 900, 675}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(WinCIFilterPreview::PlaceFor(row.screen, row.picture), row.expected)
        << row.picture.width() << "x" << row.picture.height();
}

TEST(FilterDialogPreviewWindowTest, TheWindowPreviewsRefitsOnResizeAndClosesWithTheDialog) {
  ScopedFakeScreens screens({QRect(0, 0, 1440, 900)});
  auto filter = std::make_shared<HueFilter>();
  auto dialog = HueDialog();
  // An empty picture is refused, which the caller learns from the return value.
  EXPECT_FALSE(WinCIFilterPreview().SetPicture(QImage()));

  dialog->PrepareRun(filter, FxFixtures::Picture(4000, 3000, true), nullptr, nullptr, true);
  // A guarded pointer: it turns null when the window is destroyed, which the last check relies on.
  QPointer<WinCIFilterPreview> box = dialog->PreviewBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->geometry(), QRect(270, 112, 900, 675));
  MivoImgViewEdit* view = box->MainView();
  // 900/4000 and 675/3000 are both 0.225, so the picture fills the window exactly.
  EXPECT_DOUBLE_EQ(view->ResizeScale(), 0.225);
  EXPECT_EQ(dialog->PreviewOut(), view->PreviewImg);
  EXPECT_EQ(dialog->PreviewOut()->size(), QSize(900, 675));
  EXPECT_EQ(dialog->PreviewScale(), 0.225f);
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
  // The condition never holds, so this only lets pending events run. A render triggered late by
  // showing or laying out the window would add to the log.
  DialogFixtures::Settle([] { return false; });
  EXPECT_EQ(filter->log.size(), 1u);  // showing it rendered nothing more

  box->resize(450, 338);
  // The refit is waited for first, and then events are given another chance to run, so the count
  // of 2 shows that one resize costs one render and not several.
  ASSERT_TRUE(DialogFixtures::Settle([&] { return filter->log.size() > 1; }));
  DialogFixtures::Settle([] { return false; });
  EXPECT_EQ(filter->log.size(), 2u);
  const Coordinates::sRect shown = view->ToViewRect({0, 0, 4000, 3000});
  // The output takes the size of the picture as shown, cut to whole pixels, and not the size of
  // the window.
  EXPECT_EQ(dialog->PreviewOut()->size(), QSize(int(shown.w), int(shown.h)));
  // The refit may replace the output picture, so dialog and view must still agree on one.
  // Otherwise the renders would go to a picture that is no longer displayed.
  EXPECT_EQ(dialog->PreviewOut(), view->PreviewImg);
  EXPECT_EQ(dialog->PreviewScale(), RbCoreImageSettingDialog::ScaleFor({4000, 3000}, dialog->PreviewOut()->size()));

  box->close();  // the user cannot close it
  EXPECT_TRUE(box->isVisible());
  dialog->close();
  // An object released with deleteLater goes only when its deferred delete event is delivered. No
  // event loop runs here, so the event is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(box);
}

// Shown without activation, the preview window would be put under the window in use (the
// clipboard window whose picture it previews): it is that window's, so that the window manager
// keeps it above it.
TEST(FilterDialogPreviewWindowTest, ThePreviewBelongsToTheWindowInFront) {
  WindowOrder::Install();
  ScopedFakeScreens screens({QRect(0, 0, 1440, 900)});
  QWidget clipboardWindow;
  clipboardWindow.setGeometry(100, 100, 600, 400);
  // The window must be in front before the run starts, since the preview takes the front window as
  // its parent when it opens.
  WindowOrder::ShowInFront(&clipboardWindow);
  auto dialog = HueDialog();
  dialog->PrepareRun(std::make_shared<HueFilter>(), Red(400, 300), nullptr, nullptr, true);
  ASSERT_TRUE(dialog->PreviewBox());
  // A widget has no window handle until its native window exists, so this is checked before the
  // handle is used.
  ASSERT_TRUE(dialog->PreviewBox()->windowHandle());
  EXPECT_EQ(dialog->PreviewBox()->windowHandle()->transientParent(), clipboardWindow.windowHandle());
}

TEST(FilterDialogHueTest, TheWindowAndControlsAreTheTable) {
  auto dialog = HueDialog();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("色相の調整"));
  EXPECT_EQ(dialog->size(), QSize(365, 161));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);

  struct Row {
    const char* name;
    const char* className;
    QString text;
    QRect place;
  };
  const Row rows[] = {
      {"Label1", "QLabel", MC::Hue_c(), {20, 34, 55, 20}},
      {"SlHue", "QSlider", {}, {73, 34, 272, 23}},
      {"PushButton1", "QPushButton", MC::OK(), {265, 121, 80, 20}},
      {"PushButton2", "QPushButton", MC::Cancel(), {173, 121, 80, 20}},
      {"CBPreview", "QCheckBox", MC::Preview(), {20, 121, 130, 20}},
      {"LbHue", "QLabel", QStringLiteral("0"), {73, 61, 272, 20}},
  };
  // Direct children come in the order they were created, and the loop matches them to the rows by
  // index. The order of the table is therefore part of the check, and the focus order below
  // depends on it too.
  const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), qsizetype(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    QWidget* c = children[qsizetype(i)];
    EXPECT_EQ(c->objectName(), rows[i].name);
    EXPECT_STREQ(c->metaObject()->className(), rows[i].className) << rows[i].name;
    EXPECT_EQ(c->geometry(), rows[i].place) << rows[i].name;
    if (auto* label = qobject_cast<QLabel*>(c)) {
      EXPECT_EQ(label->text(), rows[i].text);
    }
    // Push buttons and the check box both arrive here. The slider is neither a label nor a button,
    // so its empty text is never compared.
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
      EXPECT_EQ(button->text(), rows[i].text);
    }
  }
  auto* slider = SlHue(*dialog);
  EXPECT_EQ(slider->minimum(), -180);
  EXPECT_EQ(slider->maximum(), 180);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(slider->orientation(), Qt::Horizontal);
  // With tracking on, the value changes during a drag and not only on release, which is what keeps
  // the preview live.
  EXPECT_TRUE(slider->hasTracking());
  EXPECT_EQ(slider->pageStep(), 1);
  EXPECT_TRUE(CBPreview(*dialog)->isChecked());
  auto* value = dialog->Control<QLabel>(QStringLiteral("LbHue"));
  EXPECT_EQ(value->font().pixelSize(), 10);
  EXPECT_EQ(value->alignment(), Qt::AlignCenter);

  // The focus opens on the slider and runs in creation order; labels take none.
  dialog->show();
  dialog->activateWindow();
  EXPECT_EQ(dialog->focusWidget(), slider);
  QStringList order;
  QWidget* w = slider;
  // The focus chain is a ring, so the walk ends back at the slider. The inner loop passes over
  // widgets that Tab does not reach, such as the labels.
  do {
    order << w->objectName();
    w = w->nextInFocusChain();
    while (w != slider && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
  } while (w != slider);
  EXPECT_EQ(order, QStringList({"SlHue", "PushButton1", "PushButton2", "CBPreview"}));
}

TEST(FilterDialogHueTest, SliderValuesBecomeLabelsAndSingleAngles) {
  struct Row {
    int v;
    const char* label;
    double angle;
  };
  // Each angle is the value / 180 * 3.141592 rounded to single precision and written out as a
  // double. For 1 that is 0.0174533, and both ends stay just short of a true half turn.
  const Row rows[] = {
      {90, "90", 1.57079601287841796875},
      {-180, "-180", -3.1415920257568359375},
      {180, "180", 3.1415920257568359375},
      {1, "1", 0.01745328865945339202880859375},
  };
  auto dialog = HueDialog();
  auto* hue = static_cast<WinCICHueAdjust*>(dialog.get());
  for (const Row& row : rows) {
    SlHue(*dialog)->setValue(row.v);
    EXPECT_EQ(LbHue(*dialog), row.label);
    // A fresh filter for each row, so the log holds this row's call alone.
    auto filter = std::make_shared<HueFilter>();
    hue->updateFilter(filter);
    ASSERT_EQ(filter->log.size(), 1u);
    EXPECT_EQ(filter->log[0], std::make_pair(QStringLiteral("inputAngle"), row.angle)) << row.v;
  }
  // The dialog sets an angle on hue filters only. Another filter or a null pointer is passed over
  // without an exception.
  auto bloom = std::make_shared<Recording<RbCIBloom>>();
  hue->updateFilter(bloom);
  hue->updateFilter(nullptr);
  EXPECT_TRUE(bloom->log.empty());
}

TEST(FilterDialogKeysTest, ReturnPressesOkFromCancelAndEscapeCancelsKeepingTheLastPreview) {
  auto filter = std::make_shared<HueFilter>();
  auto ok = HueDialog();
  ok->PrepareRun(filter, Red(40, 30), std::make_shared<QImage>(Red(20, 15)), nullptr, false);
  ok->show();
  auto* cancel = ok->Control<QPushButton>(QStringLiteral("PushButton2"));
  // Focus on Cancel is the hard case: Return must still press OK and not the focused button, which
  // the answer below proves.
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Return);
  EXPECT_FALSE(ok->isVisible());
  EXPECT_TRUE(ok->Answer());

  auto escaped = HueDialog();
  // The filter is shared with the dialog above, so its entries are dropped before counting again.
  filter->log.clear();
  escaped->PrepareRun(filter, Red(40, 30), std::make_shared<QImage>(Red(20, 15)), nullptr, false);
  SlHue(*escaped)->setValue(30);
  escaped->show();
  QTest::keyClick(SlHue(*escaped), Qt::Key_Escape);
  EXPECT_FALSE(escaped->isVisible());
  EXPECT_FALSE(escaped->Answer());
  ASSERT_EQ(filter->log.size(), 2u);  // the first preview and the one at 30, nothing restored
  // Cancelling withdraws the answer but not the value: the filter keeps the angle for 30, about
  // 0.5236. A caller that wants the earlier setting has to put it back itself.
  EXPECT_EQ(filter->GetFilter()->GetValue(QStringLiteral("inputAngle")).ToDouble(), filter->log.back().second);
}

TEST(FilterDialogKeysTest, TheModalRunAnswersTheApplierOnOkAndNothingOnEscape) {
  auto filter = std::make_shared<HueFilter>();
  auto ok = HueDialog();
  // ShowModalWithFilter blocks until the dialog is closed, so the click is queued beforehand and
  // fires once the modal loop runs. Without it the test would hang.
  QTimer::singleShot(0, ok.get(), [&ok] { ok->Control<QPushButton>(QStringLiteral("PushButton1"))->click(); });
  const auto answer = ok->ShowModalWithFilter(filter, Red(40, 30), std::make_shared<QImage>(Red(20, 15)), nullptr, false);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Filters().at(0), filter);

  auto escaped = HueDialog();
  QTimer::singleShot(0, escaped.get(), [&escaped] { QTest::keyClick(escaped.get(), Qt::Key_Escape); });
  // With neither an output nor a window there is no preview, yet the modal run and its cancelling
  // work the same.
  EXPECT_FALSE(escaped->ShowModalWithFilter(filter, Red(40, 30), nullptr, nullptr, false));
  EXPECT_FALSE(escaped->isVisible());
}

TEST(FilterDialogKeysTest, OkWithPreviewOffHandsOverTheValuesShown) {
  auto filter = std::make_shared<HueFilter>();
  auto dialog = HueDialog();
  dialog->PrepareRun(filter, Red(40, 30), std::make_shared<QImage>(Red(20, 15)), nullptr, false);
  // The box starts checked, so this click turns the preview off and the move to 90 leaves the
  // filter alone until OK is pressed.
  CBPreview(*dialog)->click();
  SlHue(*dialog)->setValue(90);
  dialog->Control<QPushButton>(QStringLiteral("PushButton1"))->click();
  // Read from the underlying filter and not from the log, so it shows the value that a render
  // would use.
  EXPECT_EQ(filter->GetFilter()->GetValue(QStringLiteral("inputAngle")).ToDouble(), 1.57079601287841796875);
}

TEST(FilterDialogKeysTest, EscapeClicksTheFirstCancelButtonOnly) {
  using Kind = FilterDialogLayout::Kind;
  FilterDialogLayout desc = WinCICHueAdjust::Layout();
  desc.controls.push_back({QStringLiteral("PushButton3"), Kind::CancelButton, MC::Cancel, {}, QRect(0, 0, 80, 20)});
  // Index 3 is PushButton2, after Label1, SlHue and PushButton1. After the swap PushButton3 stands
  // there and PushButton2 comes last, so the order of the list decides and not the name or number.
  std::swap(desc.controls[3], desc.controls.back());  // the new one comes first
  class TwoCancels : public RbCoreImageSettingDialog {
   public:
    explicit TwoCancels(const FilterDialogLayout& desc) : RbCoreImageSettingDialog(desc, nullptr) {}
    void updateFilter(const std::shared_ptr<RbCIFilter>&) override {}
  } dialog(desc);
  int first = 0;
  int second = 0;
  QObject::connect(dialog.Control<QPushButton>(QStringLiteral("PushButton3")), &QPushButton::clicked, [&] { ++first; });
  QObject::connect(dialog.Control<QPushButton>(QStringLiteral("PushButton2")), &QPushButton::clicked, [&] { ++second; });
  dialog.show();
  // Sent to the dialog itself, so no button's focus plays a part in which Cancel is clicked.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(first, 1);
  // One key press clicks one button. Clicking each Cancel button would run the handlers of both.
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(dialog.isVisible());
}
