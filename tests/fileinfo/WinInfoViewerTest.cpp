#include "InfoViewerTestSupport.h"

#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/Dictionary.h"
#include "fileinfo/PictureFacts.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileWatcher.h"
#include "osbridge/MDItem.h"
#include "osbridge/VolumeFacts.h"
#include "support/HeldVolume.h"
#include "support/ModalDialogs.h"
#include "support/OwnMountTable.h"
#include "support/FakeViewerServices.h"
#include "support/PipeWatchdog.h"
#include "support/ScriptedDialogs.h"
#include "support/SpecialFiles.h"
#include "widgets/WindowOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace InfoViewerTest;

namespace {

const char kHidden[] = "user.orvel.extension-hidden";
const char kComment[] = "user.xdg.comment";

std::string Attr(const fs::path& item, const char* name) {
  char value[256];
  const ssize_t size = getxattr(item.c_str(), name, value, sizeof value);
  return size < 0 ? std::string() : std::string(value, size_t(size));
}

// The characters of the name field drawn in grey, as their positions.
std::vector<int> GreyPositions(QTextEdit* field) {
  std::vector<int> grey;
  const QString text = field->toPlainText();
  for (int i = 0; i < text.size(); ++i) {
    QTextCursor cursor(field->document());
    cursor.setPosition(i + 1);  // the format of the character before the cursor
    if (cursor.charFormat().foreground().color() == QColor(128, 128, 128)) grey.push_back(i);
  }
  return grey;
}

QStringList Column(const QTreeWidget* list, int column, const QTreeWidgetItem* parent = nullptr) {
  QStringList texts;
  const int count = parent ? parent->childCount() : list->topLevelItemCount();
  for (int i = 0; i < count; ++i) texts << (parent ? parent->child(i) : list->topLevelItem(i))->text(column);
  return texts;
}

class WinInfoViewerTest : public InfoViewerFixture {
 protected:
  // Opens the window on the item.
  WinInfoViewer* Show(const fs::path& item) {
    FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(item));
    FileInfoViewerMng::FInfoViewer_SetVisible(true);
    return Window();
  }
  bool CanSetAttributes() {
    const fs::path probe = WriteFile("probe");
    return setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  }
  // Puts the field's cursor at position, presses keys there, then types text.
  static void KeysAt(QTextEdit* field, int position, std::initializer_list<Qt::Key> keys, const QString& text = {}) {
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(position);
    field->setTextCursor(cursor);
    for (const Qt::Key key : keys) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &press);
    }
    if (text.isEmpty()) return;
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &typed);
  }
  static void PressReturn(QWidget* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(field, &press);
  }
};

TEST_F(WinInfoViewerTest, AHiddenExtensionShowsGreyAndTheBoxShowsItUntilUnticked) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  const fs::path photo = home_.Path() / "photo.jpg";
  WritePicture(photo, Qt::red);
  ASSERT_EQ(setxattr(photo.c_str(), kHidden, "1", 1, 0), 0);
  WinInfoViewer* window = Show(photo);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("photo.jpgの情報"));
  EXPECT_EQ(window->EFName()->toPlainText(), QStringLiteral("photo.jpg"));
  EXPECT_TRUE(window->EFName()->isEnabled());
  EXPECT_EQ(GreyPositions(window->EFName()), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_TRUE(window->CBHideEx()->isChecked());
  EXPECT_FALSE(window->STAlias()->isVisibleTo(window));

  window->CBHideEx()->setChecked(false);
  EXPECT_EQ(Attr(photo, kHidden), "");
  EXPECT_EQ(GreyPositions(window->EFName()), std::vector<int>{});
  window->CBHideEx()->setChecked(true);
  EXPECT_EQ(Attr(photo, kHidden), "1");

  // Names without an extension: nothing grey, the box still shows the attribute.
  for (const char* name : {"notes", ".profile"}) {
    SCOPED_TRACE(name);
    const fs::path item = WriteFile(name);
    ASSERT_EQ(setxattr(item.c_str(), kHidden, "1", 1, 0), 0);
    FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(item));
    EXPECT_EQ(window->EFName()->toPlainText(), QString::fromLatin1(name));
    EXPECT_EQ(GreyPositions(window->EFName()), std::vector<int>{});
    EXPECT_TRUE(window->CBHideEx()->isChecked());
  }
}

TEST_F(WinInfoViewerTest, AnAliasShowsItsMarkAndTextFromTheFileStaysPlain) {
  const fs::path target = WriteFile("<b>x<i>.txt");
  const fs::path alias = home_.Path() / "link";
  fs::create_symlink(target, alias);
  WinInfoViewer* window = Show(alias);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->STAlias()->isVisibleTo(window));
  EXPECT_EQ(window->STAlias()->textFormat(), Qt::PlainText);
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(target));
  EXPECT_FALSE(window->STAlias()->isVisibleTo(window));
  EXPECT_EQ(window->EFName()->toPlainText(), QStringLiteral("<b>x<i>.txt"));
  // A name longer than any file system takes is cut at 255 characters.
  window->EFName()->setPlainText(QString(300, QLatin1Char('n')));
  EXPECT_EQ(window->EFName()->toPlainText(), QString(255, QLatin1Char('n')));
}

