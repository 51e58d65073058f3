/*
 * Turns a constant table into shared FileType objects, once. _Initialize walks kRows, appends each
 * object to gAll and enters the same object in FileType's registry, so a change made through an
 * accessor's pointer also shows through the registry. The accessors go through Get, which uses the
 * Entry value as an index into gAll under gMutex.
 */
#include "files/DefaultFileTypes.h"

#include <array>
#include <mutex>

namespace DefaultFileTypes {
namespace {

// Each value is the index of its row in kRows, so a new type goes at the same place in both,
// before kEntryCount. An entry without a row still compiles and leaves a zeroed row at the end of
// the table.
enum Entry { kFolder, kImageJpeg, kAny, kAliasFile, kVolume, kPickup, kApplication, kPlanePref, kImageGif,
             kImageJpeg2000, kImagePict, kImagePng, kImageXQuicktime, kImageTiff, kEntryCount };

// kRows fills these fields by position; swapping two of the same type would compile and silently
// exchange their values.
struct Row {
  const char* name;
  const char* extensions;
  const char* macType;
  const char* macCreator;
  bool imported;
  const char* conformsTo;
  const char* uti;
};

// Values exactly as declared: "jp2 " is four characters, and "ppref" has no dot.
constexpr std::array<Row, kEntryCount> kRows = {{
    {"Folder", "*", "fold", "MACS", true, "", "public.directory"},
    {"image/jpeg", ".jpeg;.jpg;.jpe", "JPEG", "ogle", true, "", ""},
    {"Any", "*", "????", "????", true, "", ""},
    {"AliasFile", "", "????", "adrp", true, "", ""},
    {"Volume", "", "disk", "????", true, "", ""},
    {"orvelPickupFolder", ".pickup", "????", "????", false, "public.data", "com.vantelo.orvel-orvelPickupFolder"},
    {"Application", ".app", "????", "APPL", true, "", ""},
    {"PlanePref", "ppref", "????", "????", false, "public.text", "com.vantelo.orvel-PlanePref"},
    {"image/gif", ".gif", "GIFf", "prvw", true, "", ""},
    {"image/jpeg2000", ".jp2 ;.jp2", "jp2 ", "????", true, "", ""},
    {"image/pict", ".pict;.pic;.pct", "PICT", "ttxt", true, "", ""},
    {"image/png", ".png", "PNGf", "ogle", true, "", ""},
    {"image/x-quicktime", ".qtif;.qti", "qtif", "ogle", true, "", ""},
    {"image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", true, "", ""},
}};

std::mutex gMutex;
std::vector<std::shared_ptr<FileType>> gAll;  // pAllFileTypes; index = Entry once built

// The bounds test gives null while gAll is empty; a call made during the build waits for the lock
// and then sees the full list.
std::shared_ptr<FileType> Get(Entry entry) {
  const std::lock_guard lock(gMutex);
  return static_cast<size_t>(entry) < gAll.size() ? gAll[entry] : nullptr;
}

}  // namespace

void _Initialize() {
  const std::lock_guard lock(gMutex);
  // A filled gAll marks the work as done. Building again would append duplicates and register new
  // objects in place of those already handed out.
  if (!gAll.empty()) return;
  for (const Row& row : kRows) {
    auto type = std::make_shared<FileType>();
    type->Name = QString::fromLatin1(row.name);
    type->Extensions = QString::fromLatin1(row.extensions);
    type->MacType = QString::fromLatin1(row.macType);
    type->MacCreator = QString::fromLatin1(row.macCreator);
    type->MimeType = QString();
    type->Imported = row.imported;
    type->ConformsTo = QString::fromLatin1(row.conformsTo);
    type->UTI = QString::fromLatin1(row.uti);
    gAll.push_back(type);
    // Takes the registry's mutex while gMutex is held, so code holding the registry's mutex must
    // not call into this namespace.
    FileType::Register(type);
  }
}

std::shared_ptr<FileType> Folder() { return Get(kFolder); }
std::shared_ptr<FileType> ImageJpeg() { return Get(kImageJpeg); }
std::shared_ptr<FileType> Any() { return Get(kAny); }
std::shared_ptr<FileType> AliasFile() { return Get(kAliasFile); }
std::shared_ptr<FileType> Volume() { return Get(kVolume); }
std::shared_ptr<FileType> Pickup() { return Get(kPickup); }
std::shared_ptr<FileType> Application() { return Get(kApplication); }
std::shared_ptr<FileType> PlanePref() { return Get(kPlanePref); }
std::shared_ptr<FileType> ImageGif() { return Get(kImageGif); }
std::shared_ptr<FileType> ImageJpeg2000() { return Get(kImageJpeg2000); }
std::shared_ptr<FileType> ImagePict() { return Get(kImagePict); }
std::shared_ptr<FileType> ImagePng() { return Get(kImagePng); }
std::shared_ptr<FileType> ImageXQuicktime() { return Get(kImageXQuicktime); }
std::shared_ptr<FileType> ImageTiff() { return Get(kImageTiff); }

std::vector<std::shared_ptr<FileType>> AllFileTypes() {
  const std::lock_guard lock(gMutex);
  // The caller gets its own vector, but the pointers in it lead to the shared types.
  return gAll;
}

}  // namespace DefaultFileTypes
