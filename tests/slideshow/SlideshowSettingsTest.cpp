// The settings of one slideshow: defaults, the archive and its reading, the clone, the
// registration of the classes archives make, and the marks of the pictures.
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/SlideshowRegistration.h"
#include "slideshow/SlideshowTransitions.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One archive record: its whole length and its type, little-endian, then the payload.
QByteArray Record(uint16_t type, const QByteArray& payload) {
  // The header takes six bytes: four for the length and two for the type. The length counts the
  // header too, so a boolean with its one byte of payload has length 7 and an empty text has
  // length 6.
  QByteArray out(6, '\0');
  qToLittleEndian<uint32_t>(uint32_t(6 + payload.size()), out.data());
  qToLittleEndian<uint16_t>(type, out.data() + 4);
  return out + payload;
}
// The characters are stored without a closing zero; the record's length says where they end.
QByteArray Text(const char* text) { return Record(8, QByteArray(text)); }
QByteArray Boolean(bool value) { return Record(11, QByteArray(1, value ? '\1' : '\0')); }
QByteArray Double(double value) {
  QByteArray payload(8, '\0');
  qToLittleEndian<double>(value, payload.data());
  return Record(5, payload);
}
// Entries are key and value records placed one after the other, with no count in front.
QByteArray Dict(const QByteArray& entries) { return Record(900, entries); }

// A settings archive with every field unlike the defaults, and the transition given.
QByteArray Changed(const char* transition = "CIBloom") {
  // Built through the real class, so it follows the current format. Tests that need a damaged or
  // partial archive put the records together by hand instead.
  MivoSlideshowSettings settings;
  settings.Interval = 7.5;
  settings.EffectLength = 0.5;
  settings.IsRepeat = true;
  settings.IsAutoPlay = false;
  settings.IsFullScreen = false;
  settings.BackgroundColor = QColor(10, 20, 30);
  // The archive keeps just the name of this transition, and reading it back makes a new object.
  settings.SetTransition(MivoSlideshowMng::TransitionForName(QLatin1String(transition)));
  return settings.Archive();
}

// Covers the plain archived fields. The transition, the files and the image index are left to the
// callers, since reading a transition can create one.
void ExpectDefaults(MivoSlideshowSettings& settings) {
  EXPECT_EQ(settings.Interval, 4.0);
  EXPECT_EQ(settings.EffectLength, 2.0);
  EXPECT_FALSE(settings.IsRepeat);
  EXPECT_TRUE(settings.IsAutoPlay);
  EXPECT_TRUE(settings.IsFullScreen);
  EXPECT_EQ(settings.BackgroundColor, QColor(0, 0, 0));
}

// No picture is written to disk; the tests need file objects with distinct paths and nothing more.
std::shared_ptr<OFList> Pictures(const TestSupport::ScopedTempDir& dir, int count) {
  auto list = std::make_shared<OFList>();
  for (int i = 0; i < count; ++i)
    list->AddFile(MakeFile<OrvelFile>(dir.Path() / ("picture" + std::to_string(i) + ".jpg")));
  return list;
}

}  // namespace

TEST(SlideshowSettingsTest, NewSettingsHoldTheDefaultsAndAFlash) {
  MivoSlideshowSettings settings;
  ExpectDefaults(settings);
  EXPECT_EQ(settings.ImageIndex, 0);
  ASSERT_TRUE(settings.Files());
  EXPECT_EQ(settings.Files()->Count(), 0);
  // Reading twice gives the same list and the same transition, so callers may keep what they got
  // and change it.
  EXPECT_EQ(settings.Files(), settings.Files());
  const auto transition = settings.Transition();
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIFlashTransition>(transition));
  EXPECT_EQ(settings.Transition(), transition);
  // Taken away, the next read makes another flash.
  settings.SetTransition(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIFlashTransition>(settings.Transition()));
  // The old flash is still held by the local variable, so the new one cannot have been given its
  // address and the comparison is sound.
  EXPECT_NE(settings.Transition(), transition);
}

