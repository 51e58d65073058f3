#pragma once
// The clipboard window: shows what the system clipboard holds and follows it by polling once a
// second (Timer1). Page 0 of PPContType is the clipboard's picture fitted into CanImg (never
// enlarged, its size and zoom in the title), shown in the screen's colours (DisplayColours); page 1 its text in EFTextView, where every edit
// and every key press is written straight back to the clipboard; page 2 a notice. A picture
// wins over text. One window at a time (Instance); closing deletes it.
//
// Text from the clipboard is shown only as plain text and written back as it came: the field
// takes the clipboard's text only when it differs exactly from what the field last took or
// wrote, so a poll never disturbs editing, and the window's own update of the field writes
// nothing back. A picture is decoded again only when the clipboard reported a change since the
// last read, on platforms whose clipboard reports other programs' changes (X11; in-process
// ones); elsewhere every poll decodes.
//
// The Picture menu's flips, turns, rotation, resizing, colour and filters (the custom filters
// and the filter engine's items, colour adjustment among them) edit the clipboard's picture,
// the whole of it: each runs as a task group GetClipBoardImg -> (a copy, for edits that change their
// input in place) -> the edit -> SetImgtoClipBoard on the window's own task manager (one
// worker), made at the first command; the window sees the result at its next poll. Closing
// the window cancels the groups still queued; a running one finishes and still sets its
// picture. The edits come from PictureEditService; an edit without a maker is listed but
// unavailable, so its item stays disabled.
//
// Polling stops while the mouse is held on the picture (a drag there moves the window) and
// during a live resize, which counts as over 200 ms after the last resize event.
//
// Main thread only.
#include "osbridge/PictureForm.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class DragableCanvas;
class PicEditTask;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QStackedWidget;
class TaskGroup;
class TaskMng;

class WinClipboard : public QMainWindow, public MenuWindowIF {
  Q_OBJECT

 public:
  // The pages of PPContType.
  enum Page { kPicturePage = 0, kTextPage = 1, kNoticePage = 2 };

  // Where a picture of pictureSize is drawn in a canvas of canvasSize: scaled to fit (a float
  // scale, never above 1), rounded to whole pixels and centred; scale is the one used.
  struct Placement {
    QRect rect;
    float scale = 1;
  };
  static Placement PlacePicture(const QSize& canvasSize, const QSize& pictureSize);

  // The open window, or a new one (contents read, not shown yet).
  static WinClipboard* Instance();
  ~WinClipboard() override;

  // Reads the clipboard and sets the page, the field and the title (a picture's title is set
  // when it is painted).
  virtual void UpdateContents();
  // Paints the picture page onto g; with null, asks CanImg to repaint, which paints through here.
  virtual void Redraw(QPainter* g);
  // Posts task as a clipboard picture job on TM; nothing for null.
  virtual void PostImgTask(const std::shared_ptr<PicEditTask>& task);
  // The job for task: get, a copy unless task leaves its input untouched, task, set.
  static std::shared_ptr<TaskGroup> ImgTaskGroup(const std::shared_ptr<PicEditTask>& task);

  // The current page.
  int ContentType() const;
  // The picture last read; null when the clipboard held none then.
  const QImage& ClipImg() const { return clipImg_; }
  // The task manager, null until the first picture command.
  const std::shared_ptr<TaskMng>& TM() const { return tm_; }

  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  void EnableMenuItems() override;

  QStackedWidget* PPContType() const { return ppContType_; }
  DragableCanvas* CanImg() const { return canImg_; }
  QPlainTextEdit* EFTextView() const { return efTextView_; }
  QLabel* StaticText1() const { return staticText1_; }
  QTimer* Timer1() { return &timer1_; }

 protected:
  WinClipboard();

  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void AddMenuHandlers();
  void ShowPage(int page);
  // The field's text as the user sees it, paragraph breaks as line feeds.
  QString FieldText() const;
  // Writes the field's text to the clipboard (its text as it came while the field still shows
  // it unchanged) and sets Timer1 repeating.
  void WriteBack();
  void ResizeEnded();

  bool CanImg_MouseDown();
  void CanImg_MouseUp();
  void FileSaveSeve_Action();
  void EditSelectAll_Action();
  // Shows the edit's setting dialog on ClipImg and posts it when confirmed.
  void PostWithSettings(const std::shared_ptr<PicEditTask>& task);
  void MPicFilterItem_Action(int64_t index);
  // The filter engine's item: its filter's dialog previews on ClipImg, and when confirmed the
  // filter is applied to the clipboard's picture.
  void MPicCI_Action(const char* filterClass);

  QStackedWidget* ppContType_ = nullptr;
  DragableCanvas* canImg_ = nullptr;
  QPlainTextEdit* efTextView_ = nullptr;
  QLabel* staticText1_ = nullptr;
  QTimer timer1_;
  QTimer resizeEnd_;
  MenuHandlerTable menuHandlers_;

  QImage clipImg_;
  // The picture as last decoded, kept while the clipboard reports no change.
  std::optional<QImage> decoded_;
  // The resolution decoded_ states (ClipboardPicture::StatedResolution), read with it.
  std::optional<PictureForm::Resolution> decodedResolution_;
  // decoded_ in the screen's colours (DisplayColours), what the page paints.
  QImage shownImg_;
  bool clipboardChanged_ = true;
  // The clipboard's text the field last took or wrote, and the field's text just after.
  QString shownClipText_;
  QString shownFieldText_;

  std::shared_ptr<TaskMng> tm_;
  std::vector<std::weak_ptr<TaskGroup>> posted_;
};
