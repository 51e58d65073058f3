// Transitions: the sub-filters' hump, the transition's time, target, sub-filter and name, and
// the applier drawing frames into a graphics.
#include "Fixtures.h"

#include "core/ArchiveService.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCITransitionApplier.h"
#include "messages/MC.h"
#include "support/LoggedRows.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace RbCoreImage;

namespace {

// Gives the dissolve its display name from the message catalogue, which the name test relies on;
// the others show their filter name.
std::shared_ptr<RbCITransition> Transition(const QString& name) {
  auto transition = std::make_shared<RbCITransition>();
  transition->InitWithFilterName(name, name == QStringLiteral("CIDissolveTransition") ? MC::Act_Dissolve() : name);
  return transition;
}

// A parameter lives in two places: the settings the wrapper records, read here, and the engine
// filter it drives, read by SentNumber. Tests check both, since a setter could update one and miss
// the other.
double Recorded(const RbCIFilter& filter, const QString& key) { return filter.GetSettings()->Value(key).ToDouble(); }
double SentNumber(const RbCIFilter& filter, const QString& key) { return filter.GetFilter()->GetValue(key).ToDouble(); }

QImage Source() { return FxFixtures::Picture(320, 240, true); }
// The source turned by half a circle: the same size, but different pixels, so a frame shows which
// picture it came from.
QImage Target() { return FxFixtures::Picture(320, 240, true).mirrored(true, true); }

QImage Blank() {
  QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves new pixels uninitialised, so without the fill two blank pictures need not
  // compare equal.
  picture.fill(Qt::transparent);
  return picture;
}

// The frame an applier draws at t onto a blank picture.
QImage Frame(RbCITransitionApplier& applier, double t) {
  QImage picture = Blank();
  {
    // The block destroys the graphics before the picture it draws into is returned.
    Graphics graphics(&picture);
    applier.ExecuteFilter(&graphics, t);
  }
  return picture;
}

// Renders the same 320 by 240 area that Source and Target fill, so images can be compared as whole
// frames.
QImage Rendered(const fx::Image& image) { return fx::Context().Render(image, QRectF(0, 0, 320, 240)); }

// A filter whose number setter fails as the engine or as the program would.
class FailingFilter : public RbCIFilter {
 public:
  explicit FailingFilter(bool engineFault) : engineFault_(engineFault) {}
  // Throws whatever the value: a std::runtime_error stands for an engine fault, an
  // OutOfBoundsException for an error of the program's own. The sub-filter has to tell the two
  // apart.
  void SetValueForKey(double, const QString&) override {
    if (engineFault_) throw std::runtime_error("engine refused");
    throw OutOfBoundsException(QStringLiteral("ours"));
  }

 private:
  bool engineFault_;
};

}  // namespace

// Runs the engine filters directly, without wrapper or applier, on pictures of different sizes, so
// that an extent taken from just one of them would show.
TEST(FxTransitionTest, TheFramesCoverBothPicturesAndEndOnTheSourceAndTheTarget) {
  const fx::Image source = fx::Image::FromPicture(FxFixtures::Picture(40, 30, false));
  const fx::Image target = fx::Image::FromPicture(FxFixtures::Picture(30, 50, true).mirrored(true, false));
  // The union of 40 by 30 and 30 by 50: the width comes from the source, the height from the
  // target.
  const QRectF both(0, 0, 40, 50);
  const fx::Context context;
  // Index 0 is the source and 1 the target, in the same order as the pairs of times below. Both
  // are rendered over the union so that they compare with whole frames.
  const QImage alone[] = {context.Render(source, both), context.Render(target, both)};
  for (const char* name : {"CIDissolveTransition", "CIModTransition", "CIFlashTransition", "CIPageCurlTransition"}) {
    SCOPED_TRACE(name);
    const auto at = [&](double t) {
      return FxFixtures::Apply(QLatin1String(name), source,
                               {{QStringLiteral("inputTargetImage"), target}, {QStringLiteral("inputTime"), t}});
    };
    EXPECT_EQ(at(0.5).extent(), both);
    // Times outside 0..1 are the ends.
    const double times[][2] = {{0, -1}, {1, 2}};
    // End 0 compares the frames at 0 and -1 with the source, end 1 those at 1 and 2 with the
    // target.
    for (int end = 0; end < 2; ++end) {
      for (double t : times[end]) {
        const QImage frame = context.Render(at(t), both);
        EXPECT_LE(FxFixtures::Compare(frame, alone[end]).largest, 1) << t;
      }
    }
  }
}