TEST_F(WinInfoViewerTest, TypingWritesTheCommentAtOnceButALetterCaseChangeOnlyAtTheNextTargetOrClose) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  const fs::path a = WriteFile("a.txt");
  const fs::path b = WriteFile("b.txt");
  WinInfoViewer* window = Show(a);
  ASSERT_TRUE(window);
  for (const char* typed : {"a", "ab", "abc"}) {
    window->EFComment()->moveCursor(QTextCursor::End);
    window->EFComment()->insertPlainText(QString::fromLatin1(typed).right(1));
    EXPECT_EQ(Attr(a, kComment), typed);
  }
  window->EFComment()->setPlainText(QStringLiteral("ABC"));
  EXPECT_EQ(Attr(a, kComment), "abc");
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(b));
  EXPECT_EQ(Attr(a, kComment), "ABC");
  EXPECT_EQ(Attr(b, kComment), "");

  window->EFComment()->setPlainText(QStringLiteral("note"));
  window->EFComment()->setPlainText(QStringLiteral("NOTE"));
  EXPECT_EQ(Attr(b, kComment), "note");
  FileInfoViewerMng::FInfoViewer_SetVisible(false);
  EXPECT_EQ(Attr(b, kComment), "NOTE");
}

// The box writes only what the user typed: a comment another program changed or removed is
// shown once the watch sees it, and is never written over with what the box held before, even
// when the window moves on before the watch reports.
TEST_F(WinInfoViewerTest, OnlyATypedCommentIsWrittenWhenTheWindowMovesOnOrCloses) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  enum class Change { SetOutside, RemovedOutside, Typed };
  enum class End { OtherTarget, Closed };
  const struct {
    const char* what;
    Change change;
    bool seen;  // whether the box showed the outside change before the window moved on
    const char* expected;
  } changes[] = {
      {"set outside, seen", Change::SetOutside, true, "outside"},
      {"set outside, not seen yet", Change::SetOutside, false, "outside"},
      {"removed outside, seen", Change::RemovedOutside, true, ""},
      {"removed outside, not seen yet", Change::RemovedOutside, false, ""},
      {"typed", Change::Typed, true, "focus.jpgTyped"},
  };
  int n = 0;
  for (const auto& c : changes) {
    for (const End end : {End::OtherTarget, End::Closed}) {
      SCOPED_TRACE(std::string(c.what) + (end == End::Closed ? ", closed" : ", other target"));
      const fs::path item = WriteFile("item" + std::to_string(++n) + ".jpg");
      const fs::path other = WriteFile("other" + std::to_string(n) + ".jpg");
      ASSERT_EQ(setxattr(item.c_str(), kComment, "focus.jpg", 9, 0), 0);
      WinInfoViewer* window = Show(item);
      ASSERT_TRUE(window);
      ASSERT_EQ(window->EFComment()->toPlainText(), QStringLiteral("focus.jpg"));
      switch (c.change) {
        case Change::SetOutside: ASSERT_EQ(setxattr(item.c_str(), kComment, "outside", 7, 0), 0); break;
        case Change::RemovedOutside: ASSERT_EQ(removexattr(item.c_str(), kComment), 0); break;
        case Change::Typed:
          window->EFComment()->moveCursor(QTextCursor::End);
          window->EFComment()->insertPlainText(QStringLiteral("Typed"));
          break;
      }
      const QString expected = QString::fromLatin1(c.expected);
      if (c.seen) {
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return window->EFComment()->toPlainText() == expected; }));
      }
      if (end == End::OtherTarget) {
        FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(other));
        EXPECT_EQ(Attr(other, kComment), "");
      } else {
        FileInfoViewerMng::FInfoViewer_SetVisible(false);
      }
      EXPECT_EQ(Attr(item, kComment), c.expected);
      FileInfoViewerMng::FinfoViewer_CloseViewer();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// A comment the file system refuses is told once, with the file and the system's reason; the
// box then shows what the file keeps and takes no more typing for it, until another item.
TEST_F(WinInfoViewerTest, ACommentTheFileSystemRefusesIsToldOnce) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path item = volume.Path() / "photo.jpg";
  std::ofstream(item) << "x";
  if (setxattr(item.c_str(), kComment, "kept", 4, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_TRUE(volume.MakeReadOnly());
  const fs::path other = WriteFile("other.jpg");
  TestSupport::ScopedDialogs dialogs;
  WinInfoViewer* window = Show(item);
  ASSERT_TRUE(window);
  window->EFComment()->moveCursor(QTextCursor::End);
  window->EFComment()->insertPlainText(QStringLiteral("!"));
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("コメントに失敗しました"));
  EXPECT_EQ(dialogs->alerts[0].explanation, TextFileIO::PathText(item) + QStringLiteral(": ") + TextFileIO::ErrnoText(EROFS));
  {
    // The alert opens on a key the user typed: the keys typed on after it do not answer it.
    const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(dialogs->alerts[0]);
    box->show();
    for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"},
                                    std::pair{Qt::Key_Enter, "\r"}, std::pair{Qt::Key_M, "m"}}) {
      QWidget* focus = box->focusWidget() ? box->focusWidget() : box.get();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
      QCoreApplication::sendEvent(focus, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
      QCoreApplication::sendEvent(focus, &release);
      EXPECT_TRUE(box->isVisible()) << key;
      EXPECT_EQ(box->clickedButton(), nullptr) << key;
    }
    for (QAbstractButton* button : box->buttons()) EXPECT_FALSE(button->hasFocus());
    // A click answers it.
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().front()->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->clickedButton(), box->buttons().front());
  }
  EXPECT_EQ(window->EFComment()->toPlainText(), QStringLiteral("kept"));
  EXPECT_TRUE(window->EFComment()->isReadOnly());
  // Leaving the item tries nothing again.
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(other));
  EXPECT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_FALSE(window->EFComment()->isReadOnly());
  window->EFComment()->insertPlainText(QStringLiteral("fine"));
  EXPECT_EQ(Attr(other, kComment), "fine");
  EXPECT_EQ(Attr(item, kComment), "kept");
}

