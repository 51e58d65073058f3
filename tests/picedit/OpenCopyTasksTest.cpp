/*
 * Exercises two picture steps: one reads a file into a picture, the other hands on a copy of the
 * picture it is given. The tests make a step with MakeTask, run it on a Variant and then read its
 * result, outcome or ParamF. A failed open shows as a nil result plus an Outcome holding a reason
 * and the file's path. The archive tests turn a step into bytes and back, since a copied step must
 * keep its file. Picture files are written into the fixture's temporary directory.
 */
#include "picedit/PicEditRegistration.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TOpenImage.h"

#include "../osbridge/PictureFixtures.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FolderItemObject.h"
#include "support/TestSupport.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>

namespace fs = std::filesystem;

namespace {

class OpenImageTest : public testing::Test {
 protected:
  // The default 40×20 is deliberately not square: a quarter turn then shows in the size alone.
  fs::path Jpeg(const char* name, QSize size = QSize(40, 20)) {
    const fs::path file = dir_.Path() / name;
    PictureFixtures::Write(file, PictureFixtures::Quadrants(size.width(), size.height()), "jpeg");
    return file;
  }

  TestSupport::ScopedTempDir dir_;
};


TEST(TCopyPictureTest, HandsOnAnIndependentCopy) {
  auto task = MakeTask<TCopyPicture>();
  EXPECT_EQ(task->TaskName(), QStringLiteral("画像のコピー"));

  // Nil input is no error: the result is nil with code 0, and the status text stays at the
  // processing one, while the run with a real picture below ends at 100 and Finished.
  EXPECT_TRUE(task->Run(Variant()).IsNil());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->TaskInfo(), QStringLiteral("処理中..."));

  QImage input(8, 8, QImage::Format_ARGB32);
  input.fill(qRgba(1, 2, 3, 4));
  auto copier = MakeTask<TCopyPicture>();
  QImage copy = PictureObject::FromVariant(copier->Run(PictureObject::ToVariant(input)));
  EXPECT_EQ(copy, input);
  EXPECT_EQ(copier->ErrorCode(), 0);
  EXPECT_EQ(copier->Progress(), 100);
  EXPECT_EQ(copier->TaskInfo(), MC::Finished());
  QPainter(&copy).fillRect(0, 0, 8, 8, Qt::red);
  EXPECT_EQ(input.pixel(0, 0), qRgba(1, 2, 3, 4));
}