// With d the distance of t from 0.5, the expected values follow from + (peak - from) × (1 - d -
// 2d²). At t 0.25 the factor is 1 - 0.25 - 0.125 = 0.625, so crystallize gives 1 + 24 × 0.625 =
// 16. Times past the ends are not clamped: at 1.5 the factor is -2, which takes bloom below zero.
TEST(TransitionSubFilterTest, TheHumpRunsFromTheEndValueToThePeakAndIsRecorded) {
  struct Case {
    std::shared_ptr<RbCITransitionSubFilter> sub;
    const char* key;
    double t;
    double expected;
  };
  const auto bloom = std::make_shared<RbCIBloomSubFilter>(20.0);
  const auto crystallize = std::make_shared<RbCICrystallizeSubFilter>(25);
  const auto exposure = std::make_shared<RbCIExposureAdjustSubFilter>(5.0);
  const Case cases[] = {
      {bloom, "inputRadius", 0, 0.1},          {bloom, "inputRadius", 1, 0.1},
      {bloom, "inputRadius", 0.5, 20},         {bloom, "inputRadius", 0.25, 12.5375},
      {bloom, "inputRadius", 0.75, 12.5375},   {bloom, "inputRadius", 1.5, 0.1 - 2 * (20 - 0.1)},
      {crystallize, "inputRadius", 0, 1},      {crystallize, "inputRadius", 1, 1},
      {crystallize, "inputRadius", 0.5, 25},   {crystallize, "inputRadius", 0.25, 16},
      {exposure, "inputEV", 0, 0},             {exposure, "inputEV", 0.25, 3.125},
      {exposure, "inputEV", 0.5, 5},           {exposure, "inputEV", 0.75, 3.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.t));
    c.sub->inputTime(c.t);
    EXPECT_EQ(c.sub->CurrentTime, c.t);
    // The value must arrive both in the recorded settings and in the engine filter.
    EXPECT_NEAR(Recorded(*c.sub->Filter(), QLatin1String(c.key)), c.expected, 1e-9);
    EXPECT_NEAR(SentNumber(*c.sub->Filter(), QLatin1String(c.key)), c.expected, 1e-9);
  }
  // Only the distance from the middle counts.
  for (double t : {0.1, 0.3, 0.45, 0.9}) {
    bloom->inputTime(t);
    const double early = Recorded(*bloom->Filter(), QStringLiteral("inputRadius"));
    // The mirrored time, such as 0.7 for 0.3, must record the same radius.
    bloom->inputTime(1 - t);
    EXPECT_NEAR(Recorded(*bloom->Filter(), QStringLiteral("inputRadius")), early, 1e-9) << t;
  }
}

