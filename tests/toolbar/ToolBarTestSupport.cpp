/*
 * Puts the process-wide state that the toolbar code reads into a known condition before each test
 * and clears it afterwards. The constructor sets the theme and the icon source, the destructor
 * removes the installed functions, and both drop the cached special folders. Between them, tests
 * make targets on disk, build stores over the toolbar folder, and compare the items in memory with
 * the entries in that folder.
 */
#include "ToolBarTestSupport.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/SpFolders.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarItemWinDragging.h"

#include <QApplication>
#include <QFile>

#include <algorithm>

namespace ToolBarTest {

namespace {
// QColor::name() gives "#102030" for kFill; without the "#" this becomes "[&c102030]".
QString StyleColor(const QColor& c) { return QStringLiteral("[&c%1]").arg(c.name().mid(1).toUpper()); }
}  // namespace

QStringList RowsOf(TestSupport::LoggedRows& rows, const QString& sender) {
  QStringList own;
  // Take() empties the log, so rows of other senders are dropped here and a later call cannot find
  // them. The "|" in the prefix keeps "ToolBarItem" from matching "ToolBarItemView".
  for (const QString& row : rows.Take())
    if (row.startsWith(sender + QLatin1Char('|')) || row.startsWith(QLatin1Char('!') + sender + QLatin1Char('|')))
      own << row;
  return own;
}

ToolBarFixture::ToolBarFixture() {
  // The temporary folders are members and already exist here; folders cached by an earlier test
  // would point elsewhere.
  SpFolders::DiscardCaches();
  EXPECT_TRUE(themes_.Apply(QStringLiteral("default"),
                            {QStringLiteral("app.folderView.tool.*fillColor=") + StyleColor(kFill),
                             QStringLiteral("app.folderView.tool.*textColor=") + StyleColor(kText),
                             QStringLiteral("app.folderView.tool.*textSize=[11]"),
                             QStringLiteral("app.folderView.tool.*selectColor=") + StyleColor(kSelect)}));
  OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(kIcon);
    return icon;
  });
}

ToolBarFixture::~ToolBarFixture() {
  OrvelFile::SetIconSource(nullptr);
  // A writer installed by one test must not stay in force for the next.
  ToolBarDB::SetEntryWriter(nullptr);
  SpFolders::DiscardCaches();
}

fs::path ToolBarFixture::ToolBarFolder() const { return SpFolders::ToolBar()->TrueFolderItem(); }

std::shared_ptr<ToolBarDB> ToolBarFixture::NewStore() const {
  SpFolders::DiscardCaches();
  return std::make_shared<ToolBarDB>(SpFolders::ToolBar(), QStringLiteral("app.folderView.tool"));
}

fs::path ToolBarFixture::MakeFolder(const std::string& relative) const {
  const fs::path folder = Home() / relative;
  fs::create_directories(folder);
  return folder;
}

fs::path ToolBarFixture::MakeTextFile(const std::string& relative, const QByteArray& bytes) const {
  const fs::path file = Home() / relative;
  fs::create_directories(file.parent_path());
  // The file is closed when this object goes out of scope, so the bytes are written before the
  // caller uses the path.
  QFile out(QFile::decodeName(file.c_str()));
  EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(bytes);
  return file;
}

std::vector<std::string> ToolBarFixture::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ToolBarFolder())) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order. Entry names begin with a padded number, as in
  // "000a.alias", so sorting also gives their numbered order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<fs::path> ToolBarFixture::Targets(ToolBarDB& store) {
  std::vector<fs::path> targets;
  for (const auto& item : store.Items) targets.push_back(item->GetOFItem()->TrueFolderItem());
  return targets;
}

void CloseDragWindows() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (dynamic_cast<ToolBarItemWinDragging*>(window)) window->close();
  // Deferred deletions otherwise wait for an event loop, which is not running here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace ToolBarTest
