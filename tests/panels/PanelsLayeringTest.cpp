// The panels report the user's requests to their window (PanelRequestsIF) and never run the
// viewer's commands themselves: no source of the panels library names the command headers.
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(PanelsLayeringTest, NoPanelSourceIncludesTheViewerCommands) {
  QStringList offenders;
  int files = 0;
  for (QDirIterator it(QStringLiteral(ORVEL_PANELS_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files); it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++files;
    const QByteArray text = file.readAll();
    if (text.contains("ViewerOptionalFuncsInterface.h") || text.contains("ViewerOptionalFuncsInterface::"))
      offenders << file.fileName();
  }
  EXPECT_GT(files, 10);
  EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