// Pins what each constructor sets up: the filter, the key it drives and the value the hump starts
// from. The end value is not 0 throughout: sizes such as the crystallize radius and the pixellate
// scale start at 1.
TEST(TransitionSubFilterTest, EachSubFilterDrivesItsKeyFromItsEndValueAndCentresWhereItMust) {
  struct Case {
    std::shared_ptr<RbCITransitionSubFilter> sub;
    const char* filter;
    const char* key;
    double end;
    bool centred;
  };
  const Case cases[] = {
      {std::make_shared<RbCICrystallizeSubFilter>(25), "CICrystallize", "inputRadius", 1, true},
      {std::make_shared<RbCIExposureAdjustSubFilter>(5), "CIExposureAdjust", "inputEV", 0, false},
      {std::make_shared<RbCIGaussianBlurSubFilter>(3), "CIGaussianBlur", "inputRadius", 0, false},
      {std::make_shared<RbCIBloomSubFilter>(20), "CIBloom", "inputRadius", 0.1, false},
      {std::make_shared<RbCIPixellateSubFilter>(30), "CIPixellate", "inputScale", 1, true},
      {std::make_shared<RbCIZoomBlurSubFilter>(25), "CIZoomBlur", "inputAmount", 1, true},
  };
  const fx::Image picture = fx::Image::FromPicture(FxFixtures::Picture(200, 100, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(c.sub->Filter()->GetFilterName(), QLatin1String(c.filter));
    EXPECT_EQ(c.sub->TweenPropName, QLatin1String(c.key));
    EXPECT_EQ(c.sub->PropValueFrom, c.end);
    if (!c.centred) continue;
    c.sub->Filter()->SetInputCIImage(picture);
    // The centre comes from the input picture, so the picture is set and the output requested
    // before the centre is read. A 200 by 100 picture gives (100, 50).
    c.sub->Filter()->GetOutputCIImage();
    EXPECT_EQ(c.sub->Filter()->GetFilter()->GetValue(QStringLiteral("inputCenter")).ToVector(), QPointF(100, 50));
  }
}

// Without a TweenPropName there is no key to drive: inputTime stores the time and calls
// TimeChanged, while the filter's settings and its radius of 10 stay untouched.
TEST(TransitionSubFilterTest, TheBaseConstructorOnlyRecordsTheTimeAndTellsTheOwner) {
  const auto filter = std::make_shared<RbCIGaussianBlur>();
  const int64_t settings = filter->GetSettings()->Count();
  RbCITransitionSubFilter sub(filter);
  std::vector<std::pair<double, double>> told;  // the time, and CurrentTime when told
  // Reads CurrentTime inside the callback, which proves that the time is stored before the owner
  // is told.
  sub.TimeChanged = [&](double t) { told.push_back({t, sub.CurrentTime}); };
  sub.inputTime(0.5);
  EXPECT_EQ(sub.CurrentTime, 0.5);
  EXPECT_EQ(told, (std::vector<std::pair<double, double>>{{0.5, 0.5}}));
  EXPECT_EQ(filter->GetSettings()->Count(), settings);
  EXPECT_EQ(SentNumber(*filter, QStringLiteral("inputRadius")), 10);
}

// A fault of the engine must not stop an animation, so inputTime logs it and returns. An error of
// the program's own types passes through unlogged.
TEST(TransitionSubFilterTest, EngineFaultsAreLoggedAndTheProgramsOwnErrorsReachTheCaller) {
  TestSupport::LoggedRows log;
  RbCITransitionSubFilter engine(std::make_shared<FailingFilter>(true));
  engine.TweenPropName = QStringLiteral("inputRadius");
  // Time 0.5 is the peak of the hump, so the value sent is PropValueTo itself, the 4 in the
  // expected log row.
  engine.PropValueTo = 4;
  EXPECT_NO_THROW(engine.inputTime(0.5));
  EXPECT_EQ(log.Take(),
            QStringList{QStringLiteral("!RbCoreImage.RbCITransitionSubFilter.inputTime|fail to set prop : inputRadius = 4: "
                                       "Exception:RuntimeException;engine refused")});

  RbCITransitionSubFilter ours(std::make_shared<FailingFilter>(false));
  ours.TweenPropName = QStringLiteral("inputRadius");
  EXPECT_THROW(ours.inputTime(0.5), OutOfBoundsException);
  // A sub-filter without a filter can be constructed; the error comes once a time has to be sent
  // to it.
  RbCITransitionSubFilter nil(nullptr);
  nil.TweenPropName = QStringLiteral("inputRadius");
  EXPECT_THROW(nil.inputTime(0.5), NilObjectException);
  // The engine's row was taken above, so an empty log here means that neither of the two thrown
  // errors was logged.
  EXPECT_TRUE(log.Take().isEmpty());
}

// Feeds the same pictures to two dissolves, one with a blur attached, and compares their frames.
// They must agree before a time is given and at both ends, and differ in the middle.
TEST(TransitionTest, ASubFilterRunsOnlyWhileTheTransitionIsUnderWay) {
  const auto plain = Transition(QStringLiteral("CIDissolveTransition"));
  const auto blurred = Transition(QStringLiteral("CIDissolveTransition"));
  for (const auto& transition : {plain, blurred}) {
    transition->SetInputPicture(Source());
    transition->SetInputTargetPicture(Target());
  }
  const auto sub = std::make_shared<RbCIGaussianBlurSubFilter>(3.0);
  blurred->SetSubFilter(sub);
  // Never given a time: the plain frame.
  EXPECT_EQ(Rendered(blurred->GetOutputCIImage()), Rendered(plain->GetOutputCIImage()));
  for (double t : {0.0, 1.0}) {
    plain->inputTime(t);
    blurred->inputTime(t);
    EXPECT_EQ(Rendered(blurred->GetOutputCIImage()), Rendered(plain->GetOutputCIImage())) << t;
  }
  plain->inputTime(0.5);
  blurred->inputTime(0.5);
  // Halfway the blur is at its peak, the 3 given to its constructor, because the transition passes
  // its time on to the sub-filter.
  EXPECT_EQ(Recorded(*sub->Filter(), QStringLiteral("inputRadius")), 3);
  // Rebuilds the expected frame by blurring the plain transition's output, which fixes the order:
  // the transition first, then the sub-filter on its result.
  RbCIGaussianBlur byHand;
  byHand.SetInputCIImage(plain->GetOutputCIImage());
  byHand.inputRadius(3);
  const QImage frame = Rendered(blurred->GetOutputCIImage());
  EXPECT_EQ(frame, Rendered(byHand.GetOutputCIImage()));
  // Guards the comparison above, which would also hold if neither frame were blurred.
  EXPECT_NE(frame, Rendered(plain->GetOutputCIImage()));
}

// The sub-filter's name hides the transition's own; taking the sub-filter away with null brings
// the own name back.
TEST(TransitionTest, TheNameIsTheSubFiltersWhileOneIsSet) {
  const auto transition = Transition(QStringLiteral("CIDissolveTransition"));
  transition->SetSubFilter(std::make_shared<RbCIGaussianBlurSubFilter>(3.0));
  EXPECT_EQ(transition->GetDisplayName(), QStringLiteral("ぼかし"));
  transition->SetSubFilter(nullptr);
  EXPECT_EQ(transition->GetDisplayName(), QStringLiteral("ディゾルブ"));
}

// SameNode asks for the identical image node instead of equal pixels, so a target that had been
// rebuilt from the same picture would fail.
TEST(TransitionTest, TheTargetIsKeptUntilAnotherOneComes) {
  const auto transition = Transition(QStringLiteral("CIDissolveTransition"));
  transition->SetInputTargetPicture(Target());
  const fx::Image first = transition->InputTargetCIImage();
  ASSERT_FALSE(first.IsNull());
  EXPECT_TRUE(transition->GetFilter()->GetValue(QStringLiteral("inputTargetImage")).ToImage().SameNode(first));
  // A null picture is ignored and leaves the earlier target in place, both in the wrapper and in
  // the engine filter.
  transition->SetInputTargetPicture(QImage());
  EXPECT_TRUE(transition->InputTargetCIImage().SameNode(first));
  EXPECT_TRUE(transition->GetFilter()->GetValue(QStringLiteral("inputTargetImage")).ToImage().SameNode(first));
  // The target is a picture, not a setting.
  EXPECT_FALSE(transition->GetSettings()->HasKey(QStringLiteral("inputTargetImage")));
  // The image setter is stricter than the picture setter: a null image throws instead of being
  // ignored.
  EXPECT_THROW(transition->SetInputTargetCIImage(fx::Image()), NilObjectException);
  // Without InitWithFilterName there is no engine filter to receive the target, so the setter
  // throws.
  RbCITransition unbound;
  EXPECT_THROW(unbound.SetInputTargetPicture(Target()), NilObjectException);
}

TEST(TransitionTest, EachTimeIsRecordedAndLoggedOnce) {
  // Registration comes first because the archive finds the class by its name when it rebuilds the
  // transition below.
  CoreImageRegistration::Register();
  TestSupport::LoggedRows log;
  const auto transition = Transition(QStringLiteral("CIDissolveTransition"));
  transition->inputTime(0.25);
  transition->inputTime(1);
  // One row per call and none besides; whole numbers are written without decimals, so 1 and not
  // 1.0.
  EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("RbCoreImage.RbCITransition.inputTime|inputTime=0.25"),
                                     QStringLiteral("RbCoreImage.RbCITransition.inputTime|inputTime=1")}));
  EXPECT_EQ(transition->LastInputTime(), 1);
  EXPECT_EQ(Recorded(*transition, QStringLiteral("inputTime")), 1);
  // The archive is the filter's: rebuilt by class name with its recorded time.
  const auto rebuilt = std::dynamic_pointer_cast<RbCITransition>(
      ArchiveService::ObjByArchive(ArchiveService::ArchiveObj(*transition)));
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->GetFilterName(), QStringLiteral("CIDissolveTransition"));
  // Reads the engine filter and not the settings, so the restored time must really have been sent
  // on.
  EXPECT_EQ(SentNumber(*rebuilt, QStringLiteral("inputTime")), 1);
}

