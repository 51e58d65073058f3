/*
 * Pairs engine filters with their fxref counterparts and works out the settings to run them with.
 * Rows holds the data, RowOf finds a filter's row, CasesOf expands it into a list of settings, and
 * GoldenPath names the filter's picture file. The table is built on the first call of Rows and is
 * constant from then on, so pointers from RowOf stay good. Centres and extents in it fit the 64 ×
 * 48 golden picture, whose middle is (32, 24).
 */
#include "GoldenTable.h"

#include <numbers>

namespace FxGolden {

namespace {

using FxFixtures::Settings;

Settings Transform(const QTransform& t) { return {{QStringLiteral("inputTransform"), t}}; }
FxFixtures::Setting Centre(double x, double y) { return {QStringLiteral("inputCenter"), QPointF(x, y)}; }
// A complete case, unlike Centre, which is one setting to be put in braces. Rows that need more
// than the time take its only entry, as in Time(0.4)[0].
Settings Time(double t) { return {{QStringLiteral("inputTime"), t}}; }

}  // namespace

const std::vector<Row>& Rows() {
  // After the name and the fxref function a row has the dialog's ranges, whose two ends become a
  // case apiece, and then whole cases used as they stand. Parameters a case does not mention keep
  // their defaults.
  static const std::vector<Row> rows = {
      // Colour and geometry filters. The hue has no dialog of its own: the colour adjustment's
      // hue slider passes -180..180 degrees as radians.
      {"CIAffineTransform", &fxref::AffineTransform, {},
       {Transform(QTransform::fromScale(0.25, 0.25)), Transform(QTransform::fromScale(2, 2)),
        Transform(QTransform().translate(10.5, -3.25).rotate(30).scale(1.5, 0.75))}},
      {"CIColorControls", &fxref::ColorControls,
       {{"inputSaturation", 0, 3}, {"inputBrightness", -1, 1}, {"inputContrast", 0.25, 4}},
       {{{QStringLiteral("inputSaturation"), 1.6}, {QStringLiteral("inputBrightness"), -0.2},
         {QStringLiteral("inputContrast"), 1.3}}}},
      {"CIColorPosterize", &fxref::ColorPosterize, {{"inputLevels", 0, 30}}, {}},
      {"CIExposureAdjust", &fxref::ExposureAdjust, {{"inputEV", -5, 5}}, {}},
      {"CIGammaAdjust", &fxref::GammaAdjust, {{"inputPower", 0.1, 3}}, {}},
      {"CIHueAdjust", &fxref::HueAdjust, {{"inputAngle", -3.141592, 3.141592}},
       {{{QStringLiteral("inputAngle"), 1.570796}}}},
      {"CISepiaTone", &fxref::SepiaTone, {{"inputIntensity", 0, 1}}, {{{QStringLiteral("inputIntensity"), 0.5}}}},
      // Area, warp and graph filters. Centres inside the picture as further settings; angles
      // from the dialogs run 0..360 degrees as radians.
      {"CIBloom", &fxref::Bloom, {{"inputRadius", 0, 100}, {"inputIntensity", 0, 1}}, {}},
      {"CICrystallize", &fxref::Crystallize, {{"inputRadius", 1, 100}},
       {{Centre(32, 24), {QStringLiteral("inputRadius"), 6.0}}}},
      {"CIEdgeWork", &fxref::EdgeWork, {{"inputRadius", 0, 100}}, {}},
      {"CIEdges", &fxref::Edges, {{"inputIntensity", 0, 1}}, {}},
      {"CIGaussianBlur", &fxref::GaussianBlur, {{"inputRadius", 0, 100}}, {{{QStringLiteral("inputRadius"), 2.5}}}},
      {"CIGloom", &fxref::Gloom, {{"inputRadius", 0, 100}, {"inputIntensity", 0, 1}}, {}},
      {"CIKaleidoscope", &fxref::Kaleidoscope, {{"inputAngle", 0, 6.283184}},
       {{Centre(32, 24)}, {Centre(20, 30), {QStringLiteral("inputCount"), 3.0}, {QStringLiteral("inputAngle"), 0.7}}}},
      {"CIMotionBlur", &fxref::MotionBlur, {{"inputAngle", 0, 6.283184}, {"inputRadius", 0, 100}},
       {{{QStringLiteral("inputAngle"), 0.6}, {QStringLiteral("inputRadius"), 7.5}}}},
      {"CINoiseReduction", &fxref::NoiseReduction, {{"inputNoiseLevel", 0, 0.1}, {"inputSharpness", 0, 2}}, {}},
      {"CIPixellate", &fxref::Pixellate, {{"inputScale", 1, 100}},
       {{Centre(32, 24)}, {Centre(13.5, 30.25), {QStringLiteral("inputScale"), 5.5}}}},
      {"CIPointillize", &fxref::Pointillize, {{"inputRadius", 1, 100}},
       {{Centre(32, 24), {QStringLiteral("inputRadius"), 4.0}}}},
      {"CITriangleTile", &fxref::TriangleTile, {{"inputAngle", 0, 6.283184}, {"inputWidth", 0, 200}},
       {{Centre(32, 24), {QStringLiteral("inputWidth"), 20.0}},
        {Centre(20, 30), {QStringLiteral("inputWidth"), 13.0}, {QStringLiteral("inputAngle"), 0.4}}}},
      {"CIUnsharpMask", &fxref::UnsharpMask, {{"inputRadius", 0, 100}, {"inputIntensity", 0, 1}},
       {{{QStringLiteral("inputIntensity"), 1.0}}}},
      {"CIZoomBlur", &fxref::ZoomBlur, {{"inputAmount", 0, 100}}, {{Centre(32, 24)}, {Centre(10, 40)}}},
      // Transitions: the target is FxFixtures::TargetPicture; times under way, and the effects'
      // shapes at the pictures' scale.
      {"CIDissolveTransition", &fxref::DissolveTransition, {}, {Time(0.25), Time(0.5), Time(0.75)}},
      {"CIFlashTransition", &fxref::FlashTransition, {},
       {Time(0.3), Time(0.6), Time(0.9), {Time(0.4)[0], Centre(32, 24), {QStringLiteral("inputExtent"), QRectF(0, 0, 64, 48)}}}},
      {"CIModTransition", &fxref::ModTransition, {},
       {Time(0.3), {Time(0.5)[0], Centre(30, 20), {QStringLiteral("inputRadius"), 8.0}, {QStringLiteral("inputCompression"), 20.0}}}},
      {"CIPageCurlTransition", &fxref::PageCurlTransition, {},
       {{Time(0.3)[0], {QStringLiteral("inputExtent"), QRectF(0, 0, 64, 48)}, {QStringLiteral("inputRadius"), 10.0}},
        {Time(0.6)[0], {QStringLiteral("inputExtent"), QRectF(0, 0, 64, 48)}, {QStringLiteral("inputRadius"), 8.0},
         {QStringLiteral("inputAngle"), 0.7}}}},
  };
  return rows;
}

const Row* RowOf(const QString& filter) {
  for (const Row& row : Rows())
    if (filter == QLatin1String(row.filter)) return &row;
  return nullptr;
}

std::vector<Settings> CasesOf(const Row& row) {
  // Starts with one empty list, the case with all defaults, and not with no cases.
  std::vector<Settings> cases{{}};
  // Drops a case whose description is already there, so the first of two alike keeps its place and
  // the order of the calls below fixes the order of the cases. A limit equal to the default is
  // still kept, since its text names the key while the empty case reads "defaults".
  const auto add = [&](const Settings& settings) {
    for (const Settings& known : cases)
      if (FxFixtures::Describe(known) == FxFixtures::Describe(settings)) return;
    cases.push_back(settings);
  };
  for (const fx::ParamInfo& desc : fx::Filter::Parameters(QLatin1String(row.filter))) {
    // Equal limits leave no range whose ends could be tried.
    if (desc.kind != fx::Kind::Double || desc.minimum == desc.maximum) continue;
    const QString key = QString::fromUtf8(desc.key.data(), qsizetype(desc.key.size()));
    add({{key, desc.minimum}});
    add({{key, desc.maximum}});
  }
  // For CIBloom this offers radius 0 and 100 and intensity 0 and 1, varying one parameter at a
  // time; ends that match the engine's limits are dropped by add.
  for (const DialogRange& range : row.dialog) {
    add({{QLatin1String(range.key), range.minimum}});
    add({{QLatin1String(range.key), range.maximum}});
  }
  for (const Settings& settings : row.extra) add(settings);
  return cases;
}

// The name carries no settings, so there is one file to a filter, however many cases it has. The
// macro has to be a string literal, because it is joined with the slash at compile time.
QString GoldenPath(const QString& filter) {
  return QStringLiteral(ORVEL_FX_GOLDEN_DIR "/") + filter + QStringLiteral(".png");
}

}  // namespace FxGolden
