#pragma once
// The register of the picture viewers and their shared services. Here: reading a picture file
// for a viewer tab with the reader that the settings choose.
#include <QImage>

#include <filesystem>

namespace PictureViewerMng {

// The upright picture of a file. With ShouldUseDefaultOpenAsPicture the framework's reader
// (transparency kept), otherwise the reader that draws the picture onto opaque white. Null for
// a missing, refused (beyond the 1 GiB decoding cap) or unreadable file, and for a file type
// that no installed reader knows; never throws (a failure is logged under "PictureViewerMng").
// Any thread.
QImage OpenPicture(const std::filesystem::path& item);

}  // namespace PictureViewerMng
