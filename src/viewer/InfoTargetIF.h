#pragma once
// A window whose current file the file information window describes while the window is in
// front: a folder window's focused item (else its folder), a picture viewer's current file.
//
// The information window follows the front window. A window coming to the front (shown or
// activated) hands in its file; a window whose current file changes hands it in through Offer,
// which takes it only while no other such window is in front of it, so that a window working
// behind another (a folder reloading, a viewer loading) never turns the information window
// away from the one the user looks at. The file is stored with FileInfoService, which tells an
// open information window.
//
// Making the first such window installs the application-wide watcher of windows coming to the
// front (a QApplication must exist). Main thread only.
#include <memory>

class OrvelFile;
class QWidget;

class InfoTargetIF {
 public:
  InfoTargetIF();
  virtual ~InfoTargetIF() = default;

  // The file the information window describes for this window; null for none.
  virtual std::shared_ptr<OrvelFile> FileForInfo() = 0;

  // The frontmost shown window of this kind in the program's window order; null for none.
  static InfoTargetIF* Front();
  // window's current file is now file: it becomes the information window's target unless
  // another window of this kind is in front of window.
  static void Offer(const QWidget* window, const std::shared_ptr<OrvelFile>& file);
};
