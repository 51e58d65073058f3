/*
 * Checks the four image types offered for saving, through the list and through their accessors,
 * and the lookup by name they are entered in. Each case calls _Initialize itself, so the cases
 * hold in any order, alone or in one process.
 */
#include "files/OrvelImgSaveFileTypes.h"

#include <gtest/gtest.h>

namespace {

struct ExpectedSaveType {
  const char* name;
  const char* extensions;
  const char* macType;
  const char* macCreator;
  const char* uti;
};

TEST(OrvelImgSaveFileTypesTest, FourTypesInOrderWithTheirCodes) {
  OrvelImgSaveFileTypes::_Initialize();
  // The order counts: the accessors are compared with positions 0 to 3 below.
  const ExpectedSaveType expected[] = {
      {"image/jpeg", ".jpg;.jpeg", "JPEG", "prvw", "public.jpeg"},
      {"image/png", ".png", "PNGf", "ogle", "public.png"},
      {"image/tiff", ".tif;.tiff", "TIFF", "????", "public.tiff"},
      {"image/x-bmp", ".bmp", "BMPf", "ogle", "com.microsoft.bmp"},
  };
  const auto all = OrvelImgSaveFileTypes::AllFileTypes();
  // The loop indexes expected by the size of the list, so a longer list has to stop the test here.
  ASSERT_EQ(all.size(), 4u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(all[i]->Name, expected[i].name);
    EXPECT_EQ(all[i]->Extensions, expected[i].extensions);
    EXPECT_EQ(all[i]->MacType, expected[i].macType);
    EXPECT_EQ(all[i]->MacCreator, expected[i].macCreator);
    EXPECT_EQ(all[i]->UTI, expected[i].uti);
    EXPECT_TRUE(all[i]->MimeType.isEmpty());
    EXPECT_TRUE(all[i]->ConformsTo.isEmpty());
    EXPECT_TRUE(all[i]->Imported);
  }
  EXPECT_EQ(OrvelImgSaveFileTypes::Jpeg(), all[0]);
  EXPECT_EQ(OrvelImgSaveFileTypes::Png(), all[1]);
  EXPECT_EQ(OrvelImgSaveFileTypes::ImageTiff(), all[2]);
  EXPECT_EQ(OrvelImgSaveFileTypes::ImageXBmp(), all[3]);
}

TEST(OrvelImgSaveFileTypesTest, AccessorsHandOutOneObjectAndSecondInitializeChangesNothing) {
  OrvelImgSaveFileTypes::_Initialize();
  const auto first = OrvelImgSaveFileTypes::Jpeg();
  OrvelImgSaveFileTypes::_Initialize();
  EXPECT_EQ(OrvelImgSaveFileTypes::Jpeg(), first);
  // Compares the raw pointers as well, so an equal copy would not do.
  EXPECT_EQ(OrvelImgSaveFileTypes::Jpeg().get(), first.get());
  EXPECT_EQ(OrvelImgSaveFileTypes::AllFileTypes().size(), 4u);
}

TEST(OrvelImgSaveFileTypesTest, TypesAreRegisteredByNameAndALaterRegistrationWins) {
  OrvelImgSaveFileTypes::_Initialize();
  // "image/x-bmp" is this set's alone: the default file types registered later take the other names.
  EXPECT_EQ(FileType::Find("image/x-bmp"), OrvelImgSaveFileTypes::ImageXBmp());
  EXPECT_EQ(FileType::Find("image/nope"), nullptr);

  auto replacement = std::make_shared<FileType>();
  // A name of its own, because registrations outlive the test case.
  replacement->Name = "application/x-orvel-test";
  FileType::Register(replacement);
  // A copy with the same Name but another address, so comparing pointers tells which registration
  // Find returns.
  auto later = std::make_shared<FileType>(*replacement);
  FileType::Register(later);
  EXPECT_EQ(FileType::Find("application/x-orvel-test"), later);
}

}  // namespace
