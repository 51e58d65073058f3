#pragma once
// The modal question for one collision of a copy or move: the item being copied or moved and the
// item already at the destination, one above the other with cell picture, path, size and dates,
// a choice of method, "apply to all", OK and Cancel. A folder's size row is filled in by a
// background FileCounter while the dialog is open.
//
// The caller makes the window, calls ShowWithCollision (which returns once the user answered),
// reads AnsIsOk, AnsMethod and AnsIsApplyAll, and deletes the window; every question gets a new
// one. The window owns its counters; a count still running when it goes finishes on the worker
// and its callback, holding the window weakly, then does nothing. Main thread.
#include "core/CallbackTarget.h"

#include <QDialog>
#include <filesystem>
#include <memory>

class FileCounter;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class WinCopyMoveActionCollisionResolver : public QDialog, public CallbackTarget {
  Q_OBJECT

 public:
  using Path = std::filesystem::path;

  explicit WinCopyMoveActionCollisionResolver(QWidget* parent = nullptr);
  ~WinCopyMoveActionCollisionResolver() override;

  // Fills the dialog for source meeting dest (both exist), starts the folder counts and runs
  // the modal loop until OK, Cancel or the close button.
  void ShowWithCollision(const Path& source, const Path& dest, bool isCopy);

  // True when the dialog was left with OK.
  bool AnsIsOk() const { return isSelectOk_; }
  // The method string of the selected row ("keepboth", "replace", "skip", "merge"); "" for none.
  QString AnsMethod() const;
  bool AnsIsApplyAll() const;

  // The counts' finish callback: fills the size row of each folder whose count has finished,
  // the destination first.
  void OnFinishCountFolder();

  const std::shared_ptr<FileCounter>& CounterS() const { return counterS_; }
  const std::shared_ptr<FileCounter>& CounterD() const { return counterD_; }

  const MethodTable& CallbackMethods() const override;

 public slots:
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ItemRows {
    QLabel* canvas;
    QLabel* path;
    QLabel* size;
    QLabel* creationDate;
    QLabel* modificationDate;
  };

  // Where one item's controls go: their names (captions, then values) and tops.
  struct ItemLayout {
    const char* names[9];  // canvas, path caption, path, size caption, size, two date captions, two dates
    int canvasTop, pathCaptionTop, pathTop, sizeTop, creationTop, modificationTop;
  };

  QLabel* AddLabel(const char* name, int x, int y, int w, int h, const QString& text = {}, bool bold = false);
  ItemRows AddItemRows(const ItemLayout& layout);
  // Fills one item's rows; a folder gets the "running" text and a counter.
  std::shared_ptr<FileCounter> ShowItem(const ItemRows& rows, const Path& item);
  void PlaceBottomControls();

  bool isSelectOk_ = false;
  std::shared_ptr<FileCounter> counterS_;
  std::shared_ptr<FileCounter> counterD_;

  QLabel* lbMsg_ = nullptr;
  QComboBox* pmMethod_ = nullptr;
  ItemRows source_{};
  ItemRows dest_{};
  QCheckBox* cbApplyAll_ = nullptr;
  QPushButton* pushButton2_ = nullptr;  // Cancel
  QPushButton* pushButton1_ = nullptr;  // OK
};
