#pragma once
// Fixtures of the toolbar tests: HOME, the XDG folders and the theme in temporary folders, a
// fixed toolbar style, flat icons, and helpers for the toolbar folder's entries.
#include "ThemeFixture.h"
#include "support/LoggedRows.h"
#include "support/SyslogCapture.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ToolBarDB;

namespace ToolBarTest {

namespace fs = std::filesystem;

// The fixture style of "app.folderView.tool".
inline const QColor kFill(0x10, 0x20, 0x30);
inline const QColor kSelect(0x00, 0xC0, 0x40);
inline const QColor kText(0xF0, 0xF0, 0x00);
// Every workspace icon is a flat square of this colour.
inline const QColor kIcon(0xE0, 0x10, 0x10);

// The rows logged since the last take that one sender wrote (background tasks and alias lookups
// log too).
QStringList RowsOf(TestSupport::LoggedRows& rows, const QString& sender);

// Closes every drag window left by a test and lets it delete itself (it holds the store).
void CloseDragWindows();

class ToolBarFixture : public ::testing::Test {
 protected:
  ToolBarFixture();
  ~ToolBarFixture() override;

  fs::path Home() const { return home_.Path(); }
  // The toolbar folder in the settings folder, made when missing.
  fs::path ToolBarFolder() const;
  // A new store over the toolbar folder, listed afresh.
  std::shared_ptr<ToolBarDB> NewStore() const;
  // A folder (with its parents) or a file below the home folder (or at an absolute path).
  fs::path MakeFolder(const std::string& relative) const;
  fs::path MakeTextFile(const std::string& relative, const QByteArray& bytes = "x") const;
  // The names in the toolbar folder, sorted by bytes.
  std::vector<std::string> EntryNames() const;
  // The items' targets, as paths, in row order.
  static std::vector<fs::path> Targets(ToolBarDB& store);
  // Errors go nowhere but the log rows.
  void SilenceSyslog();

  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  ThemeTest::Themes themes_;
  TestSupport::SyslogCapture syslog_;
};

}  // namespace ToolBarTest
