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

// The file's picture in Format_ARGB32_Premultiplied, upright, its transparency kept; null when
// the file is missing, holds no picture or declares a size beyond the decoding limit.
QImage OpenPicture(const std::filesystem::path& file);

// A grey mask as alpha values: black opaque (255), white transparent (0), grey in between; the
// mask's transparent parts count as white.
QImage MaskToAlpha(const QImage& mask);

// Applies alpha (Format_Alpha8) to picture (Format_ARGB32_Premultiplied) where alpha, laid with
// its top-left corner on the picture's, covers it: the picture's own alpha times the mask's, so
// what the picture leaves transparent stays so; the colours stay, the rest of the picture keeps
// its own alpha.
void SetAlpha(QImage& picture, const QImage& alpha);

// A picture scaled to exactly width x height with smooth filtering.
QImage ScaledSmooth(const QImage& picture, int width, int height);

}  // namespace ThemeFiles
