#pragma once
// The files of a theme: names that theme documents give, the pictures they name, and grey
// masks. Any thread.
#include <QImage>
#include <QString>

#include <filesystem>

namespace ThemeFiles {

// The item name inside folder. A theme document may only name something inside its own folder,
// so a name must be one path component: empty, "/" or NUL inside, "." and ".." give an empty
// path, as a missing file would. Links inside the folder are followed by whoever opens the item.
std::filesystem::path Child(const std::filesystem::path& folder, const QString& name);

// The file's picture in Format_ARGB32_Premultiplied, upright; null when the file is missing or
// holds no picture.
QImage OpenPicture(const std::filesystem::path& file);

// A grey mask as alpha values: black opaque (255), white transparent (0), grey in between.
QImage MaskToAlpha(const QImage& mask);

// Replaces the alpha of picture (Format_ARGB32_Premultiplied) with alpha (Format_Alpha8) where
// alpha, laid with its top-left corner on the picture's, covers it; the colours stay, the rest
// of the picture keeps its own alpha.
void SetAlpha(QImage& picture, const QImage& alpha);

// A picture scaled to exactly width x height with smooth filtering.
QImage ScaledSmooth(const QImage& picture, int width, int height);

}  // namespace ThemeFiles
