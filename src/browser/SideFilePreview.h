#pragma once
// The side bar's preview of the folder window's current item in grid mode: a file's
// thumbnail, or for a folder a small contact sheet (its icon, its item count, the cells of its
// first items); the style's background alone for no item or a missing one.
//
// SetFile shows a placeholder at once (made on the main thread at the view's size in points:
// a thumbnail made on the spot when the item already caches a preview, else its icon) and
// arms a 0.2 s wait; when no other SetFile came meanwhile, the waiter posts a task to the
// application's background manager that makes the final picture at the display's pixel
// size and hands it back through SetImg. Quick changes of the item thus cost one task. A task
// already posted is not withdrawn: its picture still arrives, and a later one replaces it.
//
// Main thread only; the tasks never touch the view (see TSideBarPreview).
#include "core/CallbackTarget.h"
#include "panels/SidePreviewIF.h"

#include <QImage>
#include <QWidget>

#include <memory>

class OrvelStyleGraphics;
class TaskWaitRun;

class SideFilePreview : public QWidget, public SidePreviewIF, public CallbackTarget {
 public:
  explicit SideFilePreview(QWidget* parent = nullptr);
  ~SideFilePreview() override;

  // "SetImg" with one picture, which the tasks call.
  const MethodTable& CallbackMethods() const override;

  // Empties the view as SetFile with no item does; always true.
  bool AcceptFile(const std::shared_ptr<OrvelFile>& file) override;
  std::shared_ptr<OrvelFile> GetTarget() override { return targetOF_; }
  // Shows the placeholder (asking for a repaint) and arms the waiter.
  void SetFile(const std::shared_ptr<OrvelFile>& file) override;
  // Only records the folder.
  void SetFolder(const std::shared_ptr<OrvelFolder>& folder) override { targetFolder_ = folder; }
  QWidget* ViewObject() override { return this; }
  std::shared_ptr<OrvelFolder> GetFolder() override { return targetFolder_; }
  // Nothing to bring up to date in this view.
  void UpdateFolder() override {}

  // Shows picture, drawn in pixels, and repaints.
  void SetImg(const QImage& picture);
  const QImage& CurrentImg() const { return currentImg_; }
  // The delayed posting of the last task started; null when the last SetFile started none.
  const std::shared_ptr<TaskWaitRun>& Waiter() const { return waiter_; }

  // The style of the preview's background and of the folder's item count.
  static constexpr const char* kStylePackage = "app.folderView.preview";
  static constexpr double kWaitSeconds = 0.2;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The placeholder for file (none: the background alone) at the view's size in points.
  QImage Placeholder(const std::shared_ptr<OrvelFile>& file, OrvelStyleGraphics& sg) const;

  std::shared_ptr<TaskWaitRun> waiter_;
  std::shared_ptr<OrvelFile> targetOF_;
  std::shared_ptr<OrvelFolder> targetFolder_;
  QImage currentImg_;
};