// A comment typed for an item on a share is written on the share's thread, never the window's;
// one the share never began is told under the comment's name, and never written afterwards.
TEST_F(WinInfoViewerTest, ACommentOnAShareIsWrittenOnItsThreadAndOneItNeverBeganIsTold) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  const fs::path share = home_.Path() / "share";
  fs::create_directories(share);
  const fs::path item = share / "photo.jpg";
  std::ofstream(item) << "x";
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  TestSupport::ScopedDialogs dialogs;
  WinInfoViewer* window = Show(item);
  ASSERT_TRUE(window);
  window->EFComment()->insertPlainText(QStringLiteral("a"));
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return Attr(item, kComment) == "a"; }));

  const auto clock = std::make_shared<Clock::FakeClock>(1000000);
  const Clock::ScopedClock scoped(clock);
  {
    TestSupport::HeldVolume volume(share);
    ASSERT_TRUE(volume.Hangs());
    window->EFComment()->moveCursor(QTextCursor::End);
    window->EFComment()->insertPlainText(QStringLiteral("b"));
    EXPECT_EQ(Attr(item, kComment), "a");
    EXPECT_TRUE(dialogs->alerts.empty());
    clock->Advance(std::chrono::microseconds(VolumeFacts::kWriteWait).count() + 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); }));
  }
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("コメントに失敗しました"));
  EXPECT_EQ(dialogs->alerts[0].explanation,
            TextFileIO::PathText(item) + QStringLiteral(": ") + TextFileIO::ErrnoText(ETIMEDOUT));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !VolumeFacts::Hangs(share); }));
  TestSupport::PumpFor(50);
  EXPECT_EQ(Attr(item, kComment), "a");
}

// The user types in the comment box while another program sets the comment: the typing stays
// in the box and is what the item keeps once the user leaves the box or the item, or closes the
// window. Once the user has left the box, a change from elsewhere shows in it again.
TEST_F(WinInfoViewerTest, TypingInTheCommentBoxWinsOverAChangeFromAnotherProgram) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  enum class End { LeftTheBox, OtherTarget, Closed };
  int n = 0;
  for (const End end : {End::LeftTheBox, End::OtherTarget, End::Closed}) {
    SCOPED_TRACE(int(end));
    const fs::path item = WriteFile("typed" + std::to_string(++n) + ".jpg");
    ASSERT_EQ(setxattr(item.c_str(), kComment, "focus.jpg", 9, 0), 0);
    WinInfoViewer* window = Show(item);
    ASSERT_TRUE(window);
    window->EFComment()->moveCursor(QTextCursor::End);
    window->EFComment()->insertPlainText(QStringLiteral(" more"));
    ASSERT_EQ(Attr(item, kComment), "focus.jpg more");
    // Another watch of the item, begun after the window's, tells when the change has been
    // reported to both.
    bool reported = false;
    FileWatcher probe([&](const fs::path&) { reported = true; }, nullptr);
    ASSERT_TRUE(probe.Add(item));
    ASSERT_EQ(setxattr(item.c_str(), kComment, "outside", 7, 0), 0);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return reported; }));
    EXPECT_EQ(window->EFComment()->toPlainText(), QStringLiteral("focus.jpg more"));
    switch (end) {
      case End::LeftTheBox: {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(window->EFComment(), &out);
        break;
      }
      case End::OtherTarget: FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(WriteFile("next.jpg"))); break;
      case End::Closed: FileInfoViewerMng::FInfoViewer_SetVisible(false); break;
    }
    EXPECT_EQ(Attr(item, kComment), "focus.jpg more");
    if (end == End::LeftTheBox) {
      ASSERT_EQ(setxattr(item.c_str(), kComment, "later", 5, 0), 0);
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return window->EFComment()->toPlainText() == QStringLiteral("later"); }));
    }
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The watch takes the item's name as bytes: a comment set elsewhere on a file whose name is not
// UTF-8 shows too.
TEST_F(WinInfoViewerTest, AChangeToAFileWhoseNameIsNotTextShows) {
  if (!CanSetAttributes()) GTEST_SKIP() << "no user extended attributes here";
  const fs::path item = WriteFile("odd-\xff.jpg");
  WinInfoViewer* window = Show(item);
  ASSERT_TRUE(window);
  ASSERT_EQ(setxattr(item.c_str(), kComment, "outside", 7, 0), 0);
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return window->EFComment()->toPlainText() == QStringLiteral("outside"); }));
  FileInfoViewerMng::FinfoViewer_CloseViewer();
  fs::remove(item);  // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(WinInfoViewerTest, ReturnRenamesAndTheWindowStaysOnTheItemUnlessTheNameIsRefused) {
  TestSupport::ScopedDialogs dialogs;
  auto pictures = std::make_shared<TestSupport::FakePictureWindows>();
  std::vector<std::pair<fs::path, fs::path>> renames;
  pictures->fileRenamed = [&](const fs::path& from, const fs::path& to) { renames.emplace_back(from, to); };
  const ServiceScope picturesScope = PictureWindowsService::Install(pictures);
  const fs::path photo = WriteFile("photo.txt");
  WinInfoViewer* window = Show(photo);
  ASSERT_TRUE(window);
  window->EFName()->setPlainText(QStringLiteral("x.jpg"));
  PressReturn(window->EFName());
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_TRUE(fs::exists(home_.Path() / "x.jpg"));
  EXPECT_EQ(window->EFName()->toPlainText(), QStringLiteral("x.jpg"));
  // The title follows at once, and so do the picture viewers' titles.
  ASSERT_TRUE(Window());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("x.jpgの情報"));
  EXPECT_EQ(renames, (std::vector<std::pair<fs::path, fs::path>>{{photo, home_.Path() / "x.jpg"}}));

  // The refusal's alert takes the focus from the field, and the user later leaves the field
  // too: the name refused is told once.
  const auto leaveField = [&] {
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window->EFName(), &out);
  };
  // Only the first alert finds the focus in the field.
  bool focused = true;
  dialogs->onAlert = [&](const AlertRequest&) {
    if (std::exchange(focused, false)) leaveField();
  };
  window->EFName()->setPlainText(QStringLiteral(".x"));
  PressReturn(window->EFName());
  leaveField();
  EXPECT_EQ(dialogs->alerts.size() + dialogs->notices.size(), 1u);
  EXPECT_TRUE(fs::exists(home_.Path() / "x.jpg"));
  // The field shows the name the file kept.
  EXPECT_EQ(window->EFName()->toPlainText(), QStringLiteral("x.jpg"));
}

