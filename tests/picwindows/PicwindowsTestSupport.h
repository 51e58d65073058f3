#pragma once
// The fixture of the picture viewer model tests: private settings, cache and home folders,
// logging on, the system log kept out, file items archivable, and the settings at their
// defaults (no stored dictionary).
#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerSettings.h"

#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "support/ImmutableFlag.h"
#include "support/LoggedRows.h"
#include "support/ResourceLimits.h"
#include "support/TestSupport.h"
#include "tasks/TaskOutcome.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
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
    // A swap file still being written would land in the next test, or fail there once this
    // test's folders are gone.
    TestSupport::PumpUntil([] { return EditablePicture::UnlandedSwapWrites() == 0; }, 30000);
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

// The swap folder refusing new swap files for a scope: locked (its files cannot be made), or
// full (a file-size limit stands in for a full disk). A lock needs a privilege: where it was
// refused, Usable() is false and the test skips.
class SwapRefusal {
 public:
  enum class How { Locked, Full };
  explicit SwapRefusal(How how) : how_(how) {
    if (how == How::Full) {
      full_ = std::make_unique<TestSupport::ScopedFileSizeLimit>(64);
      return;
    }
    std::filesystem::create_directories(PictureFolder());
    lock_ = std::make_unique<TestSupport::ScopedLock>(PictureFolder());
  }
  bool Usable() const { return how_ == How::Full || lock_->Locked(); }
  static const char* Name(How how) { return how == How::Locked ? "swap folder locked" : "disk full"; }
  // The failure of a swap write meanwhile: the swap folder and the system's reason.
  TaskOutcome Failure() const {
    const QString reason = TextFileIO::ErrnoText(how_ == How::Locked ? EPERM : EFBIG);
    return TaskOutcome::Failed(MC::FillMsg(MC::Msg_Edit_NoUndoCopy(), reason), TextFileIO::PathText(TempDir::Swap()));
  }

 private:
  static std::filesystem::path PictureFolder() { return TempDir::Swap() / "cpicture"; }

  How how_;
  std::unique_ptr<TestSupport::ScopedLock> lock_;
  std::unique_ptr<TestSupport::ScopedFileSizeLimit> full_;
};

// A small opaque picture, one colour.
inline QImage Solid(int w, int h, QColor colour) {
  QImage picture = MPicMng::NewMPicture(w, h, 32, 1, 1);
  picture.fill(colour);
  return picture;
}

}  // namespace PicwindowsTest
