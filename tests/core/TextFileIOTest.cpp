/*
 * Tries reading, replacing and creating files, copying damaged ones aside, choosing the settings
 * folder and wording errors, against real folders and real system failures. The tests work in
 * fresh temporary folders, so a folder's whole listing can be compared and a forgotten temporary
 * shows up. Failures are provoked through the process itself: a file size limit, used-up
 * descriptors, changed environment variables or a device that is full. Those limits are set in
 * inner blocks, because the checks that follow need files to work again. Two things outlive a
 * single call: the record of folders already swept of stale temporaries, and the notes about
 * damaged files not yet told to the user.
 */
#include "CoreTestSupport.h"
#include "SettingsTestSupport.h"
#include "support/TestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/ResourceLimits.h"
#include "core/DamagedFile.h"
#include "core/EncoderSink.h"
#include "core/Exceptions.h"
#include "core/SettingsPlaces.h"
#include "core/TempFolderItem.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <system_error>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using SettingsTest::Names;
using SettingsTest::ReadBytes;
using SettingsTest::WriteBytes;
using TestSupport::ScopedTempDir;

// The struct starts zeroed, so a path that cannot be examined gives 0, which matches none of the
// modes expected below. A symbolic link is followed, so the mode is that of its target.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  // The mask drops the file type and keeps the permission, set-id and sticky bits: a folder with
  // mode 040700 compares as 0700.
  return info.st_mode & 07777;
}

TEST(TextFileIOTest, ReadAllGivesBytesOrNothing) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "a.bin";
  // The length is given because a zero byte would end a C string early: x, CR, LF, y, NUL and z
  // make 6 bytes. Both the line end and the zero must come back unchanged.
  WriteBytes(file, QByteArray("x\r\ny\0z", 6));
  EXPECT_EQ(TextFileIO::ReadAll(file), QByteArray("x\r\ny\0z", 6));
  EXPECT_EQ(TextFileIO::ReadAll(dir.Path() / "missing"), std::nullopt);
  // An empty path gives no value rather than empty bytes, so a caller can tell a failed read from
  // an empty file.
  EXPECT_EQ(TextFileIO::ReadAll(fs::path()), std::nullopt);
  EXPECT_EQ(TextFileIO::ReadAll(dir.Path()), std::nullopt) << "a folder is no text file";
}

TEST(TextFileIOTest, WriteAtomicReplacesKeepingPermissionsAttributesAndLinks) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "settings.pref";
  ASSERT_TRUE(TextFileIO::WriteAtomic(file, "first"));
  EXPECT_EQ(ReadBytes(file), "first");

  chmod(file.c_str(), 0640);
  // Not every file system takes user attributes, so the result decides whether the attribute is
  // checked after the second write. The value is one byte, without a terminator.
  const bool hasAttributes = setxattr(file.c_str(), "user.orvel.label", "3", 1, 0) == 0;
  const fs::path link = dir.Path() / "link.pref";
  // The target is relative, so it has to be resolved against the link's folder and not against the
  // working directory.
  fs::create_symlink("settings.pref", link);
  ASSERT_TRUE(TextFileIO::WriteAtomic(link, "second"));

  EXPECT_EQ(ReadBytes(file), "second");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link's target is replaced, not the link";
  EXPECT_EQ(ModeOf(file), 0640u);
  if (hasAttributes) {
    char value[8] = {};
    // getxattr returns the length of the value, here 1. The buffer is larger, so a longer value
    // would show as a wrong length instead of failing with a range error.
    EXPECT_EQ(getxattr(file.c_str(), "user.orvel.label", value, sizeof value), 1);
    EXPECT_EQ(value[0], '3');
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.pref", "settings.pref"})) << "no temporary left";
}

TEST(TextFileIOTest, NamesThatAreNotUtf8Work) {
  ScopedTempDir dir;
  // The bytes ff and fe occur in no valid UTF-8 text, so a path that went through a Unicode string
  // on its way would come out changed. The listing below checks the name on disk byte for byte.
  const fs::path file = dir.Path() / std::string("bad\xff\xfe.pref");
  ASSERT_TRUE(TextFileIO::WriteAtomic(file, "bytes"));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"bad\xff\xfe.pref"}));
  EXPECT_EQ(TextFileIO::ReadAll(file), QByteArray("bytes"));
}

