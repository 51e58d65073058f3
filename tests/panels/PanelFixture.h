#pragma once
// Folders of real (empty) files whose items are file items that a test gives previews, as the
// viewer's loader would, and a fixture with a cell theme ("textSize" 11, white background) and
// flat icons, for the grid panel's tests.
#include "ThemeFixture.h"
#include "core/Exceptions.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/PanelsRegistration.h"
#include "support/FakeViewerServices.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace PanelTest {

namespace fs = std::filesystem;

inline const QColor kIconColor(255, 0, 0);
inline const QColor kPreviewColor(0, 128, 0);
inline const QColor kBackground(255, 255, 255);

// A file item whose preview the test sets; its name can be made to throw.
class HeldFile : public OrvelFile {
 public:
  using OrvelFile::OrvelFile;
  void Hold(const QImage& preview) { SetPicPreview(preview); }
  QString DisplayName() override {
    if (throwOnName) throw RuntimeException(QStringLiteral("name unreadable"));
    return OrvelFile::DisplayName();
  }
  bool throwOnName = false;
};

inline std::string ItemName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "item%04d.png", i);
  return name;
}

// A folder holding one-byte files of these names in this order, its items HeldFiles; a name
// ending in "/" is an empty folder.
inline std::shared_ptr<OrvelFolder> MakeFolder(const fs::path& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  auto items = std::make_shared<OrvelFolder::FileList>();
  items->push_back(nullptr);
  for (const std::string& name : names) {
    const bool isFolder = !name.empty() && name.back() == '/';
    const fs::path path = dir / (isFolder ? name.substr(0, name.size() - 1) : name);
    if (isFolder)
      fs::create_directories(path);
    else
      std::ofstream(path).put('x');
    items->push_back(MakeFile<HeldFile>(path));
  }
  auto folder = MakeFile<OrvelFolder>(dir, nullptr, true);
  folder->Count();  // lists it once, so that the items set next stay
  folder->SetContents(items, false);
  return folder;
}

// item0001.png .. in that order.
inline std::shared_ptr<OrvelFolder> MakeFolder(const fs::path& dir, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(ItemName(i));
  return MakeFolder(dir, names);
}

inline std::shared_ptr<HeldFile> Held(const std::shared_ptr<OrvelFolder>& folder, int64_t n) {
  return std::dynamic_pointer_cast<HeldFile>(folder->GetContentsAtNum(n));
}

inline QImage Square(int side, const QColor& color = kPreviewColor) { return ThemeTest::Flat(side, side, color); }

class Fixture : public ::testing::Test {
 protected:
  Fixture() {
    EXPECT_TRUE(themes_.Apply(QStringLiteral("grid"),
                              {"app.folderView.panel.*textSize=[11]", "app.folderView.panel.*selectColor=[&c0000FF]",
                               "app.folderView.panel.*lineColor=[&c00FF00]", "app.folderView.panel.*textColor=[&c112233]",
                               "app.folderView.panel.*fillColor=[&cFFFFFF]"}));
    OrvelFile::SetIconSource(
        [](const fs::path&, const QSize& size) { return ThemeTest::Flat(size.width(), size.height(), kIconColor); });
  }
  ~Fixture() override { OrvelFile::SetIconSource(nullptr); }

  std::shared_ptr<OrvelFolder> Folder(const char* name, int count) { return MakeFolder(temp_.Path() / name, count); }

  // The viewers' windows are probes whose hooks a test sets (ProbeOf).
  static TestSupport::ProbeViewerWindow& ProbeOf(ViewerBaseWindow* window) {
    return dynamic_cast<TestSupport::ProbeViewerWindow&>(*window);
  }
  std::shared_ptr<TestSupport::FakeFolderWindows> folderWindows_ = [] {
    auto windows = std::make_shared<TestSupport::FakeFolderWindows>();
    windows->newWindow = [] { return new TestSupport::ProbeViewerWindow(); };
    return windows;
  }();
  ServiceScope folderWindowsScope_ = FolderWindowsService::Install(folderWindows_);

  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ThemeTest::Themes themes_;
  const ServiceScope panels_ = PanelsRegistration::InstallServices();
  TestSupport::ScopedTempDir temp_;
  TestSupport::LogCapture log_;
};

}  // namespace PanelTest
