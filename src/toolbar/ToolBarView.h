#pragma once
// The toolbar control of a folder window. It holds no items: it shows the shared store's row,
// drawn by the store either straight into the paint event (PlotDirect) or as a prepared
// backdrop picture handed over with SetImg.
//
// Main thread only.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class ToolBarDB;

class ToolBarView : public QWidget {
 public:
  explicit ToolBarView(QWidget* parent = nullptr);
  ~ToolBarView() override;

  // Attaches the store (registering with it), or with null detaches the current one.
  void SetTargetDB(std::shared_ptr<ToolBarDB> store);
  std::shared_ptr<ToolBarDB> TargetDB() const { return DB; }
  // The picture shown as the backdrop; null clears it.
  void SetImg(const QImage& picture);
  const QImage& BackImg() const { return BackImg_; }
  // Every view of the store is redrawn.
  void Redraw();
  // The row is laid out again and glides to its new places in this view.
  void Arrange();

  // Pixels kept free before the first item and at the right end of the row.
  int64_t MarginLeft = 0;
  int64_t MarginRight = 0;
  // The store draws into the paint event instead of handing over a picture.
  bool PlotDirect = true;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage BackImg_;
  std::shared_ptr<ToolBarDB> DB;
};