// A write that fails before it has begun returns false and fills in the reason, while the next
// test shows that one failing midway throws. Callers have to handle both.
TEST(TextFileIOTest, WriteThatCannotOpenChangesNothingAndSaysWhy) {
  ScopedTempDir dir;
  QString why;
  EXPECT_FALSE(TextFileIO::WriteAtomic(fs::path(), "x", &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(TextFileIO::WriteAtomic(dir.Path() / "no" / "such.pref", "x", &why));
  EXPECT_FALSE(TextFileIO::WriteAtomic(dir.Path(), "x", &why)) << "a folder";

  const fs::path file = dir.Path() / "kept.pref";
  WriteBytes(file, "old");
  {
    // The block ends before the file is read back, since reading needs a descriptor too.
    SettingsTest::ScopedNoFreeDescriptor noFd;
    // The failures above have already filled this string. Without clearing it, the check after the
    // block would pass on their old text.
    why.clear();
    EXPECT_FALSE(TextFileIO::WriteAtomic(file, "new", &why));
  }
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(ReadBytes(file), "old");
}

TEST(TextFileIOTest, WriteFailingMidwayThrowsAndLeavesTheOldFile) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "kept.pref";
  WriteBytes(file, "old");
  {
    // The write can be opened but not completed: 4 of the 100 bytes fit, then the system answers
    // EFBIG. The old content is 3 bytes long, so a file cut short or partly overwritten would
    // differ from it.
    SettingsTest::ScopedFileSizeLimit limit(4);
    // The failure names the file asked for, never the writer's temporary, with the system's
    // reason and its number for the callers that tell it.
    try {
      TextFileIO::WriteAtomic(file, QByteArray(100, 'n'));
      // Reached when the call returns at all, whatever its result. Without this line a plain false
      // would pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
      EXPECT_EQ(e.ErrorNumber(), EFBIG);
      const QString told = TextFileIO::PathText(file) + QStringLiteral(": ") + TextFileIO::ErrnoText(EFBIG);
      // Just the end of the message is compared, path and reason, so the words before them may
      // change freely.
      EXPECT_TRUE(e.Message().endsWith(told))
          << e.Message().toStdString();
    }
  }
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"kept.pref"}));
}

// A save killed between its write and its rename leaves a hidden temporary; the next write into
// the folder removes it, and nothing else: a user's file with a look-alike name stays.
TEST(TextFileIOTest, WriteAtomicRemovesOnlyTheTemporariesOfEndedWriters) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "settings.pref";
  // The child leaves through _exit, so it runs none of the test program's exit handlers and
  // flushes no copied output buffers. The parent has to wait for it: until then the ended child
  // remains as a zombie and its process id still exists.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  // Both names are built from the same writer record, and the mark of the running one is taken
  // before the id is replaced. They therefore differ in the writer's mark alone, which must be
  // what decides that one goes and the other stays.
  TempFolderItem::Writer writer = TempFolderItem::Self();
  const std::string running = ".orvel-" + TempFolderItem::WriterMark(writer) + "_00000000deadbeef.tmp";
  writer.pid = ended;
  const std::string killed = ".orvel-" + TempFolderItem::WriterMark(writer) + "_00000000deadbeef.tmp";
  // These resemble temporaries by a leading dot, a tmp part or a pair of numbers, but lack the
  // .orvel- prefix with a writer's mark.
  const std::string users[] = {".settings.pref.tmp-k3x9a", ".settings.pref.tmp-old", "tmp1_2"};
  WriteBytes(dir.Path() / killed, "partial");
  WriteBytes(dir.Path() / running, "partial");
  for (const std::string& name : users) WriteBytes(dir.Path() / name, "mine");

  ASSERT_TRUE(TextFileIO::WriteAtomic(file, "saved"));
  EXPECT_FALSE(fs::exists(dir.Path() / killed));
  EXPECT_TRUE(fs::exists(dir.Path() / running));
  for (const std::string& name : users) EXPECT_EQ(ReadBytes(dir.Path() / name), "mine") << name;
  EXPECT_EQ(ReadBytes(file), "saved");
}

