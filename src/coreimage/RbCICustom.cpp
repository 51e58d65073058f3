/*
 * Runs several plain filters as one. AppendFilter is where the chain grows: it adds to filters_
 * and records the same filter in Settings, so that the list and the archive agree. A parameter
 * passes through At to one sub-filter, while an input image is handed down the chain by
 * UpdateFilterChain. Sub-filters have to be appended before an input, a parameter or an output is
 * asked for.
 */
#include "coreimage/RbCICustom.h"

#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "messages/MC.h"

namespace {
QString FilterKey(size_t index) { return QStringLiteral("Filters.") + QString::number(index); }
}  // namespace

RbCICustom::RbCICustom() { Sign(); }

RbCICustom::RbCICustom(const QString& displayName) {
  Sign();
  DisplayName = displayName;
}

QByteArray RbCICustom::Archive() { return DictionaryServices::Dictionary_Description(Settings); }

void RbCICustom::InitWithArchive(const QByteArray& archive) {
  const std::shared_ptr<Dictionary> d = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  if (!d || !DictionaryServices::CheckSignedDict(d, *this)) return;
  // Indexes run from 0 to the first missing key, and an entry that holds no filter is passed over.
  // AppendFilter numbers anew: with one sub-filter already here, the archived Filters.0 becomes
  // Filters.1.
  for (size_t i = 0;; ++i) {
    const QString key = FilterKey(i);
    if (!d->HasKey(key)) break;
    const Variant value = d->Value(key);
    if (!value.IsObject()) continue;
    if (auto filter = value.ToObjectAs<RbCoreImage::RbCIFilter>()) AppendFilter(filter);
  }
}

void RbCICustom::InitWithFilterName(const QString& name) { AppendWithFilterName(name); }

void RbCICustom::AppendWithFilterName(const QString& name) {
  auto filter = std::make_shared<RbCoreImage::RbCIFilter>();
  filter->InitWithFilterName(name, name);
  AppendFilter(filter);
}

void RbCICustom::AppendFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
  if (!filter) throw NilObjectException();
  // Inherited methods that go through Bound() then work on the first sub-filter's engine filter.
  if (!Filter) Filter = filter->GetFilter();
  filters_.push_back(filter);
  // The filter is already in the list, so size - 1 is its position: the first one is recorded as
  // Filters.0.
  Settings->SetValue(FilterKey(filters_.size() - 1), Variant(filter));
}

RbCoreImage::RbCIFilter& RbCICustom::At(int64_t index) const {
  // The sign is tested before the cast to size_t. In a chain of two, 0 and 1 pass, while -1 and 2
  // throw.
  if (index < 0 || index >= int64_t(filters_.size())) throw OutOfBoundsException();
  return *filters_[size_t(index)];
}

void RbCICustom::SetValueForKey(double value, const QString& key, int64_t index) { At(index).SetValueForKey(value, key); }
void RbCICustom::SetValueForKey(const QColor& value, const QString& key, int64_t index) {
  At(index).SetValueForKey(value, key);
}
void RbCICustom::SetValueForKey(const QString& value, const QString& key, int64_t index) {
  At(index).SetValueForKey(value, key);
}
void RbCICustom::SetValueForKey(const fx::Value& value, const QString& key, int64_t index) {
  At(index).SetValueForKey(value, key);
}
void RbCICustom::SetValueForKey(const std::shared_ptr<RbCoreImage::PointVector>& point, const QString& key,
                                int64_t index) {
  At(index).SetValueForKey(point, key);
}

void RbCICustom::SetValueForKey(double value, const QString& key) { SetValueForKey(value, key, 0); }
void RbCICustom::SetValueForKey(const QColor& value, const QString& key) { SetValueForKey(value, key, 0); }
void RbCICustom::SetValueForKey(const QString& value, const QString& key) { SetValueForKey(value, key, 0); }
void RbCICustom::SetValueForKey(const fx::Value& value, const QString& key) { SetValueForKey(value, key, 0); }
void RbCICustom::SetValueForKey(const std::shared_ptr<RbCoreImage::PointVector>& point, const QString& key) {
  SetValueForKey(point, key, 0);
}

void RbCICustom::SetInputCIImage(const fx::Image& image) {
  if (image.IsNull()) throw NilObjectException();
  // At throws on an empty chain before InputCIImage changes, so the earlier input stays.
  At(0).SetValueForKey(fx::Value(image), QStringLiteral("inputImage"));
  InputCIImage = image;
  UpdateFilterChain();
}

fx::Image RbCICustom::GetOutputCIImage() {
  if (filters_.empty()) throw OutOfBoundsException();
  // Nothing is linked here: each later sub-filter works on the image it got when the chain was
  // last linked.
  return filters_.back()->GetOutputCIImage();
}

void RbCICustom::UpdateFilterChain() {
  if (InputCIImage.IsNull() || filters_.empty()) return;
  filters_[0]->SetInputCIImage(InputCIImage);
  // Front to back, since a sub-filter needs its own input before it can give the next one's.
  for (size_t i = 1; i < filters_.size(); ++i) filters_[i]->SetInputCIImage(filters_[i - 1]->GetOutputCIImage());
}

RbCustomCIHSVAdjust::RbCustomCIHSVAdjust() : RbCICustom(MC::Act_AdjustColor()) {
  // Sign replaces Settings, so it has to run before the sub-filters are recorded there.
  Sign();
  // The order fixes the indexes used below: hue is sub-filter 0, saturation and brightness belong
  // to sub-filter 1.
  AppendWithFilterName(QStringLiteral("CIHueAdjust"));
  AppendWithFilterName(QStringLiteral("CIColorControls"));
}

void RbCustomCIHSVAdjust::InputHue(double value) { SetValueForKey(value, QStringLiteral("inputAngle"), 0); }
void RbCustomCIHSVAdjust::InputSat(double value) { SetValueForKey(value, QStringLiteral("inputSaturation"), 1); }
void RbCustomCIHSVAdjust::InputVal(double value) { SetValueForKey(value, QStringLiteral("inputBrightness"), 1); }
