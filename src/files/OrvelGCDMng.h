#pragma once
// The hand-over of thumbnail requests to the thumbnail plug-in. A worker asks through
// OrvelGCDFire and waits, as if the call were synchronous, until the plug-in's callback (on the
// plug-in's own thread) delivers the picture, a bounded wait ends or the worker's decode is
// stopped. With no plug-in bound, file items make thumbnails themselves. Any thread.
#include "files/OrvelPluginInterface.h"

#include <QImage>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>

namespace OrvelGCDMng {
// Makes a thumbnail no larger than (width, height) for an existing file; blocks the calling
// worker until the plug-in answers. A null picture when the plug-in made none.
using FireFunction = std::function<QImage(const std::filesystem::path& item, int width, int height)>;

// Binds the fire function; nullptr unbinds it.
void SetFire(FireFunction fire);
bool HasFire();
// The bound fire function's answer; a null picture when none is bound. Exceptions of the
// plug-in pass to the caller.
QImage OrvelGCDFire(const std::filesystem::path& item, int width, int height);

// Empties the request tables; once at start-up (and between tests).
void InitOrvelGCDMng();

// Binds the plug-in's asynchronous method as the fire function, with the library's shutdown
// (may be null) for TerminateOrvelGCDMng and its cancel (may be null) for requests abandoned.
void BindPlugin(OrvelThumbnailCreateWithCbFn method, OrvelPluginShutdownFn shutdown,
                OrvelThumbnailCancelFn cancel = nullptr);

// One request through the plug-in: takes the next id, calls the method and waits for the
// callback, at most the wait limit. No path gives nothing without calling the plug-in. A
// requester whose decode is stopped (DecodeStop on its thread: its task was cancelled, the
// cell it was for scrolled away) stops waiting within kStopLook and gives nothing; the plug-in
// is told through cancel (when given) to drop the job or stop its decode, so that no thread
// and no decoder's memory go on serving a picture nobody will show.
QImage RequestThroughPlugin(OrvelThumbnailCreateWithCbFn method, const std::filesystem::path& item, int64_t width,
                            int64_t height, OrvelThumbnailCancelFn cancel = nullptr);
constexpr std::chrono::milliseconds kStopLook{20};

// The callback handed to the plug-in: stores the image for its request and wakes the requester.
// An image nobody waits for any more is deleted.
void OrvelGCPGlobalCallback(int32_t id, void* image);

// How long a requester waits for its callback (20 s; tests shorten it).
void SetWaitLimit(std::chrono::milliseconds limit);

// For quitting: new requests get nothing, waiting ones wake with nothing, then the plug-in
// drops its queue, stops and makes no further callback. The plug-in's stop is waited for within
// a bound (3 s): a thread of it that has not ended then (stuck on a volume that does not answer)
// is left to the process's end, told on standard error, and ThreadsLeft says so from then on:
// the process must then end without its static objects' end.
void TerminateOrvelGCDMng();
bool ThreadsLeft();

// The next request id and the sizes of the two request tables (for checks and tests).
int64_t ReqCount();
std::size_t ReqThreadCount();
std::size_t ReqResultCount();
}  // namespace OrvelGCDMng