TEST(SlideshowSettingsTest, TheArchiveIsASignedDictionaryOfTheArchivedFieldsOnly) {
  MivoSlideshowSettings settings;
  // The files and the image index belong to one show. They are set here to prove that they leave
  // no trace in the bytes.
  settings.SetFiles(std::make_shared<OFList>());
  settings.ImageIndex = 3;
  // The order of the entries is part of the expectation, as the bytes are compared as a whole.
  const QByteArray expected = Dict(Text("class:MivoSlideshowSettings") + Boolean(true) +  //
                                   Text("EffectLength") + Double(2.0) + Text("Interval") + Double(4.0) +
                                   Text("IsAutoPlay") + Boolean(true) + Text("IsRepeat") + Boolean(false) +
                                   Text("IsFullScreen") + Boolean(true) + Text("Transition") +
                                   Text("CIFlashTransition") + Text("BackgroundColor") +
                                   QByteArray::fromHex("0A000000100000000000"));
  // Compared as spaced hex so that a failure shows readable bytes.
  EXPECT_EQ(settings.Archive().toHex(' '), expected.toHex(' '));
}

TEST(SlideshowSettingsTest, AnArchiveRestoresTheArchivedFieldsOntoNewSettings) {
  TestSupport::ScopedTempDir dir;
  MivoSlideshowSettings settings;
  const auto files = Pictures(dir, 3);
  settings.SetFiles(files);
  settings.ImageIndex = 1;
  // Null stands for the file at ImageIndex, here the second picture.
  const auto marks = settings.ItemStatus(nullptr);
  marks->IsPickedup = true;

  // Read into settings already in use: the archived fields are replaced, and the list, the index
  // and the marks must survive.
  settings.InitWithArchive(Changed());
  EXPECT_EQ(settings.Interval, 7.5);
  EXPECT_EQ(settings.EffectLength, 0.5);
  EXPECT_TRUE(settings.IsRepeat);
  EXPECT_FALSE(settings.IsAutoPlay);
  EXPECT_FALSE(settings.IsFullScreen);
  EXPECT_EQ(settings.BackgroundColor, QColor(10, 20, 30));
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(settings.Transition()), QStringLiteral("CIBloom"));
  // What belongs to one show stays as it was.
  EXPECT_EQ(settings.Files(), files);
  EXPECT_EQ(settings.ImageIndex, 1);
  EXPECT_EQ(settings.ItemStatus(nullptr), marks);
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 1);
}

TEST(SlideshowSettingsTest, ArchivesThatAreNotThisClassesChangeNothing) {
  // The class name differs by one added letter, so comparing just the beginning of the signature
  // would wrongly accept it.
  const auto other = DictionaryServices::CreateSignedDict(QStringLiteral("MivoSlideshowSettingsX"));
  other->SetValue(QStringLiteral("Interval"), 9.0);
  // Carries valid entries but no signature, so its interval of 9 must not get through.
  const QByteArray unsigned_ = Dict(Text("Interval") + Double(9.0) + Text("Transition") + Text("CIBloom"));
  const QByteArray archives[] = {QByteArray(), unsigned_, DictionaryServices::Description(other)};
  for (const QByteArray& archive : archives) {
    SCOPED_TRACE(archive.toHex().toStdString());
    MivoSlideshowSettings settings;
    // Reading the transition first makes the flash exist, so that the check below can tell whether
    // the archive replaced it.
    const auto transition = settings.Transition();
    settings.InitWithArchive(archive);
    ExpectDefaults(settings);
    EXPECT_EQ(settings.Transition(), transition);
  }
  // A text where a dictionary should be is the signature test's fault, left to the caller.
  MivoSlideshowSettings settings;
  // The text is a valid record of the wrong kind. The exception comes before any field is set, and
  // whoever calls InitWithArchive has to catch it.
  EXPECT_THROW(settings.InitWithArchive(Text("CIFlashTransition")), NilObjectException);
  ExpectDefaults(settings);
}