// A rename the disk refuses (a read-only volume; where the test is not root, a folder it may not
// write) is told once, and the field then shows the file's real name, as the title does.
TEST_F(WinInfoViewerTest, ARenameTheDiskRefusesShowsTheRealNameAgain) {
  const bool root = ::geteuid() == 0;
  TestSupport::ScopedTmpfs volume;
  if (root && !volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path folder = root ? volume.Path() : home_.Path() / "readonly";
  fs::create_directories(folder);
  const fs::path item = folder / "r1.jpg";
  std::ofstream(item) << "x";
  const TestSupport::OnExit writable([&] {
    if (!root) fs::permissions(folder, fs::perms::owner_all);
  });
  if (root)
    ASSERT_TRUE(volume.MakeReadOnly());
  else
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  TestSupport::ScopedDialogs dialogs;
  WinInfoViewer* window = Show(item);
  ASSERT_TRUE(window);
  window->EFName()->setPlainText(QStringLiteral("renamed.jpg"));
  PressReturn(window->EFName());
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Change()));
  EXPECT_TRUE(dialogs->alerts[0].explanation.endsWith(TextFileIO::ErrnoText(root ? EROFS : EACCES)))
      << dialogs->alerts[0].explanation.toStdString();
  EXPECT_TRUE(fs::exists(item));
  EXPECT_FALSE(fs::exists(folder / "renamed.jpg"));
  EXPECT_EQ(window->EFName()->toPlainText(), QStringLiteral("r1.jpg"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("r1.jpgの情報"));
  // Leaving the field then tries nothing.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(window->EFName(), &out);
  EXPECT_EQ(dialogs->alerts.size(), 1u);
}

// The information window floats over the folder window: an alert its rename raises stands above
// it, where its reason and its button can be read, not above the folder window under it.
TEST_F(WinInfoViewerTest, ARefusalOfItsRenameStandsAboveThisWindow) {
  WindowOrder::Install();
  QWidget folder;
  folder.show();
  WinInfoViewer* window = Show(WriteFile("a.jpg"));
  ASSERT_TRUE(window);
  // Asked again until it holds: run first in its process, the window may not be on screen yet
  // when the first request comes.
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    window->activateWindow();
    return QApplication::activeWindow() == window;
  }));
  const QWindow* owner = nullptr;
  QString told;
  TestSupport::WhenModal([&](QWidget* modal) {
    owner = modal->windowHandle()->transientParent();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) told = box->text();
    modal->close();
  });
  window->EFName()->setPlainText(QStringLiteral("a:b.jpg"));
  PressReturn(window->EFName());
  EXPECT_EQ(told, MC::Msg_FileAction_CannotUseThisName());
  EXPECT_EQ(owner, window->windowHandle());
}

// The folders a trash is made of and the settings folder with what it holds keep their names:
// the field shows them and takes no typing, so Return and leaving it rename nothing.
TEST_F(WinInfoViewerTest, ANameTheDesktopOrTheProgramReliesOnCannotBeEdited) {
  TestSupport::ScopedDialogs dialogs;
  const fs::path settings = config_.Path() / "com.vantelo.orvel5";
  const struct {
    const char* what;
    fs::path item;
    const char* title;  // nullptr: the name's own
    bool editable;
  } cases[] = {
      {"the home trash's items", data_.Path() / "Trash" / "files", "ゴミ箱の情報", false},
      {"the home trash's records", data_.Path() / "Trash" / "info", nullptr, false},
      {"a volume's trash", home_.Path() / ".Trash-1000" / "files", nullptr, false},
      {"a shared volume trash's user folder", home_.Path() / ".Trash" / "1000", nullptr, false},
      {"the settings folder", settings, nullptr, false},
      {"a folder in the settings folder", settings / "Search", nullptr, false},
      {"a file in the settings folder", settings / "orvel5.pref", nullptr, false},
      {"a folder of the user's named files", home_.Path() / "mine" / "files", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.item.parent_path());
    if (c.item.filename() == "orvel5.pref")
      std::ofstream(c.item) << "x";
    else
      fs::create_directories(c.item);
    WinInfoViewer* window = Show(c.item);
    ASSERT_TRUE(window);
    const QString name = QString::fromStdString(c.item.filename().native());
    EXPECT_EQ(window->windowTitle(), c.title ? QString::fromUtf8(c.title) : name + QStringLiteral("の情報"));
    EXPECT_EQ(window->EFName()->isEnabled(), c.editable);
    window->EFName()->setPlainText(QStringLiteral("files3"));
    PressReturn(window->EFName());
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window->EFName(), &out);
    EXPECT_EQ(fs::exists(c.item), !c.editable);
    EXPECT_EQ(fs::exists(c.item.parent_path() / "files3"), c.editable);
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(dialogs->alerts.empty());
}

