#include "ThemeFixture.h"

#include "core/ErrMng.h"
#include "themes/OrvelStyleMng.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace ThemeTest {

void WriteText(const fs::path& path, const QString& text) {
  fs::create_directories(path.parent_path());
  QFile file(QFile::decodeName(path.c_str()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

QString Document(const QString& name, const QStringList& lines, int version) {
  QString text = QStringLiteral("!Format=[PlanePrefs]\n!DocumentName=[%1]\n!DocumentVersion=[%2]\n").arg(name).arg(version);
  for (const QString& line : lines) text += line + QLatin1Char('\n');
  return text;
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

Themes::Themes() : root_(dataDir_.Path() / "OrvelLibrary" / "Theme") {
  fs::create_directories(root_);
  OrvelStyleMng::SetThemeRoot(root_);
  OrvelStyleMng::ResetForTesting();
}

Themes::~Themes() {
  OrvelStyleMng::ResetForTesting();
  OrvelStyleMng::SetThemeRoot({});
}

fs::path Themes::Folder(const QString& theme) const { return root_ / theme.toStdString(); }

bool Themes::Apply(const QString& theme, const QStringList& lines) {
  const fs::path file = Folder(theme) / "style.ppref";
  WriteText(file, Document(QStringLiteral("Class:OrvelStyle"), lines));
  return OrvelStyleMng::LoadStyle(file);
}

fs::path Themes::PatternFolder(const QString& theme, const QString& name, const QStringList& lines) const {
  const fs::path folder = Folder(theme) / name.toStdString();
  WriteText(folder / "patt.ppref", Document(QStringLiteral("Class:ImagePatt"), lines));
  return folder;
}

LogCapture::LogCapture() {
  ErrMng::SetSyslogSink([this](int, const QString& text) {
    std::lock_guard lock(mutex_);
    lines_ << text;
  });
}

LogCapture::~LogCapture() { ErrMng::SetSyslogSink(nullptr); }

QStringList LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace ThemeTest