TEST(SlideshowSettingsTest, TheStoredTransitionNameDecidesTheTransition) {
  const QByteArray signature = Text("class:MivoSlideshowSettings") + Boolean(true);
  MivoSlideshowSettings settings;
  // The name begins with a small "ci" and still finds the page curl, as case does not matter.
  settings.InitWithArchive(Dict(signature + Text("Transition") + Text("ciPageCurlTransition")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIPageCurlTransition>(settings.Transition()));

  const auto curl = settings.Transition();
  // With no entry for the transition the current one stays, the very same object, while the
  // interval next to it is still read.
  settings.InitWithArchive(Dict(signature + Text("Interval") + Double(6)));
  EXPECT_EQ(settings.Transition(), curl);
  EXPECT_EQ(settings.Interval, 6.0);
  // An empty name counts like a missing one and keeps the page curl.
  settings.InitWithArchive(Dict(signature + Text("Transition") + Text("")));
  EXPECT_EQ(settings.Transition(), curl);

  // A name that gives no transition does not keep the old one: the page curl is gone and the next
  // read makes a flash.
  settings.InitWithArchive(Dict(signature + Text("Transition") + Text("CISepiaTone")));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIFlashTransition>(settings.Transition()));
}

TEST(SlideshowSettingsTest, StoredValuesOfAnotherKindConvertOrLeaveTheirFieldAlone) {
  const QByteArray signature = Text("class:MivoSlideshowSettings") + Boolean(true);
  TestSupport::LoggedRows rows;
  MivoSlideshowSettings settings;
  // A colour that is no colour costs only the colour: the other entries still count.
  settings.InitWithArchive(Dict(signature + Text("EffectLength") + Text("1.25") + Text("IsRepeat") + Double(1) +
                                Text("IsAutoPlay") + Text("false") + Text("BackgroundColor") + Double(7)));
  EXPECT_EQ(settings.EffectLength, 1.25);
  EXPECT_TRUE(settings.IsRepeat);
  EXPECT_FALSE(settings.IsAutoPlay);
  EXPECT_EQ(settings.BackgroundColor, QColor(0, 0, 0));
  const QStringList logged = rows.Take();
  // One row in all, so the conversions that work log nothing and the failed colour is logged once.
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith(QStringLiteral("!MivoSlideshowSettings.InitWithArchive|"))) << logged[0].toStdString();
}

TEST(SlideshowSettingsTest, ACloneHasTheArchivedFieldsAndANewTransitionButNoPicturesOrMarks) {
  TestSupport::ScopedTempDir dir;
  MivoSlideshowSettings settings;
  settings.InitWithArchive(Changed("CIZoomBlur"));
  settings.SetFiles(Pictures(dir, 2));
  settings.ImageIndex = 1;
  settings.ItemStatus(nullptr)->IsDeleted = true;

  const auto clone = settings.Clone();
  // Equal archives mean equal stored fields, including the name of the transition.
  EXPECT_EQ(clone->Archive(), settings.Archive());
  // The transition and the filter inside it must be separate objects, or two shows would work on
  // the same one. The second check would also fail if neither had a filter.
  EXPECT_NE(clone->Transition(), settings.Transition());
  EXPECT_NE(clone->Transition()->SubFilter(), settings.Transition()->SubFilter());
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(clone->Transition()), QStringLiteral("CIZoomBlur"));
  EXPECT_EQ(clone->Files()->Count(), 0);
  EXPECT_EQ(clone->ImageIndex, 0);
  EXPECT_EQ(clone->FilesHasMark(QStringLiteral("MarkDelete"))->Count(), 0);
}

TEST(SlideshowSettingsTest, ArchivesMakeTheRegisteredClasses) {
  // Reading an archive makes objects from the registered classes, so this must come before
  // CreateWithDescription.
  SlideshowRegistration::Register();
  const auto settings = std::make_shared<MivoSlideshowSettings>();
  settings->InitWithArchive(Changed("CIModTransition"));
  const auto d = Dictionary::Create();
  d->SetValue(QStringLiteral("settings"), settings);
  d->SetValue(QStringLiteral("flash"), std::make_shared<RbCIFlashTransition>());
  // A full round trip: the objects are written inside a dictionary and then made anew from its
  // bytes.
  const auto read = DictionaryServices::CreateWithDescription(DictionaryServices::Description(d));
  ASSERT_TRUE(read);
  const auto made = read->Value(QStringLiteral("settings")).ToObjectAs<MivoSlideshowSettings>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Archive(), settings->Archive());
  EXPECT_TRUE(read->Value(QStringLiteral("flash")).ToObjectAs<RbCIFlashTransition>());
}