// A name that holds bytes that are not text shows each as U+FFFD and says so; a rename keeps
// those bytes wherever the user left the name as it was.
TEST_F(WinInfoViewerTest, ARenameKeepsTheBytesOfANameThatAreNotText) {
  TestSupport::ScopedDialogs dialogs;
  const std::string bad = "bad-\xff\xfe-name.jpg";
  const QString shown = QStringLiteral("bad-\uFFFD\uFFFD-name.jpg");
  const struct {
    const char* what;
    QString typed;
    std::string expected;
  } cases[] = {
      {"the first letter", QStringLiteral("Bad-\uFFFD\uFFFD-name.jpg"), "Bad-\xff\xfe-name.jpg"},
      {"the extension", QStringLiteral("bad-\uFFFD\uFFFD-name.png"), "bad-\xff\xfe-name.png"},
      {"a letter between the bytes", QStringLiteral("bad-\uFFFDx\uFFFD-name.jpg"), "bad-\xffx\xfe-name.jpg"},
      {"the bytes themselves", QStringLiteral("bad-ok-name.jpg"), "bad-ok-name.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path item = WriteFile(bad);
    WinInfoViewer* window = Show(item);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->EFName()->toPlainText(), shown);
    EXPECT_EQ(window->EFName()->toolTip(), MC::Msg_FileName_HasBytes());
    window->EFName()->setPlainText(c.typed);
    PressReturn(window->EFName());
    const fs::path renamed = home_.Path() / c.expected;
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(window->TargetF(), renamed);
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    fs::remove(renamed);
  }
  EXPECT_TRUE(dialogs->alerts.empty());
  // A name that is all text says nothing of bytes.
  WinInfoViewer* window = Show(WriteFile("good.jpg"));
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->EFName()->toolTip().isEmpty());
}

// Two bytes that are not text look alike in the field, but each mark keeps its own byte: the
// one the user deletes goes, the other stays where it stood, whatever the user does around it.
TEST_F(WinInfoViewerTest, EachMarkOfANameKeepsItsOwnByteWhereverTheUserEdits) {
  TestSupport::ScopedDialogs dialogs;
  const std::string bad = "a\xe9\xea.jpg";
  const struct {
    const char* what;
    std::function<void(QTextEdit*)> edit;
    std::string expected;
  } cases[] = {
      {"the first mark deleted", [](QTextEdit* field) { KeysAt(field, 1, {Qt::Key_Delete}); }, "a\xea.jpg"},
      {"the second mark deleted", [](QTextEdit* field) { KeysAt(field, 3, {Qt::Key_Backspace}); }, "a\xe9.jpg"},
      {"a letter typed between", [](QTextEdit* field) { KeysAt(field, 2, {}, QStringLiteral("x")); }, "a\xe9x\xea.jpg"},
      {"a letter typed after both", [](QTextEdit* field) { KeysAt(field, 3, {}, QStringLiteral("\uFFFD")); },
       "a\xe9\xea\xef\xbf\xbd.jpg"},
      {"the first deleted and brought back", [](QTextEdit* field) {
         KeysAt(field, 1, {Qt::Key_Delete});
         field->undo();
       }, "a\xe9\xea.jpg"},
      {"the first letter changed", [](QTextEdit* field) { KeysAt(field, 0, {Qt::Key_Delete}, QStringLiteral("b")); },
       "b\xe9\xea.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path item = WriteFile(bad);
    WinInfoViewer* window = Show(item);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->EFName()->toPlainText(), QStringLiteral("a\uFFFD\uFFFD.jpg"));
    c.edit(window->EFName());
    PressReturn(window->EFName());
    const fs::path renamed = home_.Path() / c.expected;
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(fs::exists(item), renamed == item);
    EXPECT_EQ(window->TargetF(), renamed);
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    fs::remove(renamed);
  }
  EXPECT_TRUE(dialogs->alerts.empty()) << dialogs->AlertMessages().join(" / ").toStdString();
}

