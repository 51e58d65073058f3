/*
 * Writes style and pattern documents and pictures for tests, and loads styles from them into the
 * style store. The text files share one path: Document builds the content and WriteText puts it on
 * disk. The store is static, so Themes resets it at both ends of its life.
 */
#include "ThemeFixture.h"

#include "themes/OrvelStyleMng.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace ThemeTest {

void WriteText(const fs::path& path, const QString& text) {
  fs::create_directories(path.parent_path());
  QFile file(QFile::decodeName(path.c_str()));
  // A failed ASSERT leaves only this function. The calling test is marked as failed but runs on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

QString Document(const QString& name, const QStringList& lines, int version) {
  QString text = QStringLiteral("!Format=[PlanePrefs]\n!DocumentName=[%1]\n!DocumentVersion=[%2]\n").arg(name).arg(version);
  for (const QString& line : lines) text += line + QLatin1Char('\n');
  return text;
}

QRgb PixelAt(const QImage& picture, int x, int y) {
  return picture.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

QImage Flat(int width, int height, const QColor& color) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(color);
  return picture;
}

void WritePng(const fs::path& path, const QImage& picture) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(picture.save(QFile::decodeName(path.c_str()), "PNG"));
}

void WritePng(const fs::path& path, int width, int height, const QColor& color) {
  WritePng(path, Flat(width, height, color));
}

// The members that redirect the data folders are built before this body runs, so the root asked
// for below already lies in the temporary folder.
Themes::Themes() {
  // The application's own theme folder, inside the temporary data folders.
  OrvelStyleMng::SetThemeRoot({});
  root_ = OrvelStyleMng::ThemeRoot();
  EXPECT_EQ(root_, xdgData_.Path() / "orvel" / "OrvelLibrary" / "Theme");
  // The fixture makes no folder itself, so the root must exist from the calls above.
  EXPECT_TRUE(fs::is_directory(root_));
  OrvelStyleMng::ResetForTesting();
}

// The body of a destructor runs before its members go, so the store is reset while the temporary
// folders are still there.
Themes::~Themes() { OrvelStyleMng::ResetForTesting(); }

fs::path Themes::Folder(const QString& theme) const { return root_ / theme.toStdString(); }

bool Themes::Apply(const QString& theme, const QStringList& lines) {
  const fs::path file = Folder(theme) / "style.ppref";
  // Applying the same theme again overwrites its document, so a test can change a style step by
  // step.
  WriteText(file, Document(QStringLiteral("Class:OrvelStyle"), lines));
  return OrvelStyleMng::LoadStyle(file);
}

// Only the document is written here. Pictures the pattern needs are added by the caller, for
// example with WritePng into the returned folder.
fs::path Themes::PatternFolder(const QString& theme, const QString& name, const QStringList& lines) const {
  const fs::path folder = Folder(theme) / name.toStdString();
  WriteText(folder / "patt.ppref", Document(QStringLiteral("Class:ImagePatt"), lines));
  return folder;
}

}  // namespace ThemeTest
