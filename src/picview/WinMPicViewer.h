#pragma once
// The developer window "Picture memory status": lists the records of the managed picture
// registry with their state, times and sizes, sums the memory of the live ones and previews
// the picture of the selected record. At most one exists; it is deleted when closed.
//
// Main thread only.
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>

class MPictureRef;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class WinMPicViewer : public QWidget {
  Q_OBJECT

 public:
  // The open window, or a new one, shown. Throws ThreadOperationUnsupportedException off the
  // main thread.
  static WinMPicViewer* Instance();
  ~WinMPicViewer() override;

  // Rebuilds the list and the totals, keeps the selected record selected, repaints the preview.
  void UpdateView();
  // Appends one row for a record; a nil record gives the row "Nil".
  void AddRow(const std::shared_ptr<MPictureRef>& record);

  // Where a picture of pictureSize is drawn in a canvas of canvasSize: shrunk to fit with its
  // proportions kept, never enlarged, centred.
  static QRect PreviewRect(const QSize& canvasSize, const QSize& pictureSize);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  WinMPicViewer();
  void BuildControls();
  void SetColumnWidths();
  void AutoUpdateToggled(bool on);
  std::shared_ptr<MPictureRef> GetFocusRef() const;

  QTreeWidget* LBRefs = nullptr;
  QWidget* CaView = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* LaCount = nullptr;
  QLabel* LaMem = nullptr;
  QCheckBox* CBShowReleased = nullptr;
  QCheckBox* CBShowReleased1 = nullptr;
  QPushButton* PushButton1 = nullptr;
  QTimer* TUpdate = nullptr;
};
