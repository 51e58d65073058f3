/*
 * Keeps shared file objects in order; the constructor and the bulk appends go through AddFile, so
 * no null gets into Arr.
 */
#include "files/OFList.h"

#include "files/OrvelFile.h"

OFList::OFList(const FilePtr& file) { AddFile(file); }

void OFList::AddFile(const FilePtr& file) {
  if (file) Arr.push_back(file);
}

OFList::FilePtr OFList::GetFileAtIndex(int64_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Arr[static_cast<size_t>(index)];
}

void OFList::AddList(const OFList* other) {
  if (!other) return;
  // The count is taken first, so adding the list to itself doubles each entry once.
  const int64_t count = other->Count();
  // GetFileAtIndex returns its own copy of the pointer, so Arr may grow during a self-add without
  // harm.
  for (int64_t i = 0; i < count; ++i) AddFile(other->GetFileAtIndex(i));
}

void OFList::AddFList(FList* list) {
  if (!list) return;
  list->Update();
  for (int64_t i = 0; i < list->Count(); ++i) AddFile(MakeFile(list->GetFileAtIndex(i)));
}

FList OFList::GetFileList() const {
  FList list;
  // Entries are dereferenced unchecked, relying on AddFile having refused nulls.
  for (const FilePtr& file : Arr)
    if (file->Exists()) list.AddFile(file->FolderItem());
  return list;
}

void OFList::AddFiles(const std::vector<FilePtr>& files) {
  for (const FilePtr& file : files) AddFile(file);
}
