#pragma once
// The flag that ends a decode nobody needs any more: the program quits, the tab that waited for
// the picture closed, the window went to another folder. Work that may be cancelled (a task
// on a worker, a job of the thumbnail plug-in) raises a Scope over its own flag while it runs;
// the decoders (JpegDecoder, PngDecoder, TiffDecoder, and Qt's readers through the device
// PictureRead hands them) look at the flag of their thread between rows and give up once it is
// set: no picture, and no failure to record or tell, since nothing went wrong with the file.
//
// The flag of a thread is its own, so that the many decoders and the layers between them and
// the task need not pass it along. Set from any thread; a Scope belongs to the thread that
// made it. Header and source need nothing but the standard library (the thumbnail plug-in
// compiles them too).
#include <atomic>

namespace DecodeStop {

// While it lives, decodes on this thread stop once flag is set. Scopes nest: the inner one rules
// until it ends. The flag must outlive the scope.
class Scope {
 public:
  explicit Scope(const std::atomic<bool>& flag);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Whether a decode on this thread may be stopped at all: a Scope lives on it.
bool Armed();
// Whether the flag of this thread's innermost Scope is set; false outside any.
bool Requested();

}  // namespace DecodeStop