TEST_F(WinInfoViewerTest, AChangeOnDiskToWhatTheWindowShowsRefillsIt) {
  auto pictures = std::make_shared<TestSupport::FakePictureWindows>();
  int renames = 0;
  pictures->fileRenamed = [&](const fs::path&, const fs::path& to) { renames += to.filename() == "renamed.txt"; };
  const ServiceScope picturesScope = PictureWindowsService::Install(pictures);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> change;
    int renames;
  } cases[] = {
      {"a new modification date (a label's)",
       [](const fs::path& item) {
         fs::last_write_time(item, fs::last_write_time(item) - std::chrono::hours(24 * 400));
       },
       0},
      {"a longer content", [](const fs::path& item) { std::ofstream(item, std::ios::app) << std::string(5000, 'y'); }, 0},
      {"a rename elsewhere", [](const fs::path& item) { fs::rename(item, item.parent_path() / "renamed.txt"); }, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    renames = 0;
    WinInfoViewer* window = Show(WriteFile("item" + std::to_string(++n) + ".txt", "abc"));
    ASSERT_TRUE(window);
    // What the window shows: its title, its name and its facts but the last use, which reading
    // the file for the refill may move.
    const QString lastUse = OSLib::MDSchema::CopyDisplayNameForAttribute(QStringLiteral("kMDItemLastUsedDate"));
    const auto shown = [&] {
      QStringList texts{window->windowTitle(), window->EFName()->toPlainText()};
      for (int i = 0; i < window->LBPropB()->topLevelItemCount(); ++i)
        if (window->LBPropB()->topLevelItem(i)->text(0) != lastUse) texts << window->LBPropB()->topLevelItem(i)->text(1);
      return texts;
    };
    const QStringList before = shown();
    c.change(window->TargetF());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return shown() != before; }));
    const QStringList after = shown();
    window->UpdateInfo();
    EXPECT_EQ(shown(), after);  // nothing was left for a refill to bring
    EXPECT_EQ(renames, c.renames);
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WinInfoViewerTest, ATargetGoneAtTheRefillClosesTheWindow) {
  const fs::path a = WriteFile("a.txt");
  WinInfoViewer* window = Show(a);
  ASSERT_TRUE(window);
  fs::remove(a);
  window->UpdateInfo();
  EXPECT_FALSE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(AppPref::AppPref_GetPref(QStringLiteral("FInfoViewer:Visible")), QStringLiteral("False"));
}

TEST_F(WinInfoViewerTest, APictureListsItsReadableFactsThenItsGroupsWhichOpenIntoTheirEntries) {
  const fs::path photo = home_.Path() / "photo.jpg";
  WriteTaggedJpeg(photo);
  WinInfoViewer* window = Show(photo);
  ASSERT_TRUE(window);
  QTreeWidget* list = window->LBProp();
  const QStringList keys = Column(list, 0);
  ASSERT_GE(keys.size(), 3);
  EXPECT_EQ(keys.mid(0, 2), (QStringList{QStringLiteral("幅"), QStringLiteral("高さ")}));
  EXPECT_EQ(Column(list, 1).first(), QStringLiteral("40 ピクセル"));
  EXPECT_EQ(keys.mid(keys.size() - 2), (QStringList{QStringLiteral("TIFFの情報"), QStringLiteral("Exifの情報")}));
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = list->topLevelItem(i);
    const bool group = i >= keys.size() - 2;
    EXPECT_EQ(row->font(0).bold(), group) << keys[i].toStdString();
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(row->childCount(), 0);
  }
  // The camera's directory pointer the file carries in its TIFF group is no fact to show.
  QTreeWidgetItem* tiff = list->topLevelItem(keys.size() - 2);
  tiff->setExpanded(true);
  EXPECT_EQ(Column(list, 0, tiff), (QStringList{QStringLiteral("メーカー"), QStringLiteral("機種")}));
  QTreeWidgetItem* exif = list->topLevelItem(keys.size() - 1);
  // In the window's language, whatever the desktop's.
  const QString taken = QStringLiteral("2024/05/01 10:00");
  for (int round = 0; round < 2; ++round) {
    exif->setExpanded(true);
    EXPECT_EQ(Column(list, 0, exif), (QStringList{QStringLiteral("撮影日時"), QStringLiteral("シャッター速度"),
                                                  QStringLiteral("絞り値"), QStringLiteral("ISO感度"),
                                                  QStringLiteral("焦点距離")}));
    EXPECT_EQ(Column(list, 1, exif), (QStringList{taken, QStringLiteral("1/250 s"), QStringLiteral("F2.8"),
                                                  QStringLiteral("ISO 200"), QStringLiteral("35.0 mm")}));
    exif->setExpanded(false);
    EXPECT_EQ(exif->childCount(), 0);
  }
  EXPECT_EQ(Column(window->LBPropB(), 0).first(), QStringLiteral("種類"));
}