// Saves list their folder once in a run, not once a write: a batch into a folder of many photos
// would otherwise list all of them for each picture. A job's start still sweeps in full, and a
// folder it swept is not listed again by the writes that follow.
TEST(TextFileIOTest, WritesSweepAFolderOnceInARun) {
  ScopedTempDir dir;
  // A second folder is needed because the first write below marks the first folder as swept, and
  // the last part has to begin with one that no write has touched.
  ScopedTempDir jobs;
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  TempFolderItem::Writer writer = TempFolderItem::Self();
  writer.pid = ended;
  // Plants a temporary of the ended writer, which any sweep that lists the folder would remove.
  // Whether it is still there afterwards thus tells whether a sweep took place.
  auto leftover = [&](const fs::path& folder, const char* random) {
    const fs::path path = folder / (".orvel-" + TempFolderItem::WriterMark(writer) + "_" + random + ".tmp");
    WriteBytes(path, "partial");
    return path;
  };

  const fs::path first = leftover(dir.Path(), "0000000000000001");
  ASSERT_TRUE(TextFileIO::WriteAtomic(dir.Path() / "one.pref", "1"));
  EXPECT_FALSE(fs::exists(first)) << "the first write sweeps";
  const fs::path second = leftover(dir.Path(), "0000000000000002");
  // The extra dot gives the same folder another path text. If swept folders were remembered by
  // their raw text, this write would sweep again and remove the second leftover.
  ASSERT_TRUE(TextFileIO::WriteAtomic(dir.Path() / "." / "two.pref", "2"));
  EXPECT_TRUE(fs::exists(second)) << "a later write, by another spelling of the path, does not list again";
  // The result counts what was removed. It is 1 because the first leftover went with the first
  // write.
  EXPECT_EQ(TempFolderItem::SweepStaleWriteTemporaries(dir.Path()), 1) << "a job's start sweeps in full";
  EXPECT_FALSE(fs::exists(second));

  // Nothing is there to remove, yet the sweep still counts as done for this folder. The leftover
  // planted next therefore survives the write after it.
  EXPECT_EQ(TempFolderItem::SweepStaleWriteTemporaries(jobs.Path()), 0);
  const fs::path third = leftover(jobs.Path(), "0000000000000003");
  ASSERT_TRUE(TextFileIO::WriteAtomic(jobs.Path() / "copy.jpg", "3"));
  EXPECT_TRUE(fs::exists(third)) << "a folder a job swept is not listed again by its writes";
  EXPECT_EQ(ReadBytes(dir.Path() / "two.pref"), "2");
}

TEST(TextFileIOTest, WriteNewNeverReplaces) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "new.bin";
  EXPECT_TRUE(TextFileIO::WriteNew(file, "one"));
  // An existing file makes the call return false and keeps its bytes. The mode checked below,
  // 0600, shuts out group and others.
  EXPECT_FALSE(TextFileIO::WriteNew(file, "two"));
  EXPECT_EQ(ReadBytes(file), "one");
  EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(DamagedFileTest, CopiesAsideByteForByteUnderFreshNames) {
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "orvel5.pref";
  // Seven bytes, given with their length because three of them are zero. A copy made through a C
  // string would stop after the first byte.
  const QByteArray bytes("\x10\0\0\0\x84\x03\xff", 7);
  WriteBytes(file, bytes);

  const fs::path first = DamagedFile::CopyAside(file);
  // Two copies made in a row usually fall within the same second, so the time in the name cannot
  // tell them apart. The optional number at the end of the pattern below does.
  const fs::path second = DamagedFile::CopyAside(file);
  static const QRegularExpression name(QStringLiteral("^orvel5\\.pref\\.damaged-\\d{8}T\\d{6}(-\\d+)?$"));
  for (const fs::path& copy : {first, second}) {
    EXPECT_EQ(copy.parent_path(), dir.Path());
    EXPECT_TRUE(name.match(QString::fromStdString(copy.filename())).hasMatch()) << copy;
    EXPECT_EQ(ReadBytes(copy), bytes);
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadBytes(file), bytes) << "the original stays";

  EXPECT_THROW(DamagedFile::CopyAside(dir.Path() / "missing"), IOException);
  // CopyAside throws when the file cannot be copied, whereas SetAside turns the same failure into
  // text, so its callers can go on.
  EXPECT_TRUE(DamagedFile::SetAside(dir.Path() / "missing").contains(QStringLiteral("not set aside")));
}

