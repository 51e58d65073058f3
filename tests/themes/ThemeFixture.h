#pragma once
// Fixture themes written into a temporary theme root: style documents, pattern and template
// folders and flat-colour pictures. The data folders point into the temporary folder too, so
// nothing of the user's is read.
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace ThemeTest {

namespace fs = std::filesystem;

// Writes text (UTF-8) to path, making its folders.
void WriteText(const fs::path& path, const QString& text);
// A PlanePrefs document: the header, the name and version tags, then the lines as they are.
QString Document(const QString& name, const QStringList& lines, int version = 100);
// A width x height picture of one colour saved as PNG.
void WritePng(const fs::path& path, int width, int height, const QColor& color);
void WritePng(const fs::path& path, const QImage& picture);
QImage Flat(int width, int height, const QColor& color);
// A pixel as unpremultiplied ARGB, whatever the picture's format.
QRgb PixelAt(const QImage& picture, int x, int y);

// The application's theme root with the data folders in a temporary folder, and the style store
// reset around.
class Themes {
 public:
  Themes();
  ~Themes();
  fs::path Root() const { return root_; }
  fs::path Folder(const QString& theme) const;
  // Writes theme/style.ppref with the lines and loads it; false when LoadStyle refused it.
  bool Apply(const QString& theme, const QStringList& lines);
  // A pattern folder theme/name with patt.ppref and flat parts (number -> size and colour).
  fs::path PatternFolder(const QString& theme, const QString& name, const QStringList& lines) const;

 private:
  TestSupport::ScopedTempDir dataDir_{"ORVEL_DATA_DIR"};
  TestSupport::ScopedTempDir xdgData_{"XDG_DATA_HOME"};
  fs::path root_;
};

}  // namespace ThemeTest
