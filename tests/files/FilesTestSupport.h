#pragma once
// Fixtures of the file item tests: private cache, data and runtime folders, picture files and
// modification times set to the nanosecond.
#include "support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace FilesTest {

namespace fs = std::filesystem;

// Sets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_.constData(), old_);
    else qunsetenv(name_.constData());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  QByteArray name_;
  bool had_;
  QByteArray old_;
};

// Every test gets its own thumbnail cache, runtime folder and data home, and a work folder.
class FilesFixture : public ::testing::Test {
 protected:
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir dataHome_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir work_;

  fs::path Work(const std::string& name) const { return work_.Path() / name; }
};

inline QImage Solid(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

inline void WritePicture(const fs::path& file, int width, int height, QColor color, const char* format) {
  ASSERT_TRUE(Solid(width, height, color).save(QFile::decodeName(QByteArray::fromStdString(file.native())), format));
}

inline void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

inline void SetMTime(const fs::path& file, int64_t seconds, int64_t nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

inline timespec MTime(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

// Colours close enough after JPEG compression.
inline bool Near(QRgb a, QColor b) {
  return std::abs(qRed(a) - b.red()) < 12 && std::abs(qGreen(a) - b.green()) < 12 && std::abs(qBlue(a) - b.blue()) < 12 &&
         qAlpha(a) == 255;
}

}  // namespace FilesTest
