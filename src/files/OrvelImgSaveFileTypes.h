#pragma once
// The four formats in which pictures are saved: JPEG, PNG, TIFF and BMP. _Initialize builds
// and registers them once, at start-up, before the default file types that reuse them; the
// accessors hand out the same shared objects every time (null before _Initialize).
#include "files/FileType.h"

#include <memory>
#include <vector>

namespace OrvelImgSaveFileTypes {

// Builds the four types in the order JPEG, PNG, TIFF, BMP. Later calls change nothing.
void _Initialize();

std::shared_ptr<FileType> Jpeg();
std::shared_ptr<FileType> Png();
std::shared_ptr<FileType> ImageTiff();
std::shared_ptr<FileType> ImageXBmp();
// The four in the order JPEG, PNG, TIFF, BMP; empty before _Initialize.
std::vector<std::shared_ptr<FileType>> AllFileTypes();

}  // namespace OrvelImgSaveFileTypes
