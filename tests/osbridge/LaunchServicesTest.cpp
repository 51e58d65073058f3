/*
 * Checks that the applications offered for a file follow the desktop's MIME associations, using a
 * private set of XDG folders built in a temporary directory. The one test writes the desktop
 * entries, the type index and the default list, points four environment variables at them, and
 * only then asks. A PNG has to give the default and the full list, a text file nothing, and an
 * empty URL an exception.
 */
#include "OsbridgeTestSupport.h"

#include "core/Exceptions.h"
#include "osbridge/LaunchServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace fs = std::filesystem;
using OsbridgeTest::MakeFile;
using OsbridgeTest::ScopedEnv;

namespace {

// The entry claims image/png alone, so the text file asked about later matches no application.
std::string DesktopEntry(const char* name) {
  return std::string("[Desktop Entry]\nType=Application\nName=") + name +
         "\nExec=true %f\nMimeType=image/png;\n";
}

QUrl UrlOf(const fs::path& file) { return QUrl::fromLocalFile(QFile::decodeName(file.c_str())); }

// The desktop's associations are read once per process, so every folder they come from is
// set before the first question.
TEST(LaunchServices, DefaultComesFirstAndEveryApplicationIsListed) {
  TestSupport::ScopedTempDir temp;
  const fs::path data = temp.Path() / "data";
  const fs::path first = MakeFile(data / "applications" / "orvel-first.desktop", DesktopEntry("First"));
  const fs::path chosen = MakeFile(data / "applications" / "orvel-chosen.desktop", DesktopEntry("Chosen"));
  // The index of types to applications, as the desktop's update-desktop-database writes it.
  MakeFile(data / "applications" / "mimeinfo.cache",
           "[MIME Cache]\nimage/png=orvel-first.desktop;orvel-chosen.desktop;\n");
  // The index names orvel-first before orvel-chosen, so only this default can put orvel-chosen at
  // the head of the result.
  MakeFile(temp.Path() / "config" / "mimeapps.list", "[Default Applications]\nimage/png=orvel-chosen.desktop;\n");
  // The system's MIME database, without the system's applications.
  fs::create_directory_symlink("/usr/share/mime", data / "mime");
  // Both folders stay empty and keep the user's and the machine's own associations out of the
  // exact lists compared below.
  fs::create_directories(temp.Path() / "home-data");
  fs::create_directories(temp.Path() / "config-dirs");
  const ScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(QFile::decodeName(data.c_str())));
  const ScopedEnv dataHome("XDG_DATA_HOME", QByteArray((temp.Path() / "home-data").c_str()));
  const ScopedEnv configHome("XDG_CONFIG_HOME", QByteArray((temp.Path() / "config").c_str()));
  const ScopedEnv configDirs("XDG_CONFIG_DIRS", QByteArray((temp.Path() / "config-dirs").c_str()));

  // The content is the PNG signature, so the name and the first bytes agree on the type.
  const fs::path picture = MakeFile(temp.Path() / "pictures" / "a.png", "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(OSLib::LaunchServices::LSGetApplicationForURL(UrlOf(picture), 6), UrlOf(chosen));
  const std::vector<QUrl> apps = OSLib::LaunchServices::LSCopyApplicationURLsForURL(UrlOf(picture), 6);
  // orvel-chosen is both the default and in the index, yet has to be listed once: two entries, not
  // three.
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0], UrlOf(chosen));
  EXPECT_EQ(apps[1], UrlOf(first));

  const fs::path text = MakeFile(temp.Path() / "pictures" / "notes.txt", "hello\n");
  EXPECT_TRUE(OSLib::LaunchServices::LSGetApplicationForURL(UrlOf(text), 6).isEmpty());
  EXPECT_TRUE(OSLib::LaunchServices::LSCopyApplicationURLsForURL(UrlOf(text), 6).empty());

  EXPECT_THROW(OSLib::LaunchServices::LSGetApplicationForURL(QUrl(), 6), NilObjectException);
  EXPECT_THROW(OSLib::LaunchServices::LSCopyApplicationURLsForURL(QUrl(), 6), NilObjectException);
}

}  // namespace
