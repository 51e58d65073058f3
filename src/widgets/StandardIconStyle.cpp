#include "widgets/StandardIconStyle.h"

#include "widgets/AppResources.h"
#include "widgets/LazyIconEngine.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QStyleOption>

#include <array>

namespace {

// Where Qt keeps the pictures of its common style: "<stem>-<size>.png" for each size it has.
const char* const kQtStylePictures = ":/qt-project.org/styles/commonstyle/images";

struct IconSource {
  QStyle::StandardPixmap pixmap;
  const char* themeName;  // the desktop theme's icon that comes first; null: none
  const char* off;        // stem of the pictures of the icon (its Off state)
  const char* on;         // stem of the pictures of its On state; null: none
  const char* offRtl;     // stem for right-to-left layouts; null: the same as off
};

constexpr std::array kIconSources = {
    IconSource{QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, "toolbar-ext-h", nullptr, "toolbar-ext-h-rtl"},
    IconSource{QStyle::SP_FileIcon, "text-x-generic", "file", nullptr, nullptr},
    IconSource{QStyle::SP_DirIcon, "folder", "dirclosed", "diropen", nullptr},
    IconSource{QStyle::SP_DirHomeIcon, "user-home", "dirclosed", "diropen", nullptr},
};

const IconSource* IconSourceOf(QStyle::StandardPixmap pixmap) {
  for (const IconSource& source : kIconSources)
    if (source.pixmap == pixmap) return &source;
  return nullptr;
}

// Adds every size of the stem's pictures to the icon; false when there is none or one cannot be
// read.
bool AddQtPictures(QIcon& icon, const char* stem, QIcon::State state) {
  const QString prefix = QLatin1String(stem) + QLatin1Char('-');
  const QDir folder{QLatin1String(kQtStylePictures)};
  bool added = false;
  for (const QString& name : folder.entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
    // "toolbar-ext-h-*.png" also lists "toolbar-ext-h-rtl-16.png": only a size may follow.
    bool isSize = false;
    name.sliced(prefix.size()).chopped(4).toInt(&isSize);
    if (!isSize) continue;
    const QImage picture = AppResources::ReadPng(folder.filePath(name));
    if (picture.isNull()) return false;
    icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, state);
    added = true;
  }
  return added;
}

QIcon ReadIcon(const IconSource& source, bool rightToLeft) {
  QIcon icon;
  if (!AddQtPictures(icon, rightToLeft && source.offRtl ? source.offRtl : source.off, QIcon::Off)) return {};
  if (source.on && !AddQtPictures(icon, source.on, QIcon::On)) return {};
  return icon;
}

bool ThemeHasIcon(const IconSource& source) {
  return source.themeName && QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty() &&
         QIcon::hasThemeIcon(QLatin1String(source.themeName));
}

}  // namespace

StandardIconStyle::StandardIconStyle(const QString& key) : QProxyStyle(key) {}

void StandardIconStyle::Install() { QApplication::setStyle(new StandardIconStyle(QApplication::style()->name())); }

QIcon StandardIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const {
  const IconSource* source = IconSourceOf(standardIcon);
  if (!source || ThemeHasIcon(*source)) return QProxyStyle::standardIcon(standardIcon, option, widget);
  const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
  auto found = read_.find({standardIcon, rightToLeft});
  if (found == read_.end()) {
    // Read when first drawn or measured, not when asked for: every menu bar asks for its
    // overflow arrow when it is made, and few ever show it.
    const QPointer<const StandardIconStyle> style(this);
    QIcon icon = LazyIconEngine::Icon([style, source, rightToLeft, standardIcon] {
      QIcon read = ReadIcon(*source, rightToLeft);
      // Pictures that are not where this Qt keeps them: the base style's own way.
      if (read.isNull() && style) read = style->QProxyStyle::standardIcon(standardIcon);
      return read;
    });
    found = read_.emplace(std::pair(standardIcon, rightToLeft), std::move(icon)).first;
  }
  return found->second;
}
