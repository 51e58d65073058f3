/*
 * Checks how objects are matched to class identifiers or names, and how they travel through
 * archive records and back. The fixture registers the shared test classes, and the tests then ask
 * for identifiers, archive objects alone or inside dictionaries, and create objects again by
 * identifier or name. Failures fall into three kinds that the tests keep apart: a quiet null, a
 * null with a log entry, and an exception. The last test covers dictionaries signed with a tag or
 * with an object's class name.
 */
#include "core/ArchiveService.h"
#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"

#include "ArchiveTestClasses.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace DictionaryServices;

namespace {

// The registry outlives each test, so classes_ registers on construction and unregisters on
// destruction. A test that registers further classes has to remove them itself.
class ClassRegistryTest : public ::testing::Test {
 protected:
  RegisteredTestClasses classes_;
  TestSupport::SyslogCapture log_;
};

// Reads the two-byte class code at offset 4 of a record, low byte first, so 1002 is stored as EA
// 03. The payload starts at offset 6. The record must hold at least six bytes, as nothing is
// checked here.
uint16_t RecordCode(const QByteArray& record) { return qFromLittleEndian<uint16_t>(record.constData() + 4); }

TEST_F(ClassRegistryTest, IdentifiersFollowTheFixedTestOrder) {
  TestPickUpFolder pickUp;
  TestSubFolder sub;
  TestFolder folder;
  TestViewerTask task;
  // The derived class has to be tested before its base; the other way round this would give 1000.
  EXPECT_EQ(GetClassIDByObject(&pickUp), 1002);  // although it is also a TestFolder
  EXPECT_EQ(GetClassIDByObject(&folder), 1000);
  // Without an identifier of its own, the object gets that of its nearest registered ancestor.
  EXPECT_EQ(GetClassIDByObject(&sub), 1000);
  // Classes registered by name only share this code, and null gives 0.
  EXPECT_EQ(GetClassIDByObject(&task), 32767);
  EXPECT_EQ(GetClassIDByObject(nullptr), 0);
  EXPECT_THROW(ClassRegistry::RegisterIdentifiedClass<TestFolder>(1005, "X.Reserved"),
               UnsupportedOperationException);
}

TEST_F(ClassRegistryTest, AnIdentifierFollowsLaterRegistrations) {
  TestSubFolder sub;
  // This first call fills the remembered answer; each later change to the registry must make it
  // invalid, or the checks below would still see 1000.
  ASSERT_EQ(GetClassIDByObject(&sub), 1000);  // now remembered for its type
  ClassRegistry::RegisterIdentifiedClass<TestSubFolder>(1001, QStringLiteral("FileModel.TestSubFolder"));
  EXPECT_EQ(GetClassIDByObject(&sub), 1001);
  ClassRegistry::Unregister(QStringLiteral("FileModel.TestSubFolder"));
  ClassRegistry::Unregister(QStringLiteral("FileModel.TestFolder"));
  // With both the class and its base unregistered, no identified ancestor is left.
  EXPECT_EQ(GetClassIDByObject(&sub), 32767);
  ClassRegistry::RegisterIdentifiedClass<TestFolder>(1000, QStringLiteral("FileModel.TestFolder"));
  EXPECT_EQ(GetClassIDByObject(&sub), 1000);
}

TEST_F(ClassRegistryTest, IdentifiedObjectsRoundTrip) {
  auto pickUp = std::make_shared<TestPickUpFolder>();
  pickUp->payload = "pick";
  auto sub = std::make_shared<TestSubFolder>();
  // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9. Without it the array
  // would stop at "sub".
  sub->payload = QByteArray("sub\0bytes", 9);
  EXPECT_EQ(RecordCode(ArchiveAParm(pickUp)), 1002);
  EXPECT_EQ(ArchiveAParm(sub).mid(6), sub->payload);

  auto d = Dictionary::Create();
  d->SetValue("pickUp", pickUp);
  d->SetValue("sub", sub);
  auto back = Dictionary_InitDictWithArchive(Dictionary_Description(d));
  ASSERT_TRUE(back);
  auto readPickUp = back->Value("pickUp").ToObjectAs<TestPickUpFolder>();
  ASSERT_TRUE(readPickUp);
  EXPECT_EQ(readPickUp->payload, "pick");
  // The subclass without an identifier comes back as its identified ancestor.
  auto readSub = back->Value("sub").ToObject();
  ASSERT_TRUE(readSub);
  // Compares the exact type, since a cast to TestFolder would also accept a subclass.
  EXPECT_EQ(typeid(*readSub), typeid(TestFolder));
  EXPECT_EQ(std::static_pointer_cast<TestFolder>(readSub)->payload, sub->payload);
  EXPECT_TRUE(log_.Lines().isEmpty());
}

TEST_F(ClassRegistryTest, NamedObjectsRoundTrip) {
  auto task = std::make_shared<TestViewerTask>();
  // The payload holds a colon and a zero byte. The record is name, colon, payload, so reading must
  // split at the first colon only.
  task->payload = QByteArray("a:b\0c", 5);
  const QByteArray record = ArchiveAParm(task);
  EXPECT_EQ(RecordCode(record), 32767);
  EXPECT_EQ(record.mid(6), "PictureViewerMng.TOpenPictureInDefaultViewer:" + task->payload);

  auto d = Dictionary::Create();
  d->SetValue("task", task);
  auto back = Dictionary_InitDictWithArchive(Dictionary_Description(d));
  auto readTask = back->Value("task").ToObjectAs<TestViewerTask>();
  ASSERT_TRUE(readTask);
  EXPECT_NE(readTask, task);
  EXPECT_EQ(readTask->payload, task->payload);
}

TEST_F(ClassRegistryTest, GetObjectByClassID) {
  EXPECT_TRUE(std::dynamic_pointer_cast<TestFolder>(GetObjectByClassID(1000)));
  // Reserved identifiers give null without a log entry, unlike the two below, so the log is
  // checked in between.
  for (int reserved : {1005, 1100, 1110, 2001, 2007, 32767}) EXPECT_EQ(GetObjectByClassID(reserved), nullptr);
  EXPECT_TRUE(log_.Lines().isEmpty());
  EXPECT_EQ(GetObjectByClassID(1006), nullptr);  // listed, but nothing registered under it
  EXPECT_EQ(GetObjectByClassID(2004), nullptr);
  EXPECT_EQ(log_.Lines(),
            QStringList({"[err] sender=DictServices,msg=fail to create object: can't find Class for ID=1006",
                         "[err] sender=DictServices,msg=fail to create object: can't find Class for ID=2004"}));
}

TEST_F(ClassRegistryTest, NewObjectMatchesNames) {
  // Names match in any letter case. A qualified name must match in its module too, and a module
  // name alone matches nothing.
  const struct {
    const char* name;
    bool made;
  } cases[] = {
      {"PictureViewerMng.TOpenPictureInDefaultViewer", true},
      {"pictureviewermng.topenpictureindefaultviewer", true},
      {"TOpenPictureInDefaultViewer", true},  // a plain name matches in any module
      {"topenpictureindefaultviewer", true},
      {"OtherModule.TOpenPictureInDefaultViewer", false},
      {"PictureViewerMng", false},
      {"TestFolder", true},
      {"Misc.NotRegistered", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArchiveService::NewObject(QString::fromUtf8(c.name)) != nullptr, c.made) << c.name;
  // The class is known, but passing a constructor argument still gives null.
  EXPECT_EQ(ArchiveService::NewObject("TOpenPictureInDefaultViewer", {Variant(1)}), nullptr);
  EXPECT_TRUE(log_.Lines().isEmpty());
}

TEST_F(ClassRegistryTest, NewObjectFailures) {
  // A type mismatch thrown by the factory counts as a quiet null, while other exceptions, like the
  // one below, are logged with their type and message.
  ClassRegistry::RegisterNamedClass("Test.Mismatch", []() -> std::shared_ptr<Object> { throw TypeMismatchException(); });
  ClassRegistry::RegisterNamedClass("Test.Broken", []() -> std::shared_ptr<Object> { throw IOException("boom"); });
  ClassRegistry::RegisterNamedClass<NotArchivable>("Misc.NotArchivable");
  EXPECT_EQ(ArchiveService::NewObject("Test.Mismatch"), nullptr);
  EXPECT_TRUE(log_.Lines().isEmpty());
  EXPECT_EQ(ArchiveService::NewObject("Test.Broken"), nullptr);
  EXPECT_EQ(log_.Lines(), QStringList({"[err] sender=ArchiveService.NewObject,msg=Exception:IOException;boom"}));

  EXPECT_EQ(ArchiveService::ObjByArchive("no colon at all"), nullptr);
  EXPECT_EQ(ArchiveService::ObjByArchive("Misc.NotRegistered:payload"), nullptr);
  // The class is found here but cannot take an archive, so this is an exception and not a null.
  EXPECT_THROW(ArchiveService::ObjByArchive("Misc.NotArchivable:payload"), TypeMismatchException);
  NotArchivable plain;
  EXPECT_THROW(ArchiveService::ArchiveObj(plain), TypeMismatchException);
  // The fixture does not know these three names, so they would stay registered for later tests.
  for (const char* name : {"Test.Mismatch", "Test.Broken", "Misc.NotArchivable"}) ClassRegistry::Unregister(name);
  EXPECT_EQ(ArchiveService::NewObject("Misc.NotArchivable"), nullptr);
}

TEST_F(ClassRegistryTest, SignedDictionaries) {
  auto tagged = CreateSignedDict(QStringLiteral("ViewerStatus:Defaults"));
  ASSERT_EQ(tagged->Count(), 1);
  // The signature is an ordinary entry: "sig:" and the tag as key, true as value. An object's
  // signature uses "class:" and its full type name.
  EXPECT_EQ(tagged->Key(0), Variant("sig:ViewerStatus:Defaults"));
  EXPECT_EQ(tagged->ValueAt(0), Variant(true));
  EXPECT_TRUE(CheckSignedDict(tagged, QStringLiteral("ViewerStatus:Defaults")));
  EXPECT_FALSE(CheckSignedDict(tagged, QStringLiteral("ViewerWindowStatus:Defaults")));

  TestFolder folder;
  TestViewerTask task;
  auto owned = CreateSignedDict(folder);
  EXPECT_EQ(owned->Key(0), Variant("class:FileModel.TestFolder"));
  EXPECT_TRUE(CheckSignedDict(owned, folder));
  EXPECT_FALSE(CheckSignedDict(owned, task));

  owned->SetValue("field", 3);
  const QByteArray archive = Dictionary_Description(owned);
  auto read = InitSignedDictWithArchive(folder, archive);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Value("field").ToInt64(), 3);
  // Written out instead of using EXPECT_THROW because the message is checked as well.
  try {
    InitSignedDictWithArchive(task, archive);
    FAIL() << "no exception";
  } catch (const TypeMismatchException& e) {
    EXPECT_TRUE(e.Message().isEmpty());
  }
  // A readable archive that is not a dictionary gives null; only a wrong signature throws.
  EXPECT_EQ(InitSignedDictWithArchive(folder, ArchiveAParm("text")), nullptr);
  EXPECT_THROW(CheckSignedDict(nullptr, folder), NilObjectException);
  EXPECT_THROW(CheckSignedDict(nullptr, QStringLiteral("tag")), NilObjectException);
}

}  // namespace
