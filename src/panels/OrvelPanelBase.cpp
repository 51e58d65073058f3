/*
 * Supplies the neutral half of a main panel: geometry answers of 0, a stored folder and a weakly
 * held viewer. Keys from the widget and from the window meet in PostKeyEvent, while folder changes
 * and closing reach the subclass through hooks called in a fixed order.
 */
#include "panels/OrvelPanelBase.h"

#include "core/ErrMng.h"
#include "files/OrvelFolder.h"
#include "panels/PanelKeys.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"

#include <QCloseEvent>
#include <QKeyEvent>

OrvelPanelBase::OrvelPanelBase(QWidget* parent) : QWidget(parent) {}

void OrvelPanelBase::ChangeSize(int64_t /*size*/) {}

void OrvelPanelBase::ClosePanel() {}

int64_t OrvelPanelBase::Count() { return folder_ ? folder_->Count() : 0; }

std::shared_ptr<OrvelFolder> OrvelPanelBase::CrFolder() {
  if (folder_) return folder_;
  ErrMng::LogError(QStringLiteral("OFVP"), QStringLiteral("無効なフォルダ要求です（エラーは回避されます）"));
  return MakeFile<OrvelFolder>();
}

int64_t OrvelPanelBase::GetImgSize() { return 0; }

int64_t OrvelPanelBase::GetXCount() { return 0; }

int64_t OrvelPanelBase::GetYCount() { return 0; }

bool OrvelPanelBase::PostKeyEvent(const QString& key) { return PostKey(key); }

void OrvelPanelBase::Redraw() { update(); }

void OrvelPanelBase::SetFolder(std::shared_ptr<OrvelFolder> folder) {
  FolderReleased();
  // Replaced only after FolderReleased has run, so the subclass can still reach the old folder
  // through Folder() there.
  folder_ = std::move(folder);
  FolderChanged();
  if (folder_ && folder_->Exists()) SearchService::Get()->HistorySearchAdd(folder_->FolderItem());
}

Coordinates::sRange OrvelPanelBase::ViewRange() { return {0, 0}; }

std::shared_ptr<ViewerInterface> OrvelPanelBase::ViewerSelfInterface() { return viewer_.lock(); }

void OrvelPanelBase::SetViewerSelfInterface(const std::shared_ptr<ViewerInterface>& viewer) { viewer_ = viewer; }

bool OrvelPanelBase::Event_KeyDown(const QString& key) { return PostKeyEvent(key); }

void OrvelPanelBase::Event_Close() {
  if (closed_) return;
  // Set before the hooks run, so a Close that ends up here again returns at once.
  closed_ = true;
  FolderReleased();
  folder_.reset();
  Close();
}

void OrvelPanelBase::keyPressEvent(QKeyEvent* event) {
  // A key the panel does not take goes on to the window.
  const QString key = PanelKeys::KeyString(*event);
  // Qt delivers key events already accepted, so only an untaken key needs a call.
  if (key.isEmpty() || !Event_KeyDown(key)) event->ignore();
}

void OrvelPanelBase::closeEvent(QCloseEvent* event) {
  Event_Close();
  QWidget::closeEvent(event);
}
