#pragma once
// The fixture of the picture viewer model tests: private settings, cache and home folders,
// logging on, the system log kept out, file items archivable, and the settings at their
// defaults (no stored dictionary).
#include "picwindows/PictureViewerSettings.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "files/OrvelFile.h"
#include "files/SpFolders.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& rows, std::ostream* out) { *out << rows.join(QStringLiteral(" / ")).toStdString(); }

namespace PicwindowsTest {

class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture() {
    OrvelFile::RegisterClass();
    ErrMng::SetSyslogSink([](int, const QString&) {});
    SpFolders::DiscardCaches();
    PictureViewerSettings::InitPictureViewerSettings();
    log_.Take();
  }
  ~ModelFixture() override {
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
    PictureViewerSettings::PrefDict = nullptr;
    ErrMng::SetSyslogSink(nullptr);
  }

  // Rows logged since the last call whose "sender|message" starts with prefix.
  QStringList Rows(const QString& prefix) {
    QStringList rows;
    for (const QString& row : log_.Take())
      if (row.startsWith(prefix)) rows << row;
    return rows;
  }

  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::LoggedRows log_;
};

// The dictionary's keys in their order.
inline QStringList Keys(const Dictionary& d) {
  QStringList keys;
  for (int64_t i = 0; i < d.Count(); ++i) keys << d.Key(i).ToString();
  return keys;
}

// A small opaque picture, one colour.
inline QImage Solid(int w, int h, QColor colour) {
  QImage picture = MPicMng::NewMPicture(w, h, 32, 1, 1);
  picture.fill(colour);
  return picture;
}

}  // namespace PicwindowsTest
