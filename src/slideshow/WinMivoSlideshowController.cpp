#include "slideshow/WinMivoSlideshowController.h"

#include "slideshow/MivoSlideshow.h"

WinMivoSlideshowController::WinMivoSlideshowController() : FadingWindow(nullptr, Qt::Tool) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void WinMivoSlideshowController::Init(const std::shared_ptr<MivoSlideshow>& slideshow) {
  SlideshowController = slideshow;
}

void WinMivoSlideshowController::Close() {
  SlideshowController = nullptr;
  close();
}
