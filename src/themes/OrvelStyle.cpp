/*
 * Hands out one shared object per package path and answers its property reads from a cache. Prop
 * looks in the cache under the object's mutex, asks the style store with the mutex released, then
 * locks again to keep what it found. SyncLocked runs first in each locked section and empties the
 * cache once the style name differs. The typed getters only choose the type to ask for and convert
 * the result.
 */
#include "themes/OrvelStyle.h"

#include "core/StringUtil.h"

#include "themes/OrvelStyleMng.h"

#include <map>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<QString, std::shared_ptr<OrvelStyle>> instances;  // by case-folded path
};

// A local static is built on first use, even when several threads arrive at once, and does not
// depend on the order in which other globals are set up.
Registry& Instances() {
  static Registry registry;
  return registry;
}

}  // namespace

std::shared_ptr<OrvelStyle> OrvelStyle::StyleForPackage(const QString& package) {
  Registry& r = Instances();
  const QString key = package.toCaseFolded();
  std::lock_guard lock(r.mutex);
  // The lookup adds a null entry for a new path, filled on the next line under the same lock, so
  // two threads cannot make two objects for one path. Entries are never erased.
  auto& style = r.instances[key];
  if (!style) style.reset(new OrvelStyle(package));
  return style;
}

OrvelStyle::OrvelStyle(const QString& package) : packageName_(package) {
  // Name and generation come from one snapshot, so they belong to the same style.
  const auto current = OrvelStyleMng::Current();
  styleName_ = current->Name;
  seenGeneration_ = current->Generation;
}

void OrvelStyle::SyncLocked() {
  // The usual case ends here with a number comparison. A new generation under the same name only
  // updates the number and keeps the cached values.
  if (OrvelStyleMng::Generation() == seenGeneration_) return;
  const auto current = OrvelStyleMng::Current();
  seenGeneration_ = current->Generation;
  if (StringUtil::Equals(styleName_, current->Name)) return;
  styleName_ = current->Name;
  bySpelling_.clear();
  byFolded_.clear();
}

StyleValue OrvelStyle::Prop(const QString& name, int64_t type) {
  {
    std::lock_guard lock(mutex_);
    SyncLocked();
    const auto exact = bySpelling_.constFind(name);
    if (exact != bySpelling_.constEnd()) return exact.value();
    const auto other = byFolded_.constFind(name.toCaseFolded());
    if (other != byFolded_.constEnd()) {
      // Remembers this spelling too: after "lineColor" was found, the first read of "LineColor" is
      // answered by the folded name, later ones by the exact match above.
      bySpelling_.insert(name, other.value());
      return other.value();
    }
  }
  // Held for the whole lookup, so its name can be compared below with the style the cache then
  // belongs to.
  const auto style = OrvelStyleMng::Current();
  StyleValue value = OrvelStyleMng::GetProp(*style, packageName_, name, type);
  // An empty value is not cached, so a property the theme lacks is asked for again at each read.
  if (!StyleValueConv::IsEmpty(value)) {
    std::lock_guard lock(mutex_);
    SyncLocked();
    // A theme change during the lookup: the value belongs to the old style, so keep it out.
    if (StringUtil::Equals(styleName_, style->Name)) {
      bySpelling_.insert(name, value);
      byFolded_.insert(name.toCaseFolded(), value);
    }
  }
  return value;
}

QString OrvelStyle::PropString(const QString& name) {
  return StyleValueConv::ToString(Prop(name, OrvelStyleMng::kTypeString));
}
int64_t OrvelStyle::PropInteger(const QString& name) {
  return StyleValueConv::ToInteger(Prop(name, OrvelStyleMng::kTypeInteger));
}
double OrvelStyle::PropDouble(const QString& name) {
  return StyleValueConv::ToDouble(Prop(name, OrvelStyleMng::kTypeDouble));
}
bool OrvelStyle::PropBoolean(const QString& name) {
  return StyleValueConv::ToBoolean(Prop(name, OrvelStyleMng::kTypeBoolean));
}
QColor OrvelStyle::PropColor(const QString& name) {
  return StyleValueConv::ToColor(Prop(name, OrvelStyleMng::kTypeColor));
}
QImage OrvelStyle::PropImg(const QString& name) {
  return StyleValueConv::ToPicture(Prop(name, OrvelStyleMng::kTypePicture));
}
std::shared_ptr<const ImagePatt> OrvelStyle::PropImgPatt(const QString& name) {
  return StyleValueConv::ToPattern(Prop(name, OrvelStyleMng::kTypePattern));
}
std::shared_ptr<const ImageTemplate> OrvelStyle::PropImgTemplate(const QString& name) {
  return StyleValueConv::ToTemplate(Prop(name, OrvelStyleMng::kTypeTemplate));
}

QString OrvelStyle::GetStyleName() {
  std::lock_guard lock(mutex_);
  SyncLocked();
  return styleName_;
}