TEST_F(OpenImageTest, FailuresStopTheJobNamingTheFileAndTheReason) {
  auto missing = MakeTask<TOpenImage>(dir_.Path() / "gone.jpg");
  EXPECT_TRUE(missing->Run(Variant()).IsNil());
  EXPECT_EQ(missing->Outcome(), TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(dir_.Path() / "gone.jpg")));

  const fs::path text = dir_.Path() / "notes.jpg";
  QFile out(QString::fromStdString(text.native()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("just words");
  // Closing flushes the buffered bytes, so the task reads the words and not an empty file.
  out.close();
  auto unreadable = MakeTask<TOpenImage>(text);
  EXPECT_TRUE(unreadable->Run(Variant()).IsNil());
  // Told as the viewer tells it: that it is no picture, with the reader's reason.
  EXPECT_EQ(unreadable->Outcome().path, TextFileIO::PathText(text));
  EXPECT_TRUE(unreadable->Outcome().reason.startsWith(MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ")))
      << unreadable->Outcome().reason.toStdString();
  EXPECT_EQ(unreadable->Progress(), 100);

  // A photo whose size needs more than the limit: its size and the limit, as the viewer says.
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    ASSERT_TRUE(small.save(&buffer, "JPEG"));
  }
  // FF C0 opens a baseline JPEG frame header: two marker bytes, two of length, one of precision,
  // then the height at +5 and the width at +7. Patching those four bytes makes a tiny file claim a
  // huge size without encoding a huge picture.
  const qsizetype frame = jpeg.indexOf(QByteArrayLiteral("\xFF\xC0"));
  ASSERT_GT(frame, 0);
  for (const auto& [at, value] : {std::pair{frame + 5, 16000}, std::pair{frame + 7, 24000}}) {
    // JPEG stores the high byte first: 16000 is 0x3E80, so 0x3E is written and then 0x80; 24000
    // gives 0x5D and 0xC0.
    jpeg[at] = char(value >> 8);
    jpeg[at + 1] = char(value & 0xFF);
  }
  const fs::path huge = dir_.Path() / "huge.jpg";
  QFile big(QString::fromStdString(huge.native()));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(jpeg);
  big.close();
  auto tooLarge = MakeTask<TOpenImage>(huge);
  EXPECT_TRUE(tooLarge->Run(Variant()).IsNil());
  // 24000 × 16000 pixels at 4 bytes each are 1,536,000,000 bytes, which divided by 1,048,576 gives
  // 1464.8MB, above the 1024.0MB limit.
  EXPECT_EQ(tooLarge->Outcome(),
            TaskOutcome::Failed(MC::FillMsg(MC::Msg_Picture_TooLarge(), QStringLiteral("24000×16000（1464.8MB）"),
                                            QStringLiteral("1024.0MB")),
                                TextFileIO::PathText(huge)));
}

TEST_F(OpenImageTest, OpensUprightAndTakesAHandedFileOnlyWithoutItsOwn) {
  const fs::path turned = Jpeg("turned.jpg");
  // Orientation 6 asks for a quarter turn on display, so the stored 40×20 must come out as 20×40.
  PictureFixtures::SetExifTag(turned, "Exif.Image.Orientation", "6");
  const fs::path plain = Jpeg("plain.jpg", QSize(30, 30));

  auto own = MakeTask<TOpenImage>(turned);
  EXPECT_EQ(own->TaskName(), MC::Act_OpenFile());
  // The task has its own path and is handed another; a 30×30 result would mean the handed file had
  // won.
  const QImage upright = PictureObject::FromVariant(own->Run(FolderItemObject::ToVariant(plain)));
  EXPECT_EQ(upright.size(), QSize(20, 40));
  EXPECT_EQ(own->ParamF(), turned);
  EXPECT_EQ(own->ErrorCode(), 0);

  auto handed = MakeTask<TOpenImage>();
  EXPECT_EQ(PictureObject::FromVariant(handed->Run(FolderItemObject::ToVariant(plain))).size(), QSize(30, 30));
  EXPECT_EQ(handed->ParamF(), plain);
}

TEST_F(OpenImageTest, ArchivesItsFileAndIsCopiedByName) {
  PicEditRegistration::Register();

  auto nil = MakeTask<TOpenImage>();
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(nil->Archive());
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->Value("Class:TOpenImage").ToBoolean());
  EXPECT_EQ(dict->Value("ParamF").ToText(), QByteArray());
  auto back = MakeTask<TOpenImage>(dir_.Path() / "before.jpg");
  // An empty ParamF counts as a value and replaces before.jpg; only a missing entry, tried further
  // down, throws.
  back->InitWithArchive(nil->Archive());
  EXPECT_TRUE(back->ParamF().empty());

  const fs::path file = Jpeg("photo.jpg");
  auto copy = std::dynamic_pointer_cast<TOpenImage>(MakeTask<TOpenImage>(file)->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamF(), file);

  // The archive is the class entry and the path's bytes as they are, also when they are not UTF-8.
  const fs::path odd = dir_.Path() / "b\xff.jpg";
  auto expected = Dictionary::Create();
  expected->SetValue("Class:TOpenImage", true);
  // The raw bytes are compared because 0xFF cannot occur in UTF-8, so a detour through QString
  // would not keep it.
  expected->SetValue("ParamF", QByteArray::fromStdString(odd.native()));
  auto named = MakeTask<TOpenImage>(odd);
  EXPECT_EQ(named->Archive(), DictionaryServices::Dictionary_Description(expected));
  auto oddCopy = std::dynamic_pointer_cast<TOpenImage>(named->Copy());
  ASSERT_TRUE(oddCopy);
  EXPECT_EQ(oddCopy->ParamF(), odd);

  auto classOnly = Dictionary::Create();
  classOnly->SetValue("Class:TOpenImage", true);
  EXPECT_THROW(back->InitWithArchive(DictionaryServices::Dictionary_Description(classOnly)), KeyNotFoundException);

  // Picture jobs open their files with it; the copy step is rebuilt by name too.
  auto opener = std::dynamic_pointer_cast<TOpenImage>(PictureEditService::Get()->MakeOpenImage(file));
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->ParamF(), file);
  EXPECT_TRUE(std::dynamic_pointer_cast<TCopyPicture>(MakeTask<TCopyPicture>()->Copy()));
}

}  // namespace
