#pragma once
// The side bar's list of the shown folder's items in single-picture mode: one row per item, in
// the folder's order, with a small icon and the item's name. The window gives it the folder and
// the current item through SidePreviewIF and selects the row of the item shown; the user's
// choice of a row comes back as Change.
//
// The list follows the folder by the folder item's modification time: UpdateFolder brings the
// rows in step only when that time moved since the last update. Rows are added and removed at
// the end only; a row's name and icon are filled in when the row is drawn, and the icon is kept
// until the row shows another item or its item another modification time. Icons are made on
// the main thread while drawing: the grid's preview scaled down when the item holds one large
// enough, else a thumbnail of the row's size, else the item's icon.
//
// Colours, font and row height come from the style "app.folderView.preview.list" when the list
// is first shown. Main thread only.
#include "panels/SidePreviewIF.h"

#include <QColor>
#include <QListView>

#include <cstdint>
#include <functional>
#include <memory>

class FolderListRows;
class OrvelFile;
class OrvelFolder;
class OrvelStyleGraphics;
class QPainter;

class OrvelFolderListbox : public QListView, public SidePreviewIF {
 public:
  static inline const QString kStylePackage = QStringLiteral("app.folderView.preview.list");

  explicit OrvelFolderListbox(QWidget* parent = nullptr);
  ~OrvelFolderListbox() override;

  // SidePreviewIF.
  // Forgets the target (SetFile with none); true.
  bool AcceptFile(const std::shared_ptr<OrvelFile>& file) override;
  std::shared_ptr<OrvelFile> GetTarget() override { return targetOF_; }
  // Stores the item and raises FileChanged; selects nothing itself.
  void SetFile(const std::shared_ptr<OrvelFile>& file) override;
  // Lists the folder (null lists nothing), then raises FolderChanged.
  void SetFolder(const std::shared_ptr<OrvelFolder>& folder) override;
  QWidget* ViewObject() override { return this; }
  std::shared_ptr<OrvelFolder> GetFolder() override { return folder_; }
  // UpdateList when the folder changed since the last update.
  void UpdateFolder() override;

  // Brings the row count in step with the folder (none without a folder or items); logs
  // "Update List".
  void UpdateList();
  // Whether the folder item's recorded modification time moved since the last update.
  bool IsChanged() const;
  // The row icon of an item: a row height - 2 square.
  QImage GetIcon(const std::shared_ptr<OrvelFile>& file);
  std::shared_ptr<OrvelStyleGraphics> StyleGraphics();

  // The selected row, -1 for none; setting it raises Change.
  int64_t ListIndex() const;
  void SetListIndex(int64_t row);
  int64_t RowHeight() const { return rowHeight_; }
  QColor FillColor() const { return fillColor_; }
  QColor TextColor() const { return textColor_; }
  const FolderListRows& Rows() const { return *rows_; }

  // The two steps of drawing row `row` into rect (the delegate's paint): the background with
  // the selected row's highlight, then the icon and the name. The rows the list has room for
  // below its last one take the background too.
  void PaintCellBackground(QPainter& g, int64_t row, const QRect& rect, bool selected);
  void PaintCellText(QPainter& g, int64_t row, const QRect& rect);

  // Events for the owner, the window.
  std::function<void()> FileChanged;
  std::function<void()> FolderChanged;
  // Raised once, when the list is first shown, after it took its style.
  std::function<void()> Open;
  // The selected row changed (the user's choice or SetListIndex).
  std::function<void()> Change;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Takes the style's colours, font and row height, then raises Open.
  void Event_Open();
  // Stores a folder other than the one listed and updates the list for it.
  void AssignFolder(const std::shared_ptr<OrvelFolder>& folder);

  FolderListRows* rows_;
  std::shared_ptr<OrvelFolder> folder_;
  std::shared_ptr<OrvelFile> targetOF_;
  QColor fillColor_{0, 0, 0};
  QColor textColor_{0, 0, 0};
  std::shared_ptr<OrvelStyleGraphics> SG;
  double folderTotalSecond_ = 0;
  int64_t rowHeight_ = 0;
  bool opened_ = false;
};
