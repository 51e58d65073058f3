/*
 * Keeps paths in the order added, asking FileFacts::IsMissing on adding and again in Update.
 */
#include "files/FList.h"

#include "osbridge/FileFacts.h"

FList::FList(const Path& item) { AddFile(item); }

void FList::AddFile(const Path& item) {
  if (!FileFacts::IsMissing(item)) FArr.push_back(item);
}

void FList::Update() {
  // Runs from the end, so an erase shifts just the items already checked and skips none.
  for (int64_t i = Count() - 1; i >= 0; --i)
    if (FileFacts::IsMissing(FArr[static_cast<size_t>(i)])) FArr.erase(FArr.begin() + i);
}

FList::Path FList::GetFileAtIndex(int64_t index) const {
  if (index < 0 || index >= Count()) return {};
  return FArr[static_cast<size_t>(index)];
}

void FList::RemoveFileAtIndex(int64_t index) {
  if (index < 0 || index >= Count()) return;
  FArr.erase(FArr.begin() + index);
}
