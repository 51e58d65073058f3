/*
 * Drives the quick preview through the file info service and inspects the window that results.
 * Showing an item puts its name and an icon up at once; a picture is decoded in the background, so
 * tests pump events until the picture or a failure text arrives. At most one preview is open at a
 * time, and a new one takes the place of the last. Windows are held through QPointer while events
 * run, because a preview can be destroyed in the meantime.
 */
#include "InfoViewerTestSupport.h"

#include "fileinfo/QuickPreviewWindow.h"
#include "messages/MC.h"
#include "support/BrokenPictureReasons.h"
#include "support/PipeWatchdog.h"
#include "support/SpecialFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

#include <sys/stat.h>

using namespace InfoViewerTest;

namespace {

// The child processes of this process, from every thread's list.
QByteArray ChildProcesses() {
  // Linux keeps a list of children for each thread, so one thread's list would miss processes
  // started by another. The ids are run together, which is enough for comparing two snapshots.
  QByteArray children;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
    if (file.open(QIODevice::ReadOnly)) children += file.readAll().trimmed();
  }
  return children;
}

int OpenPreviews() {
  int count = 0;
  // Hidden windows are left out because a closed preview can stay among the top-level widgets
  // until its deferred deletion runs.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<QuickPreviewWindow*>(window) && window->isVisible()) ++count;
  return count;
}

class QuickPreviewTest : public InfoViewerFixture {
 protected:
  // Initialized after the base fixture has been constructed, so the service is asked for only
  // then.
  std::shared_ptr<FileInfoService> service_ = FileInfoService::Get();
};

TEST_F(QuickPreviewTest, OnePreviewAtATimeAndEveryWayOfClosingEndsIt) {
  const fs::path a = WriteFile("a.txt");
  const fs::path b = WriteFile("b.txt");
  EXPECT_FALSE(service_->QuickLook_IsShown());
  // Hiding with nothing shown must do no harm.
  service_->QuickLook_Hide();
  EXPECT_FALSE(service_->QuickLook_IsShown());

  service_->QuickLook_Show(a);
  service_->QuickLook_Show(b);
  EXPECT_TRUE(service_->QuickLook_IsShown());
  EXPECT_EQ(OpenPreviews(), 1);
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  // The second call replaces the item as well as keeping the count at one.
  EXPECT_EQ(OrvelQuickLookMng::Window()->Item(), b);

  service_->QuickLook_Hide();
  EXPECT_FALSE(service_->QuickLook_IsShown());

  service_->QuickLook_Show(a);
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  OrvelQuickLookMng::Window()->close();
  EXPECT_FALSE(service_->QuickLook_IsShown());

  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
    service_->QuickLook_Show(a);
    ASSERT_TRUE(OrvelQuickLookMng::Window());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the state can be checked without pumping
    // events.
    QCoreApplication::sendEvent(OrvelQuickLookMng::Window(), &press);
    EXPECT_FALSE(service_->QuickLook_IsShown()) << key;
  }

  service_->QuickLook_Show(a);
  OrvelQuickLookMng::TerminateOrvelQuickLookMng();
  EXPECT_FALSE(service_->QuickLook_IsShown());
  // Deferred deletions normally wait for the event loop, which is not running here, so they are
  // delivered by hand for every receiver.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenPreviews(), 0);
}

TEST_F(QuickPreviewTest, ANameThatAShellWouldReadShowsAsItIsAndNoProcessStarts) {
  const QByteArray before = ChildProcesses();
  // Quotes, a semicolon and $( ) would each change a shell command line, yet all are legal in a
  // file name.
  const std::string name = "it's a \"test\"; rm -rf x $(id).txt";
  service_->QuickLook_Show(WriteFile(name));
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  EXPECT_EQ(OrvelQuickLookMng::Window()->NameLabel()->text(), QString::fromStdString(name));
  // Plain text keeps a name that looks like markup from being rendered as such.
  EXPECT_EQ(OrvelQuickLookMng::Window()->NameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(ChildProcesses(), before);

  // A missing file leaves the previous preview standing, name included, whereas the empty path
  // below closes it.
  service_->QuickLook_Show(home_.Path() / "missing.txt");
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  EXPECT_EQ(OrvelQuickLookMng::Window()->NameLabel()->text(), QString::fromStdString(name));
  service_->QuickLook_Show({});
  EXPECT_FALSE(service_->QuickLook_IsShown());
}

TEST_F(QuickPreviewTest, PortableAnymapsShowTheirPictureUnderEveryName) {
  QImage pixels(90, 60, QImage::Format_RGB32);
  pixels.fill(Qt::red);
  for (const char* name : {"scan.pnm", "scan.ppm"}) {
    SCOPED_TRACE(name);
    const fs::path file = home_.Path() / name;
    // The format is named explicitly so both files hold the same kind of data and differ only in
    // their extension.
    ASSERT_TRUE(pixels.save(PathText(file), "ppm"));
    service_->QuickLook_Show(file);
    QPointer<QuickPreviewWindow> window = OrvelQuickLookMng::Window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window && window->HasPicture(); }));
    const QImage picture = window->ShownPicture();
    // The format is lossless and the image a single colour, so the centre must match exactly; the
    // JPEG test has to allow a margin.
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), QColor(Qt::red).rgb());
  }
}