// A picture shows the resolution it states in a unit, and none where it states none or only a
// ratio: no 72 dpi it does not hold.
TEST_F(WinInfoViewerTest, APictureShowsOnlyTheResolutionItStates) {
  const auto encoded = [](int dotsPerMetre, const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  QByteArray withoutPhys = encoded(11811, "png");
  withoutPhys.remove(withoutPhys.indexOf("pHYs") - 4, 21);
  QByteArray ratio = encoded(11811, "jpeg");
  ratio.replace(13, 5, QByteArray("\0\0\1\0\2", 5));  // the JFIF header's 1:2 without a unit
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList shown;
  } cases[] = {
      {"stated.png", encoded(11811, "png"), {QStringLiteral("300 dpi"), QStringLiteral("300 dpi")}},
      {"none.png", withoutPhys, {}},
      {"ratio.jpg", ratio, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path picture = home_.Path() / c.name;
    QFile out(QFile::decodeName(picture.c_str()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    WinInfoViewer* window = Show(picture);
    ASSERT_TRUE(window);
    const QStringList keys = Column(window->LBProp(), 0), values = Column(window->LBProp(), 1);
    ASSERT_GE(keys.size(), 2) << "the picture's size at least";
    QStringList shown;
    for (const QString& label : {QStringLiteral("横の解像度"), QStringLiteral("縦の解像度")})
      if (const qsizetype at = keys.indexOf(label); at >= 0) shown << values[at];
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(PictureFactsTest, EachStoredValueReadsAsAPhotographerReadsIt) {
  struct Case {
    const char* group;  // "" for the top level
    const char* key;
    Variant stored;
    const char* label;  // nullptr: the entry is left out
    const char* shown;
  };
  const Case cases[] = {
      {"", "PixelWidth", int64_t{4000}, "幅", "4000 ピクセル"},
      {"", "DPIWidth", 72.0, "横の解像度", "72 dpi"},
      {"", "DPIHeight", 299.5, "縦の解像度", "299.5 dpi"},
      {"", "HasAlpha", false, "透明部分", "なし"},
      {"", "ColorModel", "Gray", "カラーモデル", "グレースケール"},
      {"{Exif}", "ExposureTime", 0.004, "シャッター速度", "1/250 s"},
      {"{Exif}", "ExposureTime", 1.0 / 3, "シャッター速度", "1/3 s"},
      {"{Exif}", "ExposureTime", 0.3, "シャッター速度", "0.3 s"},
      {"{Exif}", "ExposureTime", int64_t{2}, "シャッター速度", "2 s"},
      {"{Exif}", "FNumber", 2.8, "絞り値", "F2.8"},
      {"{Exif}", "FNumber", int64_t{8}, "絞り値", "F8"},
      {"{Exif}", "ISOSpeedRatings", "100 100", "ISO感度", "ISO 100"},
      {"{Exif}", "FocalLength", int64_t{35}, "焦点距離", "35.0 mm"},
      {"{Exif}", "FocalLengthIn35mmFilm", int64_t{52}, "焦点距離（35mm換算）", "52 mm"},
      {"{Exif}", "ExposureBiasValue", -0.7, "露出補正", "-0.7 EV"},
      {"{Exif}", "ExposureBiasValue", 0.0, "露出補正", "0 EV"},
      {"{Exif}", "Flash", int64_t{16}, "フラッシュ", "発光なし"},
      {"{Exif}", "Flash", int64_t{25}, "フラッシュ", "発光"},
      {"{GPS}", "GPSLatitude", "35/1 40/1 1230/100", "緯度", "35°40′12.3″"},
      {"{TIFF}", "Model", "  Camera 7 ", "機種", "Camera 7"},
      // The orientation in words.
      {"", "Orientation", int64_t{1}, "向き", "標準"},
      {"", "Orientation", int64_t{2}, "向き", "左右反転"},
      {"", "Orientation", int64_t{3}, "向き", "180°回転"},
      {"", "Orientation", int64_t{4}, "向き", "上下反転"},
      {"", "Orientation", int64_t{5}, "向き", "左右反転して反時計回りに90°回転"},
      {"", "Orientation", int64_t{6}, "向き", "時計回りに90°回転"},
      {"", "Orientation", int64_t{7}, "向き", "左右反転して時計回りに90°回転"},
      {"", "Orientation", int64_t{8}, "向き", "反時計回りに90°回転"},
      // Values past what a camera stores stay readable and in range.
      {"{Exif}", "ExposureTime", "1e-300", "シャッター速度", "1e-300 s"},
      {"{Exif}", "ExposureTime", "1e300", "シャッター速度", "1e+300 s"},
      {"{Exif}", "ExposureTime", 1.0 / 8000, "シャッター速度", "1/8000 s"},
      {"{Exif}", "ISOSpeedRatings", 1e300, "ISO感度", "ISO 9223372036854775807"},
      {"", "PixelWidth", -1e300, "幅", "-9223372036854775808 ピクセル"},
      {"{Exif}", "FocalLengthIn35mmFilm", "nan", "焦点距離（35mm換算）", "0 mm"},
      // Internal entries and entries that cannot be read are left out, and so is their group.
      {"{TIFF}", "ExifTag", int64_t{68}, nullptr, nullptr},
      {"{GPS}", "GPSTag", int64_t{1200}, nullptr, nullptr},
      {"{Exif}", "ExifVersion", "48 50 51 48", nullptr, nullptr},
      {"{Exif}", "0xa460", int64_t{1}, nullptr, nullptr},
      {"{Exif}", "DateTimeOriginal", "not a date", nullptr, nullptr},
      {"{Exif}", "ExposureTime", 0.0, nullptr, nullptr},
      {"", "Orientation", int64_t{9}, nullptr, nullptr},
      {"{Exif}", "ExposureTime", "inf", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.key + " " + c.stored.ToString().toStdString());
    auto raw = Dictionary::Create();
    auto group = raw;
    if (*c.group) {
      group = Dictionary::Create();
      raw->SetValue(c.group, Variant(group));
    }
    group->SetValue(c.key, c.stored);
    const std::shared_ptr<Dictionary> readable = PictureFacts::Readable(raw);
    ASSERT_TRUE(readable);
    const std::shared_ptr<Dictionary> shown = *c.group ? readable->Lookup(c.group, Variant()).ToDictionary() : readable;
    if (!c.label) {
      EXPECT_EQ(readable->Count(), 0);
      continue;
    }
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->Count(), 1);
    EXPECT_EQ(shown->Key(0).ToString(), QString::fromUtf8(c.label));
    EXPECT_EQ(shown->ValueAt(0).ToString(), QString::fromUtf8(c.shown));
  }
  EXPECT_EQ(PictureFacts::Readable(nullptr), nullptr);
}

TEST(PictureFactsTest, GpsPlacesCarryTheirHemisphereAndDepthBelowTheSea) {
  auto raw = Dictionary::Create();
  auto gps = Dictionary::Create();
  gps->SetValue("GPSLongitude", "139/1 41/1 3000/100");
  gps->SetValue("GPSLongitudeRef", "E");
  gps->SetValue("GPSAltitude", 12.5);
  gps->SetValue("GPSAltitudeRef", int64_t{1});
  raw->SetValue("{GPS}", Variant(gps));
  const std::shared_ptr<Dictionary> shown = PictureFacts::Readable(raw)->Value("{GPS}").ToDictionary();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Value(QStringLiteral("経度")).ToString(), QStringLiteral("139°41′30″ E"));
  EXPECT_EQ(shown->Value(QStringLiteral("高度")).ToString(), QStringLiteral("-12.5 m"));
  EXPECT_EQ(shown->Count(), 2);
}

TEST_F(WinInfoViewerTest, AFileThatIsNoPictureListsOnlyItsBasicFacts) {
  WinInfoViewer* window = Show(WriteFile("notes.txt", std::string(1536, 'x')));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->LBProp()->topLevelItemCount(), 0);
  EXPECT_EQ(Column(window->LBPropB(), 0),
            (QStringList{QStringLiteral("種類"), QStringLiteral("サイズ"), QStringLiteral("作成日"),
                         QStringLiteral("変更日"), QStringLiteral("最後に開いた日")}));
  EXPECT_EQ(window->LBPropB()->topLevelItem(1)->text(1), QStringLiteral("1.5KB"));
  EXPECT_FALSE(window->LBPropB()->topLevelItem(2)->text(1).isEmpty());
}

// A pipe that nobody writes to, a socket, or links that lead only to one another, under a
// picture's name: the window shows it as any file that holds no picture (its basic facts, no
// picture facts, the icon), and nothing waits on the pipe.
TEST_F(WinInfoViewerTest, ASpecialFileOrALoopOfLinksShowsAsAFileThatIsNoPicture) {
  const fs::path pipe = home_.Path() / "pipe.png", socket = home_.Path() / "socket.jpg", self = home_.Path() / "self.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(socket));
  TestSupport::MakeLinkLoops(self, home_.Path() / "one.png", home_.Path() / "other.png");
  const TestSupport::PipeWatchdog watchdog(pipe);
  for (const fs::path& item : {pipe, socket, self}) {
    SCOPED_TRACE(item.filename().string());
    WinInfoViewer* window = Show(item);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(item.filename().string()) + QStringLiteral("の情報"));
    EXPECT_EQ(window->LBProp()->topLevelItemCount(), 0);
    EXPECT_EQ(Column(window->LBPropB(), 0).value(0), QStringLiteral("種類"));
    EXPECT_EQ(window->CanvasPicture().pixel(32, 32), kIconBlue);
  }
  EXPECT_FALSE(watchdog.Fired()) << "the window waited on the pipe";
}

TEST_F(WinInfoViewerTest, ValuesShowOnOneLineAndFractionsWithOneOrTwoDecimals) {
  WinInfoViewer* window = Show(WriteFile("a.txt"));
  ASSERT_TRUE(window);
  auto values = Dictionary::Create();
  values->SetValue("Lines", "one\ntwo\rthree");
  values->SetValue("Double", 2.0);
  values->SetValue("Rounded", -2.256);
  values->SetValue("Single", 0.5f);
  values->SetValue("Whole", int64_t{1234567});
  values->SetValue("Flag", true);
  window->LBProp()->clear();
  window->ListProp(values, window->LBProp());
  EXPECT_EQ(Column(window->LBProp(), 1), (QStringList{QStringLiteral("one two\rthree"), QStringLiteral("2.0"),
                                                      QStringLiteral("-2.26"), QStringLiteral(".5"),
                                                      QStringLiteral("1234567"), QStringLiteral("True")}));
  EXPECT_EQ(window->GetPropsForListBox(nullptr), nullptr);
}

TEST_F(WinInfoViewerTest, TheCanvasShowsTheThumbnailOrElseTheIconAtThreeQuartersCentred) {
  const fs::path photo = home_.Path() / "green.jpg";
  WritePicture(photo, QColor(0, 200, 0));
  WinInfoViewer* window = Show(photo);
  ASSERT_TRUE(window);
  QImage picture = window->CanvasPicture();
  ASSERT_EQ(picture.size(), QSize(64, 64));
  const QColor centre = picture.pixelColor(32, 32);
  EXPECT_LT(centre.red(), 40);
  EXPECT_GT(centre.green(), 160);

  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(WriteFile("notes.txt")));
  picture = window->CanvasPicture();
  ASSERT_EQ(picture.size(), QSize(64, 64));
  EXPECT_EQ(qAlpha(picture.pixel(7, 7)), 0);
  EXPECT_EQ(picture.pixel(8, 8), kIconBlue);
  EXPECT_EQ(picture.pixel(55, 55), kIconBlue);
  EXPECT_EQ(qAlpha(picture.pixel(56, 56)), 0);
}

}  // namespace
