#include "slideshow/MivoSlideshowMng.h"

#include "core/StringUtil.h"
#include "slideshow/SlideshowTransitions.h"

#include <functional>

namespace MivoSlideshowMng {
namespace {

using Maker = std::function<std::shared_ptr<RbCoreImage::RbCITransition>()>;

template <class T>
Maker Plain() {
  return [] { return std::make_shared<T>(); };
}

// A dissolve that passes its frames through the sub-filter, made at its peak.
template <class Sub, class Peak>
Maker WithSubFilter(Peak peak) {
  return [peak] {
    auto transition = std::make_shared<RbCIDissolveTransition>();
    transition->SetSubFilter(std::make_shared<Sub>(peak));
    return transition;
  };
}

struct Entry {
  QString name;
  Maker make;
};

// In the order names are matched.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {QStringLiteral("CIDissolveTransition"), Plain<RbCIDissolveTransition>()},
      {QStringLiteral("CIModTransition"), Plain<RbCIModTransition>()},
      {QStringLiteral("CIPageCurlTransition"), Plain<RbCIPageCurlTransition>()},
      {QStringLiteral("CIFlashTransition"), Plain<RbCIFlashTransition>()},
      {QStringLiteral("CICrystallize"), WithSubFilter<RbCoreImage::RbCICrystallizeSubFilter>(int64_t(25))},
      {QStringLiteral("CIExposureAdjust"), WithSubFilter<RbCoreImage::RbCIExposureAdjustSubFilter>(5.0)},
      {QStringLiteral("CIGaussianBlur"), WithSubFilter<RbCoreImage::RbCIGaussianBlurSubFilter>(3.0)},
      {QStringLiteral("CIBloom"), WithSubFilter<RbCoreImage::RbCIBloomSubFilter>(20.0)},
      {QStringLiteral("CIPixellate"), WithSubFilter<RbCoreImage::RbCIPixellateSubFilter>(30.0)},
      {QStringLiteral("CIZoomBlur"), WithSubFilter<RbCoreImage::RbCIZoomBlurSubFilter>(25.0)},
  };
  return table;
}

}  // namespace

QStringList TransitionNames() {
  return {QStringLiteral("CIDissolveTransition"), QStringLiteral("CIModTransition"),
          QStringLiteral("CIFlashTransition"),    QStringLiteral("CIGaussianBlur"),
          QStringLiteral("CIZoomBlur"),           QStringLiteral("CIExposureAdjust"),
          QStringLiteral("CIBloom"),              QStringLiteral("CICrystallize"),
          QStringLiteral("CIPixellate")};
}

std::shared_ptr<RbCoreImage::RbCITransition> TransitionForName(const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (const Entry& entry : Table()) {
    if (StringUtil::Equals(name, entry.name)) return entry.make();
  }
  return nullptr;
}

QString NameForTransition(const std::shared_ptr<RbCoreImage::RbCITransition>& transition) {
  if (!transition) return QString();
  const auto& sub = transition->SubFilter();
  if (sub && sub->Filter()) return sub->Filter()->GetFilterName();
  return transition->GetFilterName();
}

}  // namespace MivoSlideshowMng
