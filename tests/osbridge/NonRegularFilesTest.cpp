#include "messages/MC.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureFile.h"
#include "osbridge/PictureForm.h"

#include "support/PipeWatchdog.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace NonRegularFiles {

namespace fs = std::filesystem;

// Under a picture's name, a pipe that nobody writes to, a socket or a device is no picture: every
// read of a picture, its properties, its metadata or its form answers at once, and the refusal
// says what the item is.
TEST(NonRegularFilesTest, APipeASocketOrADeviceIsRefusedAtOnceAndToldAsSuch) {
  TestSupport::ScopedTempDir dir;
  const fs::path pipe = dir.Path() / "pipe.png", socket = dir.Path() / "socket.jpg", device = dir.Path() / "device.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(socket));
  fs::create_symlink("/dev/zero", device);
  const TestSupport::PipeWatchdog watchdog(pipe);
  const QString told = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") + MC::Msg_Picture_SpecialFile();
  for (const fs::path& item : {pipe, socket, device}) {
    SCOPED_TRACE(item.filename().string());
    PictureFile::Kind kind = PictureFile::Kind::Regular;
    EXPECT_EQ(PictureFile::OpenRegular(item, kind), -1);
    EXPECT_EQ(kind, PictureFile::Kind::Special);
    EXPECT_FALSE(PictureFile(item).IsOpen());
    EXPECT_FALSE(OSLib::CanOpenAsPicture(item));
    EXPECT_TRUE(OSLib::OpenAsPictureWithAlpha(item).isNull());
    EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(item).isNull());
    EXPECT_TRUE(OSLib::OpenAsPictureByFramework(item).isNull());
    EXPECT_TRUE(OSLib::OpenAsPictureByQuickLook(item).isNull());
    EXPECT_EQ(OSLib::GetImageSourceCopyProperties(item, true), nullptr);
    EXPECT_FALSE(ImageMetadata::Read(item).has_value());
    EXPECT_FALSE(PictureForm::Of(item).IsKnown());
    EXPECT_TRUE(OSLib::GetFileMetaDataProps(item, {QStringLiteral("kMDItemKind"), QStringLiteral("kMDItemFSSize")}, false));
    EXPECT_EQ(OSLib::WhyCannotOpenAsPicture(item).toStdString(), told.toStdString());
    EXPECT_EQ(OSLib::WhyNotOpened(item).toStdString(), told.toStdString());
  }
  EXPECT_FALSE(watchdog.Fired()) << "a read waited on the pipe";
}

}  // namespace NonRegularFiles
