/*
 * Compares the built-in set of file types with a table of expected values. Before initialization
 * the accessors give null and the list is empty; afterwards the accessor, the list entry at the
 * same index and the lookup by name must all lead to one and the same object. The set is shared by
 * the whole process, and the image saving types are set up beside it to check that the two sets do
 * not disturb each other.
 */
#include "files/DefaultFileTypes.h"

#include "files/OrvelImgSaveFileTypes.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
  // A function rather than a stored pointer, so the same row can be asked before initialization,
  // when it gives null, and again after it.
  std::shared_ptr<FileType> (*accessor)();
  const char* name;
  const char* extensions;
  const char* macType;
  const char* macCreator;
  // False in just the two rows that also name a type they conform to.
  bool imported;
  const char* conformsTo;
  const char* uti;
};

const std::vector<Expected>& Table() {
  // The order of the rows matters, because row i is compared with entry i of AllFileTypes. Strings
  // are compared exactly, including the spaces in ".jp2 ;.jp2" and "jp2 ".
  static const std::vector<Expected> kTable = {
      {&DefaultFileTypes::Folder, "Folder", "*", "fold", "MACS", true, "", "public.directory"},
      {&DefaultFileTypes::ImageJpeg, "image/jpeg", ".jpeg;.jpg;.jpe", "JPEG", "ogle", true, "", ""},
      {&DefaultFileTypes::Any, "Any", "*", "????", "????", true, "", ""},
      {&DefaultFileTypes::AliasFile, "AliasFile", "", "????", "adrp", true, "", ""},
      {&DefaultFileTypes::Volume, "Volume", "", "disk", "????", true, "", ""},
      {&DefaultFileTypes::Pickup, "orvelPickupFolder", ".pickup", "????", "????", false, "public.data",
       "com.vantelo.orvel-orvelPickupFolder"},
      {&DefaultFileTypes::Application, "Application", ".app", "????", "APPL", true, "", ""},
      {&DefaultFileTypes::PlanePref, "PlanePref", "ppref", "????", "????", false, "public.text",
       "com.vantelo.orvel-PlanePref"},
      {&DefaultFileTypes::ImageGif, "image/gif", ".gif", "GIFf", "prvw", true, "", ""},
      {&DefaultFileTypes::ImageJpeg2000, "image/jpeg2000", ".jp2 ;.jp2", "jp2 ", "????", true, "", ""},
      {&DefaultFileTypes::ImagePict, "image/pict", ".pict;.pic;.pct", "PICT", "ttxt", true, "", ""},
      {&DefaultFileTypes::ImagePng, "image/png", ".png", "PNGf", "ogle", true, "", ""},
      {&DefaultFileTypes::ImageXQuicktime, "image/x-quicktime", ".qtif;.qti", "qtif", "ogle", true, "", ""},
      {&DefaultFileTypes::ImageTiff, "image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", true, "", ""},
  };
  return kTable;
}

// One test: the set is built once per program, so "before" and "after" belong together.
TEST(DefaultFileTypes, TheFourteenTypesAfterInitialize) {
  for (const Expected& row : Table()) EXPECT_EQ(row.accessor(), nullptr) << row.name;
  EXPECT_TRUE(DefaultFileTypes::AllFileTypes().empty());

  // The saving set is built first, so this set meets names that are already in use. The end of the
  // test expects the lookup to give this set's types for them all the same.
  OrvelImgSaveFileTypes::_Initialize();
  DefaultFileTypes::_Initialize();
  DefaultFileTypes::_Initialize();  // changes nothing

  const auto all = DefaultFileTypes::AllFileTypes();
  // An ASSERT, because the loop uses the list's indexes on the table and must not run past its
  // end.
  ASSERT_EQ(all.size(), Table().size());
  for (size_t i = 0; i < all.size(); ++i) {
    const Expected& row = Table()[i];
    SCOPED_TRACE(row.name);
    const auto type = row.accessor();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, all[i]);
    EXPECT_EQ(type->Name, QString::fromLatin1(row.name));
    EXPECT_EQ(type->Extensions, QString::fromLatin1(row.extensions));
    EXPECT_EQ(type->MacType, QString::fromLatin1(row.macType));
    EXPECT_EQ(type->MacCreator, QString::fromLatin1(row.macCreator));
    // Stays empty even where the type's name itself looks like a MIME type, such as "image/png".
    EXPECT_TRUE(type->MimeType.isEmpty());
    EXPECT_EQ(type->Imported, row.imported);
    EXPECT_EQ(type->ConformsTo, QString::fromLatin1(row.conformsTo));
    EXPECT_EQ(type->UTI, QString::fromLatin1(row.uti));
    EXPECT_EQ(FileType::Find(type->Name), type);
  }
  EXPECT_EQ(all.front()->Name, QStringLiteral("Folder"));
  EXPECT_EQ(all.back()->Name, QStringLiteral("image/tiff"));

  // A name both sets use finds this set's type; the saving set keeps its own objects.
  ASSERT_NE(OrvelImgSaveFileTypes::Jpeg(), nullptr);
  EXPECT_NE(OrvelImgSaveFileTypes::Jpeg(), DefaultFileTypes::ImageJpeg());
  // This set lists ".jpeg;.jpg;.jpe" for the same format, so the different text shows that the
  // saving type was not overwritten.
  EXPECT_EQ(OrvelImgSaveFileTypes::Jpeg()->Extensions, QStringLiteral(".jpg;.jpeg"));
  EXPECT_EQ(FileType::Find(QStringLiteral("image/png")), DefaultFileTypes::ImagePng());
}

}  // namespace