// Two appliers share one transition and differ in their last argument, the drawing mode. The
// offscreen frame at 1 comes just before the direct frame at 0, so a time left over from the last
// frame would be noticed.
TEST(TransitionApplierTest, EveryTransitionDrawsItsSourceAtZeroAndItsTargetAtOneInBothModes) {
  const QImage source = Source(), target = Target();
  for (const char* name : {"CIDissolveTransition", "CIModTransition", "CIFlashTransition", "CIPageCurlTransition"}) {
    SCOPED_TRACE(name);
    const auto transition = Transition(QLatin1String(name));
    RbCITransitionApplier offscreen(source, target, transition, false);
    EXPECT_LE(FxFixtures::Compare(Frame(offscreen, 0), source).largest, 1);
    EXPECT_LE(FxFixtures::Compare(Frame(offscreen, 1), target).largest, 1);
    RbCITransitionApplier direct(source, target, transition, true);
    for (double t : {0.0, 0.3, 0.5, 0.8}) {
      const QImage frame = Frame(direct, t);
      // The modes must agree exactly, while comparisons with the original pictures allow a
      // difference of 1.
      EXPECT_EQ(frame, Frame(offscreen, t)) << t;
      // At 0 the frame is the source itself, so a visible change is asked for from 0.3 on.
      if (t > 0) {
        EXPECT_GT(FxFixtures::Compare(frame, source).largest, 8) << t << ": nothing happens";
      }
    }
  }
}