// Every file set aside is told once, in one notice that needs no answer, with Continue as its
// only button: where each copy went, or that none could be made.
TEST(DamagedFileTest, FilesSetAsideAreToldOnceInOneNotice) {
  ScopedTempDir dir;
  TestSupport::ScopedDialogs dialogs;
  // Notes are kept for the whole process, and the test before this one set a missing file aside.
  // Without emptying them first, the next check would find something to tell.
  DamagedFile::TakeNotes();
  EXPECT_FALSE(DamagedFile::TellUser());

  // The name holds markup on purpose: the notice must show the angle brackets as they are, neither
  // read as formatting nor escaped.
  const fs::path file = dir.Path() / "<b>places";
  WriteBytes(file, "x");
  fs::create_directory(dir.Path() / "aside");
  // The second argument puts the copy in another folder, which was made beforehand. The note still
  // names the original's path along with the copy's.
  const QString kept = DamagedFile::SetAside(file, dir.Path() / "aside");
  DamagedFile::SetAside(dir.Path() / "missing");
  EXPECT_TRUE(kept.contains(QStringLiteral("kept as ") + TextFileIO::PathText(dir.Path() / "aside"))) << kept.toStdString();

  EXPECT_TRUE(DamagedFile::TellUser());
  ASSERT_EQ(dialogs->notices.size(), 1u);
  EXPECT_TRUE(dialogs->alerts.empty());
  const AlertRequest& notice = dialogs->notices[0];
  EXPECT_EQ(notice.message, MC::Msg_App_DamagedSettings());
  EXPECT_EQ(notice.actionCaption, MC::mContinue());
  EXPECT_TRUE(notice.cancelCaption.isEmpty() && notice.alternateCaption.isEmpty());
  const QStringList lines = notice.explanation.split(QLatin1Char('\n'));
  // The test stops here if the count is wrong, as the checks below index both lines. The lines
  // follow the order in which the files were set aside.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains(TextFileIO::PathText(file)) && lines[0].contains(QStringLiteral("aside/<b>places.damaged-")))
      << lines[0].toStdString();
  EXPECT_EQ(lines[1], MC::FillMsg(MC::Msg_App_DamagedSettingsNotKeptDet(), TextFileIO::PathText(dir.Path() / "missing")));

  // Telling empties the notes, so a second call reports nothing and adds no notice.
  EXPECT_FALSE(DamagedFile::TellUser());
  EXPECT_EQ(dialogs->notices.size(), 1u);
}

TEST(SettingsPlacesTest, PreferenceFileLiesInAPrivateFolderMadeOnDemand) {
  ScopedTempDir config("XDG_CONFIG_HOME");
  // This folder does not exist yet, so two levels have to be made, and both must come out with
  // mode 0700.
  const fs::path home = config.Path() / "deeper";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.native()));

  EXPECT_EQ(SettingsPlaces::AppPrefFile(), home / "com.vantelo.orvel5" / "orvel5.pref");
  EXPECT_TRUE(fs::is_directory(home / "com.vantelo.orvel5"));
  EXPECT_EQ(ModeOf(home / "com.vantelo.orvel5"), 0700u);
  EXPECT_EQ(ModeOf(home), 0700u);
  EXPECT_FALSE(fs::exists(home / "com.vantelo.orvel5" / "orvel5.pref")) << "the file is not made";

  // A config folder that cannot be made: the private temporary folder takes the settings.
  ScopedTempDir runtime("XDG_RUNTIME_DIR");
  WriteBytes(config.Path() / "plain", "x");
  // The config home is now a plain file, so no folder can be made below it. That holds for a test
  // run as root too, which a folder without write permission would not stop.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((config.Path() / "plain").native()));
  EXPECT_EQ(SettingsPlaces::AppPrefFile(), runtime.Path() / "orvel" / "orvel5tmpSettings" / "orvel5.pref");
  EXPECT_EQ(ModeOf(runtime.Path() / "orvel" / "orvel5tmpSettings"), 0700u);
}

}  // namespace

