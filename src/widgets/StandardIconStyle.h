#pragma once
// The application's style: the style in use (the desktop's, or the one asked for with -style),
// untouched but for a few standard icons that Qt builds from pictures bundled in its own
// resources: the menu bar's overflow arrow (every QMenuBar makes it when constructed) and the
// plain file, folder and home folder icons (QFileIconProvider without an icon theme). Qt reads those pictures
// letting the reader guess their format, which asks every image format plug-in and so loads them
// all, before any picture is opened. Here the same pictures are read as PNG. An icon the
// desktop's icon theme has is taken from the theme, as the base style does. The pictures are
// read when an icon is first drawn or measured.
//
// Main thread, as every style.
#include <QIcon>
#include <QProxyStyle>
#include <QString>

#include <map>
#include <utility>

class StandardIconStyle : public QProxyStyle {
 public:
  // Over the style named key (QStyleFactory).
  explicit StandardIconStyle(const QString& key);

  // Makes the application's style one of these over the application's style in use. Call before
  // the first widget is made.
  static void Install();

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

 private:
  // Icons asked for, by standard pixmap and right-to-left, each read on its first use.
  mutable std::map<std::pair<StandardPixmap, bool>, QIcon> read_;
};
