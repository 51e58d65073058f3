#pragma once
// The style of one package path: its properties as typed values, cached. There is one object
// per path for the whole run (StyleForPackage), shared by everyone who paints with that path.
// A theme change needs no notice: at its next lookup an object sees that the style store's
// style name has changed (letter case aside) and drops what it cached.
//
// Any thread. The cache takes a lock, which is released while the style store reads files.
#include "themes/StyleValue.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class OrvelStyle {
 public:
  // The one object of the path (paths differing only in letter case share it).
  static std::shared_ptr<OrvelStyle> StyleForPackage(const QString& package);

  OrvelStyle(const OrvelStyle&) = delete;
  OrvelStyle& operator=(const OrvelStyle&) = delete;

  // The property as the accessor's type; what a theme does not give reads as "", 0, 0.0,
  // false, black or null (the style store's defaults of "fillColor", "lineColor", "lineWidth"
  // and "textColor" aside). A property is cached under the type of its first read; a read with
  // another accessor converts that value (see StyleValueConv).
  QString PropString(const QString& name);
  int64_t PropInteger(const QString& name);
  double PropDouble(const QString& name);
  bool PropBoolean(const QString& name);
  QColor PropColor(const QString& name);
  QImage PropImg(const QString& name);
  std::shared_ptr<const ImagePatt> PropImgPatt(const QString& name);
  std::shared_ptr<const ImageTemplate> PropImgTemplate(const QString& name);

  // The style name the cache holds values of, after bringing the cache up to date.
  QString GetStyleName();
  const QString& PackageName() const { return packageName_; }

 private:
  explicit OrvelStyle(const QString& package);

  StyleValue Prop(const QString& name, int64_t type);
  // Drops the cache when the style store's name has changed. Called with mutex_ held.
  void SyncLocked();

  const QString packageName_;
  std::mutex mutex_;
  QString styleName_;
  uint64_t seenGeneration_ = 0;
  // Found values by the spelling asked for, and by the case-folded name: the first answers the
  // usual repeated lookups without folding the name.
  QHash<QString, StyleValue> bySpelling_;
  QHash<QString, StyleValue> byFolded_;
};
