#pragma once
// The hand-over of thumbnail requests to the thumbnail plug-in. The plug-in binds its fire
// function when it is loaded; with none bound, file items make thumbnails themselves. Any thread.
#include <QImage>

#include <filesystem>
#include <functional>

namespace OrvelGCDMng {
// Makes a thumbnail no larger than (width, height) for an existing file; blocks the calling
// worker until the plug-in answers. A null picture when the plug-in made none.
using FireFunction = std::function<QImage(const std::filesystem::path& item, int width, int height)>;

// Binds the plug-in's fire function; nullptr unbinds it.
void SetFire(FireFunction fire);
bool HasFire();
// The bound fire function's answer; a null picture when none is bound. Must be called on a
// worker thread. Exceptions of the plug-in pass to the caller.
QImage OrvelGCDFire(const std::filesystem::path& item, int width, int height);
}  // namespace OrvelGCDMng
