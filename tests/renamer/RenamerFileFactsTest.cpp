/*
 * Writes real files with a known size, date and name, wraps them with RenamerFileFacts::ForPath
 * and runs short scripts on the facts through RunOnce. The facts come from the disk, so a file
 * gets its content and date before the script runs. A missing file and a name that is not UTF-8
 * must still give a result.
 */
#include "renamer/RenamerFileFacts.h"
#include "core/FileNameText.h"
#include "renamer/RenamerText.h"

#include "RenamerTestSupport.h"
#include "osbridge/FileFacts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

using RenamerTest::RunOnce;

void Write(const std::filesystem::path& file, size_t bytes) {
  std::ofstream out(file, std::ios::binary);
  out << std::string(bytes, 'x');
}

void SetModified(const std::filesystem::path& file, const QDateTime& when) {
  const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(RenamerFileFactsTest, AFileOnDiskIsReadWhenASourceAsks) {
  TestSupport::ScopedTempDir dir;
  const std::filesystem::path file = dir.Path() / "Holiday.tar.JPG";
  Write(file, 1536);
  // Local noon, so the calendar date is the same in every time zone the test runs in.
  SetModified(file, QDateTime(QDate(2021, 1, 5), QTime(12, 0)));
  const auto facts = RenamerFileFacts::ForPath(file);

  // Bars keep the fields apart. 1536 bytes come out as 2KB, so the size is not cut down to whole
  // units, and of "Holiday.tar.JPG" only the last part counts as the extension.
  EXPECT_EQ(RunOnce(QStringLiteral("[ファイル名]「|」[表示ファイル名]「|」[拡張子]「|」[ファイルサイズ]「|」[修正日:yyyy-mm-dd]"),
                    facts.get())
                .name,
            "Holiday.tar.JPG|Holiday.tar.JPG|JPG|2KB|2021-01-05");
  // Birth time where the file system keeps one (now), else the modification time.
  const QString created = RunOnce(QStringLiteral("[作成日:yyyy-mm-dd]"), facts.get()).name;
  EXPECT_TRUE(created == "2021-01-05" || created == QDate::currentDate().toString(Qt::ISODate)) << created.toStdString();
}

TEST(RenamerFileFactsTest, AMissingItemHasANameButNoDatesOrLength) {
  TestSupport::ScopedTempDir dir;
  const auto facts = RenamerFileFacts::ForPath(dir.Path() / "gone.txt");
  // Unknown dates and sizes give empty text, whatever format or unit is asked for, and report no
  // error.
  const auto outcome = RunOnce(QStringLiteral("[ファイル名]「|」[作成日]「|」[修正日:abc]「|」[ファイルサイズ:PB]"), facts.get());
  EXPECT_EQ(outcome.name, "gone.txt|||");
  EXPECT_TRUE(outcome.errs.empty());
}

TEST(RenamerFileFactsTest, ANameThatIsNotUtf8KeepsItsBytes) {
  TestSupport::ScopedTempDir dir;
  // The literal is split because the hex escape would otherwise take in the b that follows.
  const std::filesystem::path file = dir.Path() / std::string("a\xff" "b.jpg");
  Write(file, 3);
  const auto facts = RenamerFileFacts::ForPath(file);
  EXPECT_EQ(FileNameText::Bytes(RunOnce(QStringLiteral("[ファイル名]"), facts.get()).name), "a\xff" "b.jpg");
  EXPECT_EQ(RunOnce(QStringLiteral("[拡張子][ファイルサイズ]"), facts.get()).name, "jpg3Byte");
}

}  // namespace
