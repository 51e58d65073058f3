#include "coreimage/dialogs/WinCISepiaTone.h"

#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

using Kind = FilterDialogSpec::Kind;

WinCISepiaTone::WinCISepiaTone(QWidget* parent) : RbCoreImageSettingDialog(Spec(), parent) {}

const FilterDialogSpec& WinCISepiaTone::Spec() {
  static const FilterDialogSpec spec{
      MC::Act_SepiaTone,
      QSize(365, 147),
      FilterDialogSpec::WithPreviewRow(
          {
            {QStringLiteral("Label1"), Kind::Caption, MC::Intensity_c, {}, QRect(20, 35, 55, 20)},
            {QStringLiteral("SlInt"), Kind::Slider, nullptr, {}, QRect(76, 32, 269, 23)},
            {QStringLiteral("LbInt"), Kind::ValueLabel, nullptr, QStringLiteral("1.00"), QRect(76, 59, 269, 20)},
          },
          107),
      {
          {QStringLiteral("SlInt"), 0, 100, 100, QStringLiteral("LbInt"), QStringLiteral("0.00"), 100},
      },
  };
  return spec;
}

void WinCISepiaTone::updateFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  if (auto* sepia = dynamic_cast<RbCISepiaTone*>(filter.get()))
    sepia->inputIntensity(float(Value(QStringLiteral("SlInt")) / 100.0));
}