// A picture encoder writing a file that runs out of room ends its own work normally (its error
// path would lose memory), and the sink holds the system's reason for the caller.
TEST(EncoderSinkTest, AWriteThatFindsNoRoomEndsTheEncoderAndKeepsTheSystemsReason) {
  ScopedTempDir dir;
  QImage noise(400, 300, QImage::Format_ARGB32);
  // Noise compresses badly: the picture holds 400 x 300 x 4 = 480,000 bytes, so its PNG goes far
  // beyond the 4,096 bytes allowed in the first case.
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgba((x * 97) ^ y, (x * y) % 256, (y * 31) % 256, x % 256));
  const std::filesystem::path file = dir.Path() / "noise.png";
  struct Case {
    const char* name;
    rlim_t limit;
  };
  for (const Case& c : {Case{"no room", 4096}, Case{"room enough", RLIM_INFINITY}}) {
    SCOPED_TRACE(c.name);
    QFile target(QString::fromStdString(file.native()));
    // Without a buffer the system's refusal reaches the sink during the write, not at a later
    // flush when the limit is gone. Truncating lets the second case start from an empty file under
    // the same name.
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::Truncate));
    EncoderSink sink(target);
    bool written = false;
    {
      TestSupport::ScopedFileSizeLimit full(c.limit);
      written = QImageWriter(&sink, "png").write(noise);
    }
    // The encoder reports success even when there was no room, so its result alone proves nothing.
    // A caller has to ask the sink whether the write failed.
    EXPECT_TRUE(written);
    const bool roomy = c.limit == RLIM_INFINITY;
    EXPECT_EQ(sink.Failed(), !roomy);
    EXPECT_EQ(sink.FailureText(), roomy ? QString() : TextFileIO::ErrnoText(EFBIG));
    target.close();
    if (roomy) {
      // The reader may choose another pixel format, so the picture is converted before comparing.
      // PNG loses nothing, which lets the pixels be compared exactly.
      EXPECT_EQ(QImage(QString::fromStdString(file.native())).convertToFormat(QImage::Format_ARGB32), noise);
    } else {
      EXPECT_LE(std::filesystem::file_size(file), 4096u);
    }
  }
}

