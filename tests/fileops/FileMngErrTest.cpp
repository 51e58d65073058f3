/*
 * Tests how file errors become message boxes. One part checks the table that turns file error
 * numbers into the smaller set of engine codes, also starting from errno values. The other part
 * shows errors through a scripted dialog service and compares the complete texts, which depend on
 * the code, on copy or move, and on the two paths. The fixture installs that service before each
 * test and removes it afterwards, because it is shared by the whole program.
 */
#include "fileops/FileMngErr.h"

#include "CopyMoveTestSupport.h"
#include "core/DialogService.h"
#include "fileops/FileAction.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using TestSupport::ScopedTempDir;

namespace {

class FileMngErrShow : public ::testing::Test {
 protected:
  void SetUp() override { DialogService::Install(dialogs_); }
  void TearDown() override { DialogService::Install(nullptr); }

  // The texts of the boxes shown by one call.
  std::vector<QString> Show(int code, bool isCopy, const fs::path& source, const fs::path& dest) {
    // Earlier boxes are dropped first, so the result and alerts[0] belong to this call alone.
    dialogs_->alerts.clear();
    FileMngErr::ShowFileMngError(code, isCopy, source, dest);
    const QStringList texts = dialogs_->AlertMessages();
    return {texts.begin(), texts.end()};
  }

  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
  ScopedTempDir dir_;
};

// A carriage return, not a line feed, separates the headline from the reason, and the comparisons
// are exact.
const QString kReturn(QChar(13));


TEST(FileMngErr, FileErrorNumbersMapToEngineCodes) {
  struct Case {
    int number;
    int code;
  };
  // 100 and 101 both become 1, so a missing parent folder and a missing item look alike from here
  // on. Numbers without an entry, including -1, become 1000.
  const Case cases[] = {{0, 0},    {100, 1},  {101, 1}, {102, 6}, {103, 1000},
                        {104, 6},  {105, 2},  {106, 1000}, {1005, 1000}, {-1, 1000}};
  for (const Case& c : cases) EXPECT_EQ(FileMngErr::LastErrorCode2FileMngErr(c.number), c.code) << c.number;

  // From the system's error through the file error number to the engine's code.
  struct ErrnoCase {
    int err;
    int code;
  };
  // Traced for EBUSY: the file error number is 104, which becomes engine code 6. EIO takes the
  // fallback, 1005, and ends as 1000.
  const ErrnoCase errnos[] = {{0, 0},      {ENOENT, 1}, {ENOTDIR, 1}, {EACCES, 6},       {EPERM, 6},
                              {EROFS, 6},  {EBUSY, 6},  {ETXTBSY, 6}, {ENAMETOOLONG, 2}, {EINVAL, 2},
                              {ENOMEM, 1000}, {EIO, 1000}, {ENOSPC, 1000}};
  for (const ErrnoCase& c : errnos)
    EXPECT_EQ(FileMngErr::LastErrorCode2FileMngErr(FileAction::LastErrorCode(c.err)), c.code) << c.err;
}

TEST_F(FileMngErrShow, MessagesByCodeNameTheRightItems) {
  const fs::path d = dir_.Path();
  // Trip is a real folder and photo.jpg below is a real file, because the text for code 6 depends
  // on what the destination is. The source is not created; its name is taken from the path alone.
  fs::create_directories(d / "Dest" / "Trip");
  std::ofstream(d / "Dest" / "photo.jpg") << "x";
  const fs::path source = d / "Src" / "photo.jpg";
  const fs::path fileDest = d / "Dest" / "photo.jpg";
  const fs::path folderDest = d / "Dest" / "Trip";

  struct Case {
    const char* name;
    int code;
    bool isCopy;
    fs::path dest;
    QString text;
  };
  // Code 6 has three rows: a folder is named as the locked place, an existing file as one that
  // cannot be overwritten, and an empty destination gives the folder text with an empty name. For
  // codes 4 and 10 the folder named is the destination's parent, Dest. For code 8 it is Trip, the
  // parent of the destination path.
  const Case cases[] = {
      {"missing source", 1, true, fileDest, QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("「photo.jpg」が見つかりません")},
      {"invalid parameter", 2, false, fileDest, QStringLiteral("移動に失敗しました") + kReturn + QStringLiteral("引数が不正です")},
      {"folder not writable", 3, false, folderDest,
       QStringLiteral("移動に失敗しました") + kReturn +
           QStringLiteral("フォルダ「Trip」はロックされているか、書き込むための十分なアクセス権がありません。")},
      {"name taken", 4, true, fileDest,
       QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("Destにはphoto.jpgという名前の項目が既にあります。")},
      {"locked folder", 6, false, folderDest,
       QStringLiteral("移動に失敗しました") + kReturn +
           QStringLiteral("フォルダ「Trip」はロックされているか、書き込むための十分なアクセス権がありません。")},
      {"locked file", 6, true, fileDest,
       QStringLiteral("コピーに失敗しました") + kReturn +
           QStringLiteral("「photo.jpg」はロックされているか、書き込むための十分なアクセス権がないため上書きできません。")},
      {"locked, no destination", 6, true, fs::path(),
       QStringLiteral("コピーに失敗しました") + kReturn +
           QStringLiteral("フォルダ「」はロックされているか、書き込むための十分なアクセス権がありません。")},
      {"inside the source", 8, false, folderDest / "photo.jpg",
       QStringLiteral("移動に失敗しました") + kReturn +
           QStringLiteral("移動/コピー先のフォルダ「Trip」は移動/コピーしようとしているフォルダ「photo.jpg」の内部にあります。\n"
                          "自分自身の中に移動することはできません。")},
      {"folder onto a file", 10, true, fileDest,
       QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("Destにはphoto.jpgという名前の項目が既にあります。")},
      {"other failure", 1000, true, fileDest, QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("エラー")},
  };
  for (const Case& c : cases) {
    const std::vector<QString> texts = Show(c.code, c.isCopy, source, c.dest);
    // Stops the test if there is no box, since the next line reads the first element.
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0], c.text) << c.name;
  }

  // A missing item that is not known keeps the general text.
  const std::vector<QString> unknownMissing = Show(1, false, fs::path(), fileDest);
  // With an empty source path there is no name to quote, so code 1 falls back to a sentence
  // without one.
  ASSERT_EQ(unknownMissing.size(), 1u);
  EXPECT_EQ(unknownMissing[0], QStringLiteral("移動に失敗しました") + kReturn + QStringLiteral("ファイルが見つかりません"));

  // A nil source leaves its name empty.
  const std::vector<QString> nilSource = Show(4, true, fs::path(), fileDest);
  ASSERT_EQ(nilSource.size(), 1u);
  // The destination also ends in photo.jpg, yet the name is empty: the taken name in this message
  // comes from the source path.
  EXPECT_EQ(nilSource[0], QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("Destにはという名前の項目が既にあります。"));
  // The box is the product's plain box with one button.
  EXPECT_EQ(dialogs_->alerts[0].title, QStringLiteral("オルベル"));
  EXPECT_EQ(dialogs_->alerts[0].actionCaption, QStringLiteral("OK"));
  // An empty cancel caption means that the box has no second button.
  EXPECT_TRUE(dialogs_->alerts[0].cancelCaption.isEmpty());
}

TEST_F(FileMngErrShow, CodesWithoutAMessageShowNoBox) {
  const fs::path d = dir_.Path();
  // Neighbours of known codes are included, such as 999 and 1001 around 1000, so a range check in
  // place of exact codes would be noticed.
  for (int code : {0, 7, 999, 11, 1001, -1}) EXPECT_TRUE(Show(code, true, d / "a", d / "b").empty()) << code;
}

TEST_F(FileMngErrShow, MappedFileErrorNumbersShowTheirMessage) {
  const fs::path d = dir_.Path();
  // 103 becomes 1000 and shows the general error text; 105 becomes 2 and shows the invalid
  // argument text.
  EXPECT_EQ(Show(FileMngErr::LastErrorCode2FileMngErr(103), true, d / "a", d / "b"),
            std::vector<QString>{QStringLiteral("コピーに失敗しました") + kReturn + QStringLiteral("エラー")});
  EXPECT_EQ(Show(FileMngErr::LastErrorCode2FileMngErr(105), false, d / "a", d / "b"),
            std::vector<QString>{QStringLiteral("移動に失敗しました") + kReturn + QStringLiteral("引数が不正です")});
}

}  // namespace
