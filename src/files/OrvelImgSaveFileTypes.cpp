/*
 * Keeps one shared FileType per save format behind a mutex: _Initialize fills the named slots and
 * the list in one locked pass, and the accessors copy pointers out under the same lock.
 */
#include "files/OrvelImgSaveFileTypes.h"

#include <mutex>

namespace OrvelImgSaveFileTypes {
namespace {

struct Types {
  std::shared_ptr<FileType> jpeg;
  std::shared_ptr<FileType> png;
  std::shared_ptr<FileType> tiff;
  std::shared_ptr<FileType> bmp;
  std::vector<std::shared_ptr<FileType>> all;
};

// Guards gTypes and gInitialized, so a reader on another thread never sees a half-filled set.
std::mutex gMutex;
Types gTypes;
bool gInitialized = false;

// Extensions come as one string, dots included, parted by semicolons, as in ".tif;.tiff".
std::shared_ptr<FileType> Make(const char* name, const char* extensions, const char* macType, const char* macCreator,
                               const char* uti) {
  auto type = std::make_shared<FileType>();
  type->Name = QString::fromLatin1(name);
  type->Extensions = QString::fromLatin1(extensions);
  type->MacType = QString::fromLatin1(macType);
  type->MacCreator = QString::fromLatin1(macCreator);
  type->MimeType = QString();
  type->Imported = true;
  type->ConformsTo = QString();
  type->UTI = QString::fromLatin1(uti);
  return type;
}

// The member pointer picks the slot, so one locked read serves the four accessors.
std::shared_ptr<FileType> Get(std::shared_ptr<FileType> Types::*member) {
  const std::lock_guard lock(gMutex);
  return gTypes.*member;
}

}  // namespace

void _Initialize() {
  const std::lock_guard lock(gMutex);
  if (gInitialized) return;
  gInitialized = true;
  // Slot, list and registry share one object, so a change made through one shows in the others.
  // Register runs with gMutex held and must not call this namespace's accessors, since the mutex
  // is not recursive.
  const auto add = [](std::shared_ptr<FileType> Types::*member, std::shared_ptr<FileType> type) {
    gTypes.*member = type;
    gTypes.all.push_back(type);
    FileType::Register(type);
  };
  add(&Types::jpeg, Make("image/jpeg", ".jpg;.jpeg", "JPEG", "prvw", "public.jpeg"));
  add(&Types::png, Make("image/png", ".png", "PNGf", "ogle", "public.png"));
  add(&Types::tiff, Make("image/tiff", ".tif;.tiff", "TIFF", "????", "public.tiff"));
  add(&Types::bmp, Make("image/x-bmp", ".bmp", "BMPf", "ogle", "com.microsoft.bmp"));
}

std::shared_ptr<FileType> Jpeg() { return Get(&Types::jpeg); }
std::shared_ptr<FileType> Png() { return Get(&Types::png); }
std::shared_ptr<FileType> ImageTiff() { return Get(&Types::tiff); }
std::shared_ptr<FileType> ImageXBmp() { return Get(&Types::bmp); }

std::vector<std::shared_ptr<FileType>> AllFileTypes() {
  const std::lock_guard lock(gMutex);
  // A copy of the list: callers may reorder theirs, but the elements stay shared.
  return gTypes.all;
}

}  // namespace OrvelImgSaveFileTypes