TEST_F(QuickPreviewTest, APictureReplacesTheIconWhenDecodedAndALateOneIsDropped) {
  const fs::path photo = home_.Path() / "photo.jpg";
  WritePicture(photo, Qt::red, 300, 200);
  service_->QuickLook_Show(photo);
  QPointer<QuickPreviewWindow> window = OrvelQuickLookMng::Window();
  ASSERT_TRUE(window);
  // No events have been pumped since the preview opened, so the decoded picture cannot have
  // replaced the icon yet.
  EXPECT_EQ(window->ShownPicture().pixel(64, 64), kIconBlue);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window && window->HasPicture(); }));
  const QImage picture = window->ShownPicture();
  // The longer side is fitted to the preview size, which for 300 by 200 is the width.
  EXPECT_EQ(std::max(picture.width(), picture.height()), QuickPreviewWindow::PictureSize());
  EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)).red() > 200, true);

  // A second preview while the first picture is decoding: the first result has nowhere to go.
  service_->QuickLook_Show(photo);
  service_->QuickLook_Show(WriteFile("b.txt"));
  QPointer<QuickPreviewWindow> text = OrvelQuickLookMng::Window();
  // The dropped result leaves nothing in the window to wait for, so the test waits for background
  // work to end, then pumps 50 ms more for a result still queued to arrive.
  TestSupport::PumpUntil([] { return !TaskMng::BackGround()->IsRunning(); });
  TestSupport::PumpFor(50);
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->HasPicture());
  EXPECT_EQ(text->ShownPicture().pixel(64, 64), kIconBlue);
}

TEST_F(QuickPreviewTest, APictureWhoseDataIsBrokenKeepsItsIconAndSaysWhy) {
  for (const BrokenPictures::Case& c : BrokenPictures::All()) {
    SCOPED_TRACE(c.name);
    service_->QuickLook_Show(BrokenPictures::Write(home_.Path(), c.name, c.bytes));
    QPointer<QuickPreviewWindow> window = OrvelQuickLookMng::Window();
    ASSERT_TRUE(window);
    // Waiting on the failure text, not on a picture, is what ends the wait here, since no picture
    // will come.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window && !window->Failure().isEmpty(); }));
    // The catalogue's words, then the decoder's.
    EXPECT_EQ(window->Failure(), MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") + BrokenPictures::Told(c));
    EXPECT_FALSE(window->HasPicture());
    EXPECT_EQ(window->ShownPicture().pixel(64, 64), kIconBlue);
    service_->QuickLook_Hide();
  }
}

// A pipe that nobody writes to, a socket or a device under a picture's name, and links that lead
// only to one another: the preview keeps the icon and says what the item is, and nothing waits.
TEST_F(QuickPreviewTest, ASpecialFileOrALoopOfLinksKeepsItsIconAndSaysWhat) {
  const fs::path pipe = home_.Path() / "pipe.png", socket = home_.Path() / "socket.jpg",
                 device = home_.Path() / "device.jpg", self = home_.Path() / "self.jpg", one = home_.Path() / "one.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(socket));
  // A link to /dev/zero gives a device under a picture's name without creating a device node;
  // reading it would never reach an end.
  fs::create_symlink("/dev/zero", device);
  TestSupport::MakeLinkLoops(self, one, home_.Path() / "other.png");
  // Opening a pipe for reading normally blocks until a writer appears, so the watchdog has to be
  // in place before the first preview.
  const TestSupport::PipeWatchdog watchdog(pipe);
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  // A pipe, socket or device is reported as a special file, while looping links fail earlier, when
  // the path is resolved, and carry the system's ELOOP text.
  const std::pair<fs::path, QString> cases[] = {{pipe, cannot + MC::Msg_Picture_SpecialFile()},
                                                {socket, cannot + MC::Msg_Picture_SpecialFile()},
                                                {device, cannot + MC::Msg_Picture_SpecialFile()},
                                                {self, cannot + MC::Sys_ELOOP()},
                                                {one, cannot + MC::Sys_ELOOP()}};
  for (const auto& [item, told] : cases) {
    SCOPED_TRACE(item.filename().string());
    service_->QuickLook_Show(item);
    QPointer<QuickPreviewWindow> window = OrvelQuickLookMng::Window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window && !window->Failure().isEmpty(); }));
    EXPECT_EQ(window->Failure(), told);
    EXPECT_FALSE(window->HasPicture());
    EXPECT_EQ(window->ShownPicture().pixel(64, 64), kIconBlue);
    service_->QuickLook_Hide();
  }
  // Checked after the last case, so it covers the whole loop.
  EXPECT_FALSE(watchdog.Fired()) << "the preview waited on the pipe";
}

}  // namespace