// A system error reads the same in every alert, whichever layer met it: Qt's file devices (which
// word a few errors in English), the file-system library's exceptions and a plain error number.
TEST(TextFileIOTest, ASystemErrorHasTheSameWordsWhicheverLayerTellsIt) {
  ScopedTempDir dir;
  const fs::path missing = dir.Path() / "none.jpg";
  struct Case {
    const char* name;
    QString expected;
    // Run in the loop below, within the trace that names the case. A closure whose expected error
    // does not occur returns an empty string, which then fails the comparison.
    std::function<QString()> told;
  };
  const Case cases[] = {
      {"a missing file opened through Qt", TextFileIO::ErrnoText(ENOENT),
       [&] {
         QFile file(QFile::decodeName(missing.c_str()));
         return file.open(QIODevice::ReadOnly) ? QString() : TextFileIO::ErrorText(file.errorString());
       }},
      {"a full device written through Qt", TextFileIO::ErrnoText(ENOSPC),
       [] {
         // Linux lets this device be opened and then refuses writes with ENOSPC. Unbuffered, the
         // refusal shows in the result of the write itself.
         QFile full(QStringLiteral("/dev/full"));
         if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return QString();
         return full.write("x", 1) == 1 ? QString() : TextFileIO::ErrorText(full.errorString());
       }},
      {"a picture encoder writing to a full device", TextFileIO::ErrnoText(ENOSPC),
       [] {
         QFile full(QStringLiteral("/dev/full"));
         if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return QString();
         // The same device as in the case above, but here the reason is taken from the sink and
         // not from the file.
         EncoderSink sink(full);
         QImage picture(64, 64, QImage::Format_RGB32);
         picture.fill(Qt::red);
         QImageWriter(&sink, "png").write(picture);
         return sink.Failed() ? TextFileIO::ErrorText(sink.FailureText()) : QString();
       }},
      {"a file-system call that threw",
       TextFileIO::PathText(missing) + QStringLiteral(": ") + TextFileIO::ErrnoText(ENOENT),
       [&] {
         // The overload without an error code throws, and its exception carries the path, so the
         // expected text is the path, a colon and the reason.
         try {
           (void)fs::file_size(missing);
         } catch (const std::exception& e) {
           return Exceptions::Message(e);
         }
         return QString();
       }},
      {"a system error of the generic kind", TextFileIO::ErrnoText(EROFS),
       [] { return Exceptions::Message(std::system_error(EROFS, std::generic_category(), "write")); }},
      {"a system error of the system's kind", TextFileIO::ErrnoText(EACCES),
       [] { return Exceptions::Message(std::system_error(EACCES, std::system_category(), "open")); }},
      // What a share that stops answering gives, in the program's own words as every other reason.
      {"a share that did not answer in time", MC::Sys_ETIMEDOUT(),
       [] { return TextFileIO::ErrnoText(ETIMEDOUT); }},
      {"a share whose server is gone, met by the file-system library", MC::Sys_ENOTCONN(),
       [] { return Exceptions::Message(std::system_error(ENOTCONN, std::generic_category())); }},
      {"an error outside the common ones", QString::fromLocal8Bit(std::strerror(ETXTBSY)),
       [] { return Exceptions::Message(std::system_error(ETXTBSY, std::generic_category())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.told(), c.expected);
  }
}

// A name as an alert shows it: on one line whatever it holds, each control character a visible
// mark; cut in its middle, both ends kept, only where it is wider than the room given.
TEST(TextFileIOTest, AShownPathIsOneLineAndFitsItsRoom) {
  // Most control characters map to U+2400 plus their code: a tab, 0x09, becomes U+2409 and an
  // escape, 0x1b, becomes U+241B. Delete has its own mark, U+2421. Line feed, next line and the
  // two Unicode separators share the newline mark U+2424.
  const struct Case {
    const char* name;
    QString text;
    QString shown;
  } marks[] = {
      {"a line feed", QStringLiteral("a\nb"), QStringLiteral("a\u2424b")},
      {"a carriage return", QStringLiteral("a\rb"), QStringLiteral("a\u240db")},
      {"a tab and an escape", QStringLiteral("a\tb\x1b"), QStringLiteral("a\u2409b\u241b")},
      {"a delete", QStringLiteral("a\x7f"), QStringLiteral("a\u2421")},
      {"the next-line and separator breaks", QStringLiteral("a\u0085b\u2028c\u2029d"), QStringLiteral("a\u2424b\u2424c\u2424d")},
      {"a name with nothing to mark", QStringLiteral("/写真/IMG 0001 (2).jpg"), QStringLiteral("/写真/IMG 0001 (2).jpg")},
  };
  for (const Case& c : marks) EXPECT_EQ(TextFileIO::ShownPath(c.text), c.shown) << c.name;
  EXPECT_EQ(TextFileIO::ShownPath(fs::path("/tmp/a\nb.jpg")), QStringLiteral("/tmp/a\u2424b.jpg"));

  const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 10));
  // The 300 letters in the middle make the path wider than the room, so it has to be cut there.
  // The line feed near the end shows that marking also applies to a path that is cut.
  const QString path = QStringLiteral("/home/someone/") + QString(300, QLatin1Char('x')) + QStringLiteral("/IMG\n1.jpg");
  const int room = 300;
  const QString fitted = TextFileIO::ShownPath(path, &metrics, room);
  EXPECT_LE(metrics.horizontalAdvance(fitted), room);
  EXPECT_TRUE(fitted.startsWith(QStringLiteral("/home/"))) << fitted.toStdString();
  EXPECT_TRUE(fitted.endsWith(QStringLiteral("IMG\u24241.jpg"))) << fitted.toStdString();
  // U+2026, the ellipsis, stands where the middle was taken out.
  EXPECT_TRUE(fitted.contains(QChar(0x2026)));
  const QString roomy = QStringLiteral("/home/someone/IMG\n1.jpg");
  // A path that fits comes out the same with a width as without one: its line feed is marked and
  // nothing is cut.
  EXPECT_EQ(TextFileIO::ShownPath(roomy, &metrics, room), TextFileIO::ShownPath(roomy));
}