// A frame that can't be made must leave the graphics untouched and add one error row, without
// throwing at the caller.
TEST(TransitionApplierTest, AFailingFrameIsLoggedOnceAndDrawsNothing) {
  TestSupport::LoggedRows log;
  // No target: the transition has no output.
  RbCITransitionApplier applier(Source(), QImage(), Transition(QStringLiteral("CIDissolveTransition")), false);
  const QImage frame = Frame(applier, 0.5);
  EXPECT_EQ(frame, Blank());
  QStringList errors;
  // Setting the time logs an ordinary row too; errors are the rows that start with an exclamation
  // mark.
  for (const QString& row : log.Take())
    if (row.startsWith(QLatin1Char('!'))) errors << row;
  EXPECT_EQ(errors, QStringList{QStringLiteral("!RbCoreImage.RbCITransitionApplier.ExecuteFilter|")});
  // A missing transition is refused by the constructor and does not wait for the first frame.
  EXPECT_THROW(RbCITransitionApplier(Source(), Target(), nullptr, true), NilObjectException);
}

namespace {

// A flash that takes its centre from the applier and tells what happened in which order.
class CentredFlash : public RbCITransition, public TransitionCenter {
 public:
  CentredFlash() { InitWithFilterName(QStringLiteral("CIFlashTransition"), QStringLiteral("flash")); }
  // Notes the event and sets the centre before it throws, so a failing call has still moved the
  // centre. The test below depends on that order.
  void inputCenter(float x, float y) override {
    events << QStringLiteral("centre %1, %2").arg(x).arg(y);
    SetValueForKey(fx::Value(QPointF(x, y)), QStringLiteral("inputCenter"));
    if (fail) throw std::runtime_error("no centre");
  }
  // Adds its event and leaves the image to the base class, so the list shows whether the centre
  // came before the frame was requested.
  fx::Image GetOutputCIImage() override {
    events << QStringLiteral("frame");
    return RbCITransition::GetOutputCIImage();
  }
  QStringList events;
  bool fail = false;
};

}  // namespace

