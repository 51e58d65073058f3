#pragma once
// A balloon that shows the preview picture of one file or folder. ShowPreview shows it at once
// with a spinner and loads the picture on a background task manager that all balloon previews
// share (one worker); the picture then shows fitted into the body. A newer ShowPreview
// supersedes every older load: their pictures are dropped. The balloon's time to hide counts
// from when the load ends (the picture shown, or none found), however long it took.
//
// Main thread only (the loads run on the shared worker; see BallonPreviewLoad).
#include "widgets/BallonWindow.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>

class OrvelFile;
class ProgressWheel;
class TaskMng;

class BallonViewer : public BallonWindow {
 public:
  explicit BallonViewer(QWidget* parent = nullptr);

  // Shows the balloon with the spinner and starts loading the file's preview. Callers place the
  // balloon with SetPoint first.
  void ShowPreview(std::shared_ptr<OrvelFile> file);
  // The load's side in pixels: the smaller side of the body x 0.95 x the display's scale factor.
  int LoadSize() const;
  static int LoadSizeFor(Coordinates::sRect body, double scaleFactor);
  // Repaints the whole window.
  void Redraw();
  // The end of the load for the request of that generation: its picture, null when none was
  // found (the spinner stays); a stale one is dropped.
  void SetPreview(const QImage& picture, uint64_t generation);

  ProgressWheel* PWWait() const { return pwWait_; }
  const QImage& PreviewImg() const { return previewImg_; }
  const std::shared_ptr<OrvelFile>& PreviewTarget() const { return previewTarget_; }
  // The shared task manager; null before the first ShowPreview.
  static std::shared_ptr<TaskMng> Background();

 protected:
  void PaintContent(QPainter& g, const QRegion& areas) override;

 private:
  ProgressWheel* pwWait_;  // child of the window
  QImage previewImg_;
  std::shared_ptr<OrvelFile> previewTarget_;
  std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(0);
};