TEST(SlideshowSettingsTest, MarksBelongToTheFileObjectsOfTheCurrentList) {
  TestSupport::ScopedTempDir dir;
  MivoSlideshowSettings settings;
  const auto files = Pictures(dir, 3);
  settings.SetFiles(files);
  settings.ImageIndex = 2;
  // The first call makes the record and later calls return it, whether asked with null or with the
  // file on show. Making it here also puts the third picture ahead of the others in the lists
  // below.
  const auto third = settings.ItemStatus(nullptr);
  ASSERT_TRUE(third);
  EXPECT_EQ(settings.ItemStatus(nullptr), third);
  EXPECT_EQ(settings.ItemStatus(files->GetFileAtIndex(2)), third);
  EXPECT_NE(settings.ItemStatus(files->GetFileAtIndex(0)), third);

  settings.ItemStatus(files->GetFileAtIndex(2))->IsPickedup = true;
  settings.ItemStatus(files->GetFileAtIndex(1))->IsDeleted = true;
  settings.ItemStatus(files->GetFileAtIndex(0))->IsPickedup = true;
  // First marked first: the third picture got its record before the first.
  const auto pickup = settings.FilesHasMark(QStringLiteral("MarkPickup"));
  ASSERT_EQ(pickup->Count(), 2);
  EXPECT_EQ(pickup->GetFileAtIndex(0), files->GetFileAtIndex(2));
  EXPECT_EQ(pickup->GetFileAtIndex(1), files->GetFileAtIndex(0));
  // The name of the mark is matched without regard to case.
  const auto trash = settings.FilesHasMark(QStringLiteral("markdelete"));
  ASSERT_EQ(trash->Count(), 1);
  EXPECT_EQ(trash->GetFileAtIndex(0), files->GetFileAtIndex(1));
  // An empty or unknown mark gives an empty list, not null, so callers can count it straight away.
  EXPECT_EQ(settings.FilesHasMark(QString())->Count(), 0);
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("Other"))->Count(), 0);

  // Another object for the same file has no marks.
  const auto twin = MakeFile<OrvelFile>(files->GetFileAtIndex(0)->StoredTarget());
  EXPECT_FALSE(settings.ItemStatus(twin)->IsPickedup);
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 2);

  // The same list keeps the marks; another list drops them.
  settings.SetFiles(files);
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 2);
  // The copy holds the same file objects, yet the marks go: what counts is whether the list object
  // itself is the same.
  settings.SetFiles(std::make_shared<OFList>(*files));
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 0);
  // The old record is still held by the local variable, so a different pointer proves that a new
  // one was made.
  EXPECT_NE(settings.ItemStatus(nullptr), third);
}

TEST(SlideshowSettingsTest, WithoutAPictureOnShowThereIsNoRecordAndAnErrorIsLogged) {
  TestSupport::ScopedTempDir dir;
  TestSupport::LoggedRows rows;
  MivoSlideshowSettings settings;
  settings.SetFiles(Pictures(dir, 3));
  // With three files the valid indexes are 0 to 2, so 3 is the first one past the end and -1 lies
  // before the start.
  for (int64_t index : {int64_t(3), int64_t(-1)}) {
    settings.ImageIndex = index;
    EXPECT_FALSE(settings.ItemStatus(nullptr)) << index;
  }
  // One row for each of the two failed calls. The text is compared letter for letter, so it has to
  // match the logged spelling.
  EXPECT_EQ(rows.Take(), QStringList(2, QStringLiteral("!MivoSlideshowSettings.ItemStatus|Cant return ItemStatus. "
                                                       "current target file is unspecified.")));
  EXPECT_EQ(settings.FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 0);
}
