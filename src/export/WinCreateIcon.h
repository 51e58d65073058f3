#pragma once
// The icon maker's dialog: the drawing method, shadow size, frame border and corner rounding of
// an IconMaker, each change written into the maker at once and shown in a live 256 x 256
// preview of the icon of one chosen file, with buttons that step through the files.
// ShowWithParentAndFiles answers the maker on OK and null on Cancel or the close button; the
// maker keeps the values moved either way (the shared default maker carries them into the next
// request). OK and Cancel hide the window, ending its modal run; the caller deletes it.
// Main thread only; the preview draws with the maker on the main thread.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class IconMaker;
class OrvelFile;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

class WinCreateIcon : public QDialog {
  Q_OBJECT

 public:
  using Files = std::vector<std::shared_ptr<OrvelFile>>;

  // Hidden when made.
  explicit WinCreateIcon(QWidget* parent = nullptr);
  ~WinCreateIcon() override;

  // The one shared window (made hidden when there is none), for the developer sandbox; it is
  // deleted when closed.
  static WinCreateIcon* Instance();

  // Null at once for no files. No maker: the shared default maker. Sets the controls from the
  // maker, then runs the dialog application-modal.
  virtual std::shared_ptr<IconMaker> ShowWithParentAndFiles(QWidget* parent, const Files& files,
                                                            std::shared_ptr<IconMaker> maker);
  // The file at PreviewIndex (clamped into the list); null for none.
  std::shared_ptr<OrvelFile> GetPreviewOF() const;

  Files TargetFiles;
  std::shared_ptr<IconMaker> Maker;
  int64_t PreviewIndex = 0;
  bool IsAnsOk = false;

  QWidget* CaPreview() const { return preview_; }
  QComboBox* PMImgDrawMethod() const { return drawMethod_; }
  QSlider* SlShadow() const { return shadow_; }
  QSlider* SlFrameBorder() const { return frameBorder_; }
  QSlider* SlCounerRound() const { return cornerRound_; }
  QLabel* LbPreviewIndex() const { return previewIndex_; }
  QToolButton* BBPrev() const { return prev_; }
  QToolButton* BBNext() const { return next_; }
  QPushButton* PushButton3() const { return ok_; }
  QPushButton* PushButton4() const { return cancel_; }

 protected:
  void reject() override;

 private:
  class PreviewCanvas;
  friend class PreviewCanvas;

  void PaintPreview(QWidget* canvas);
  void MoveIndex(int64_t step);
  void ShowIndex();

  QWidget* preview_ = nullptr;
  QComboBox* drawMethod_ = nullptr;
  QSlider* shadow_ = nullptr;
  QSlider* frameBorder_ = nullptr;
  QSlider* cornerRound_ = nullptr;
  QLabel* previewIndex_ = nullptr;
  QToolButton* prev_ = nullptr;
  QToolButton* next_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
