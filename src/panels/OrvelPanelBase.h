#pragma once
// The base of the thumbnail grid: a widget that implements the main panel contract with
// neutral answers, keeps the folder shown, the first item number and the owning viewer, turns
// the widget's key and close events into calls of the contract, and tells its subclass when
// the folder is given up, replaced and when the panel closes. Every folder it is given that
// exists goes to the head of the folder history.
//
// Main thread only. The viewer is held weakly (the viewer owns the window, which owns this).
#include "panels/OrvelPanelBaseIF.h"

#include <QWidget>

class OrvelPanelBase : public QWidget, public OrvelPanelBaseIF {
 public:
  explicit OrvelPanelBase(QWidget* parent = nullptr);

  void ChangeSize(int64_t size) override;
  void ClosePanel() override;
  int64_t Count() override;
  // Without a folder: logs an error row and answers a new empty folder, not stored.
  std::shared_ptr<OrvelFolder> CrFolder() override;
  int64_t GetImgSize() override;
  int64_t GetXCount() override;
  int64_t GetYCount() override;
  bool PostKeyEvent(const QString& key) override;
  // Invalidates the whole panel, background included.
  void Redraw() override;
  // Releases the old folder (FolderReleased), stores the new one (null stores none), raises
  // FolderChanged and records an existing folder in the history; also for the folder shown.
  void SetFolder(std::shared_ptr<OrvelFolder> folder) override;
  Coordinates::sRange ViewRange() override;
  std::shared_ptr<ViewerInterface> ViewerSelfInterface() override;
  void SetViewerSelfInterface(const std::shared_ptr<ViewerInterface>& viewer) override;
  // Plain reads and writes: the window keeps the number at the first item of a row.
  int64_t FirstNum() override { return firstNum_; }
  void SetFirstNum(int64_t n) override { firstNum_ = n; }
  QWidget* ViewObject() override { return this; }
  QImage GetPreview() override { return {}; }

  // The key-down handler of the widget: the same way as keys the window posts.
  bool Event_KeyDown(const QString& key);
  // The close steps, once: FolderReleased while the folder is still stored, drop it, Close.
  // The window calls it when it closes; a close event of the panel itself runs it too.
  void Event_Close();

 protected:
  // Hooks for the subclass. FolderReleased still sees the old folder.
  virtual void FolderReleased() {}
  virtual bool PostKey(const QString& /*key*/) { return false; }
  virtual void FolderChanged() {}
  virtual void Close() {}

  // The folder as stored, without the error row of CrFolder; null when none.
  const std::shared_ptr<OrvelFolder>& Folder() const { return folder_; }

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::weak_ptr<ViewerInterface> viewer_;
  std::shared_ptr<OrvelFolder> folder_;
  int64_t firstNum_ = 0;
  bool closed_ = false;
};
