/*
 * Shows the current item in two stages: SetFile puts a placeholder into currentImg_ and starts a
 * delayed task, whose result comes back through the callback table to SetImg and overwrites it.
 * paintEvent only draws currentImg_, so a change to it needs an update() to become visible. The
 * waiter is the handle on work not yet posted, stopped by the next SetFile or by the destructor.
 */
#include "browser/SideFilePreview.h"

#include "osbridge/FileFacts.h"

#include "browser/TSideBarFolderPreview.h"
#include "browser/TSideBarPreview.h"
#include "core/Graphics.h"
#include "core/PictureObject.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/FileFacts.h"
#include "panels/PicEditServices.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleGraphics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <system_error>

SideFilePreview::SideFilePreview(QWidget* parent) : QWidget(parent) {}

SideFilePreview::~SideFilePreview() {
  // A task not yet posted has no view left to serve.
  if (waiter_) waiter_->Stop();
}

const CallbackTarget::MethodTable& SideFilePreview::CallbackMethods() const {
  // This name must stay equal to the one SideBarPreviewOutput gives its MivoCallback.
  static const MethodTable table = {{"SetImg", 1, [](CallbackTarget& target, const VariantArray& args) -> Variant {
                                       Self<SideFilePreview>(target).SetImg(PictureObject::FromVariant(args[0]));
                                       return {};
                                     }}};
  return table;
}

bool SideFilePreview::AcceptFile(const std::shared_ptr<OrvelFile>&) {
  SetFile(nullptr);
  return true;
}

QImage SideFilePreview::Placeholder(const std::shared_ptr<OrvelFile>& file, OrvelStyleGraphics& sg) const {
  const int w = width(), h = height();
  // A view without area gets a null picture, which paintEvent skips.
  if (w < 1 || h < 1) return QImage();
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter g(&picture);
  sg.FillRect(g, 0, 0, w, h);
  if (!file) return picture;
  if (file->IsPreviewLoaded()) {
    PicEditServices::PaintPicture(g, file->Preview(w, h, false), 1.0);
  } else {
    // The icon in steps of 16 points, from 16 up to 128.
    const int size = std::max(16, std::min(128, 16 * (std::min(w, h) / 16)));
    Graphics graphics(g);
    // In a 200 x 90 view the side is 80 and the icon goes to (60, 5). A view narrower than 16
    // gives a negative offset, so the icon is cut at its edges.
    file->PlotIcon(graphics, int(std::trunc((w - size) * 0.5)), int(std::trunc((h - size) * 0.5)), size, 0);
  }
  return picture;
}

void SideFilePreview::SetFile(const std::shared_ptr<OrvelFile>& file) {
  auto sg = std::make_shared<OrvelStyleGraphics>(QString::fromLatin1(kStylePackage));
  currentImg_ = Placeholder(file, *sg);
  // Shown at once: the box would keep the previous item's picture until some other repaint.
  update();
  // Stopped ahead of the early return below, so that clearing the view also ends the wait for the
  // previous item.
  if (waiter_) {
    waiter_->Stop();
    waiter_ = nullptr;
  }
  // Recorded before the existence test: GetTarget returns the file even when it is missing on
  // disk.
  targetOF_ = file;
  if (!file || !file->Exists()) return;

  const OrvelFile::Path item = file->FolderItem();
  std::shared_ptr<Task> task;
  if (FileFacts::IsDirectory(item))
    task = MakeTask<TSideBarFolderPreview>(OrvelFolderMng::NewOrvelFolder(item), this, sg);
  else
    task = MakeTask<TSideBarPreview>(item, this, sg);
  waiter_ = TaskWaitRun::Create(kWaitSeconds, task, TaskMng::BackGround());
}

void SideFilePreview::SetImg(const QImage& picture) {
  currentImg_ = picture;
  update();
}

void SideFilePreview::paintEvent(QPaintEvent*) {
  if (currentImg_.isNull()) return;
  QPainter g(this);
  PicEditServices::PaintPicture(g, currentImg_, 1.0);
}
