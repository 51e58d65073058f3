#pragma once
// Settings of the folder model that the file items read. Any thread.
#include <cstdint>

namespace OrvelFolderMng {
// Whether thumbnails of large files asked for on worker threads go through the thumbnail
// plug-in (default true).
bool LoadPreviewWithGCD();
void SetLoadPreviewWithGCD(bool on);
// The least file length in bytes for the plug-in path (default 32768).
int64_t LoadPreviewWithGCDMinSize();
void SetLoadPreviewWithGCDMinSize(int64_t bytes);
}  // namespace OrvelFolderMng