// The middle of the 320 by 240 graphics is (160, 120). It is sent again for the second frame, so
// it isn't remembered from the first.
TEST(TransitionApplierTest, ACentredTransitionGetsTheMiddleOfTheGraphicsBeforeEachFrame) {
  TestSupport::LoggedRows log;
  const auto flash = std::make_shared<CentredFlash>();
  RbCITransitionApplier applier(Source(), Target(), flash, true);
  const QImage first = Frame(applier, 0.4);
  Frame(applier, 0.6);
  EXPECT_EQ(flash->events, (QStringList{"centre 160, 120", "frame", "centre 160, 120", "frame"}));
  // A failing centre costs the frame nothing.
  flash->fail = true;
  // The centre was set before the throw, so the frame equals the first one. The failure must not
  // appear among the error rows either.
  EXPECT_EQ(Frame(applier, 0.4), first);
  for (const QString& row : log.Take()) EXPECT_FALSE(row.startsWith(QLatin1Char('!'))) << row.toStdString();
}

// By hand: docs/screens/transitions.png, the four transitions and the six sub-filter dissolves
// at times 0, 0.25, 0.5, 0.75 and 1, one row each.
TEST(TransitionApplierTest, DISABLED_WriteTransitionScreen) {
  struct Row {
    QString label;
    std::shared_ptr<RbCITransition> transition;
  };
  std::vector<Row> rows;
  for (const char* name : {"CIDissolveTransition", "CIModTransition", "CIFlashTransition", "CIPageCurlTransition"})
    rows.push_back({QLatin1String(name), Transition(QLatin1String(name))});
  const std::vector<std::pair<QString, std::shared_ptr<RbCITransitionSubFilter>>> subs = {
      {"CICrystallize", std::make_shared<RbCICrystallizeSubFilter>(25)},
      {"CIExposureAdjust", std::make_shared<RbCIExposureAdjustSubFilter>(5.0)},
      {"CIGaussianBlur", std::make_shared<RbCIGaussianBlurSubFilter>(3.0)},
      {"CIBloom", std::make_shared<RbCIBloomSubFilter>(20.0)},
      {"CIPixellate", std::make_shared<RbCIPixellateSubFilter>(30.0)},
      {"CIZoomBlur", std::make_shared<RbCIZoomBlurSubFilter>(25.0)}};
  for (const auto& [label, sub] : subs) {
    // A new dissolve for each row, since the transition keeps the sub-filter it is given and the
    // rows are drawn later.
    auto dissolve = Transition(QStringLiteral("CIDissolveTransition"));
    dissolve->SetSubFilter(sub);
    rows.push_back({QStringLiteral("dissolve + ") + label, dissolve});
  }
  const double times[] = {0, 0.25, 0.5, 0.75, 1};
  const int cellWidth = 330, cellHeight = 265;
  // Five columns and ten rows: 330 × 5 + 10 = 1660 wide and 265 × 10 + 10 = 2660 high.
  QImage sheet(cellWidth * 5 + 10, cellHeight * int(rows.size()) + 10, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (size_t r = 0; r < rows.size(); ++r) {
    RbCITransitionApplier applier(Source(), Target(), rows[r].transition, false);
    for (int i = 0; i < 5; ++i) {
      // A step of 330 leaves 10 between pictures 320 wide; a step of 265 leaves 25 below their 240
      // rows, where the label goes.
      const QPoint at(10 + i * cellWidth, 10 + int(r) * cellHeight);
      painter.drawImage(at, Frame(applier, times[i]));
      painter.setPen(Qt::black);
      painter.drawText(at + QPoint(0, 255), rows[r].label + QStringLiteral("  t = ") + QString::number(times[i]));
    }
  }
  painter.end();
  QDir().mkpath(QStringLiteral(ORVEL_FX_SCREENS_DIR));
  ASSERT_TRUE(sheet.save(QStringLiteral(ORVEL_FX_SCREENS_DIR "/transitions.png")));
}
