#pragma once
// WinMivoSlideshowController is the bar of buttons that goes with a running slideshow. So far
// it only keeps to its part of the show's life: the slideshow binds it (Init), tells it of
// every change of state (StatusChanged), brings it forward (Show) and closes it at the first
// request to end the show (Close). It is never shown yet: its buttons do not exist.
//
// Deletes itself once closed. Main thread only.
#include "core/FadingWindow.h"

#include <memory>

class MivoSlideshow;

class WinMivoSlideshowController : public FadingWindow {
 public:
  WinMivoSlideshowController();

  void Init(const std::shared_ptr<MivoSlideshow>& slideshow);
  void StatusChanged() {}
  // Stays hidden: there is nothing to show yet.
  void Show() override {}
  // Closes at once and lets go of the slideshow.
  void Close();

 protected:
  void OnClose() override { SlideshowController = nullptr; }

 private:
  std::shared_ptr<MivoSlideshow> SlideshowController;
};
