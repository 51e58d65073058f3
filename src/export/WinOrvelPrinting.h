#pragma once
// The print layout window: a preview of the first page of picture files, the choice of how many
// pictures go on a page (1 to 16), their turning, filling and repeating, and a minimum
// resolution. OK prints every file through the print dialog, reports files that would not open
// and offers to gather them in a pickup. Nothing chosen here outlives the window. A dialog that is
// not modal, so several may be open: Escape cancels as キャンセル does, Return prints. Each deletes
// itself when closed. Main thread only.
#include "files/FList.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class WinOrvelPrinting : public QDialog {
  Q_OBJECT

 public:
  explicit WinOrvelPrinting(QWidget* parent = nullptr);
  ~WinOrvelPrinting() override;

  // Rebuilds the first page's preview for the files, layout, options and canvas size.
  void UpdatePreview();
  // Prints every file: 100 when no file is left, 1 when the print dialog was cancelled, else 0.
  int64_t Print();
  // A w x h picture with a light grey checkerboard of 20-point squares; null when it cannot be
  // made.
  static QImage NewPreviewPicture(int64_t w, int64_t h);

  std::shared_ptr<FList> ImgFileList;
  int64_t XCount = 1;
  int64_t YCount = 1;
  bool ShouldRemoveMargin = false;
  bool ShouldTurn = false;
  QImage PagePreviewImg;
  bool ShouldRepeat = false;
  int64_t MinResolution = 72;

  QWidget* Canvas1() const { return canvas_; }
  QCheckBox* CheckBox1() const { return turn_; }
  QCheckBox* CheckBox2() const { return removeMargin_; }
  QCheckBox* CheckBox3() const { return minResOn_; }
  QLineEdit* EFMinRes() const { return minRes_; }
  QCheckBox* CheckBox4() const { return repeat_; }
  QComboBox* PopupMenu1() const { return layout_; }
  QPushButton* PushButton1() const { return ok_; }
  QPushButton* PushButton2() const { return cancel_; }
  QLabel* STInfo() const { return info_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayoutChanged();
  void MinResolutionEdited(const QString& text);
  void MinResolutionSwitched(bool on);
  void PickUpFailed(const FList& failed);

  QWidget* canvas_ = nullptr;
  QCheckBox* turn_ = nullptr;
  QCheckBox* removeMargin_ = nullptr;
  QCheckBox* minResOn_ = nullptr;
  QLineEdit* minRes_ = nullptr;
  QCheckBox* repeat_ = nullptr;
  QComboBox* layout_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* info_ = nullptr;
  QTimer* rebuild_ = nullptr;
};
