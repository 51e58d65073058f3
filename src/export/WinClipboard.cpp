#include "export/WinClipboard.h"

#include "export/ClipboardTasks.h"
#include "viewer/OrvelImgSaveMng.h"

#include "app/Menu.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "messages/MC.h"
#include "osbridge/DisplayColours.h"
#include "picedit/NOTAttachParam.h"
#include "picedit/TCopyPicture.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskGroup.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/DragableCanvas.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kClipContentWidth = 509;
constexpr int kClipContentHeight = 383;
constexpr int kClipMinContent = 64;
constexpr int kClipMaxContent = 32000;
// The text page leaves this strip empty at the bottom.
constexpr int kClipTextBottomStrip = 20;
constexpr int kClipNoticeMargin = 16;
constexpr int kClipNoticeHeight = 20;
constexpr int kClipFontPx = 12;
constexpr int kClipPollMs = 1000;
// Qt reports no start or end of a live resize: this long without a resize event ends one.
constexpr int kClipResizeSettleMs = 200;

QPointer<WinClipboard>& TheClipboardWindow() {
  static QPointer<WinClipboard> window;
  return window;
}

// The clipboard tells of other programs' changes here (X11 through XFixes; the in-process
// clipboards see every change), so an unchanged picture need not be decoded again.
bool ClipboardReportsChanges() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen") ||
         platform == QLatin1String("minimal");
}

// The picture canvas: paints through its window's Redraw.
class ClipboardCanvas : public DragableCanvas {
 public:
  ClipboardCanvas(WinClipboard* owner, QWidget* parent) : DragableCanvas(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    ErrMng::Guarded([this] {
      QPainter g(this);
      owner_->Redraw(&g);
    });
  }

 private:
  WinClipboard* owner_;
};

QAction* ClipboardMenuItem(const char* name) {
  QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name));
  if (!item) throw NilObjectException(QStringLiteral("menu item ") + QString::fromLatin1(name));
  return item;
}

const PictureEditService& ClipboardEdits() { return *PictureEditService::Get(); }

// The edit of maker; none while no library has set the maker.
template <class Maker, class... Args>
std::shared_ptr<PicEditTask> MakeClipboardEdit(const Maker& maker, Args&&... args) {
  return maker ? maker(std::forward<Args>(args)...) : nullptr;
}

// The edits a picture enables, with the filter submenu.
constexpr const char* kClipboardPictureItems[] = {"MPicColorHSV", "MPicRefH",  "MPicRefV",           "MPicTurnL",
                                         "MPicTurnR",    "MPicResize", "MPicRotateWithAngle"};

}  // namespace

WinClipboard::Placement WinClipboard::PlacePicture(const QSize& canvasSize, const QSize& pictureSize) {
  Placement placed;
  if (pictureSize.isEmpty()) return placed;
  const float w0 = float(pictureSize.width());
  const float h0 = float(pictureSize.height());
  placed.scale = std::min(std::min(float(canvasSize.width()) / w0, float(canvasSize.height()) / h0), 1.0f);
  const int w = int(w0 * placed.scale + 0.5f);
  const int h = int(h0 * placed.scale + 0.5f);
  placed.rect = QRect(int((canvasSize.width() - w) * 0.5), int((canvasSize.height() - h) * 0.5), w, h);
  return placed;
}

WinClipboard* WinClipboard::Instance() {
  QPointer<WinClipboard>& window = TheClipboardWindow();
  if (!window) window = new WinClipboard();
  return window;
}

WinClipboard::WinClipboard() : QMainWindow(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(MC::Clipboard());
  CreateControls();
  AddMenuHandlers();
  Menu::InstallIn(this);
  // The content area is what is sized: the menu bar, when it sits in the window, comes on top.
  const QWidget* bar = menuWidget();
  const int barHeight = bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
  resize(kClipContentWidth, kClipContentHeight + barHeight);

  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] { clipboardChanged_ = true; });
  timer1_.setInterval(kClipPollMs);
  connect(&timer1_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { UpdateContents(); }); });
  resizeEnd_.setSingleShot(true);
  resizeEnd_.setInterval(kClipResizeSettleMs);
  connect(&resizeEnd_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { ResizeEnded(); }); });

  UpdateContents();
  timer1_.start();
}

WinClipboard::~WinClipboard() = default;

void WinClipboard::CreateControls() {
  ppContType_ = new QStackedWidget(this);
  ppContType_->setMinimumSize(kClipMinContent, kClipMinContent);
  ppContType_->setMaximumSize(kClipMaxContent, kClipMaxContent);
  setCentralWidget(ppContType_);

  QFont font = QApplication::font();
  font.setPixelSize(kClipFontPx);

  auto* canvas = new ClipboardCanvas(this, ppContType_);
  canImg_ = canvas;
  canImg_->setObjectName(QStringLiteral("CanImg"));
  canImg_->setFocusPolicy(Qt::NoFocus);
  canImg_->ShouldMoveWindow = true;
  canImg_->setCursor(Qt::OpenHandCursor);
  canImg_->MouseDown = [this](int64_t, int64_t) { return CanImg_MouseDown(); };
  canImg_->MouseUp = [this](int64_t, int64_t) { CanImg_MouseUp(); };
  ppContType_->addWidget(canImg_);

  auto* textPage = new QWidget(ppContType_);
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->setContentsMargins(0, 0, 0, kClipTextBottomStrip);
  efTextView_ = new QPlainTextEdit(textPage);
  efTextView_->setObjectName(QStringLiteral("EFTextView"));
  efTextView_->setFont(font);
  efTextView_->setFrameShape(QFrame::NoFrame);
  efTextView_->setBackgroundVisible(false);
  QPalette clear = efTextView_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  efTextView_->setPalette(clear);
  efTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  efTextView_->setTabChangesFocus(true);
  efTextView_->installEventFilter(this);
  connect(efTextView_, &QPlainTextEdit::textChanged, this, [this] { ErrMng::Guarded([this] { WriteBack(); }); });
  textLayout->addWidget(efTextView_);
  ppContType_->addWidget(textPage);

  auto* noticePage = new QWidget(ppContType_);
  auto* noticeLayout = new QVBoxLayout(noticePage);
  noticeLayout->setContentsMargins(kClipNoticeMargin, 0, kClipNoticeMargin, 0);
  staticText1_ = new QLabel(MC::Msg_ClipbordHasNoImgOrText(), noticePage);
  staticText1_->setObjectName(QStringLiteral("StaticText1"));
  staticText1_->setTextFormat(Qt::PlainText);
  staticText1_->setAlignment(Qt::AlignCenter);
  staticText1_->setFont(font);
  staticText1_->setFixedHeight(kClipNoticeHeight);
  noticeLayout->addStretch();
  noticeLayout->addWidget(staticText1_);
  noticeLayout->addStretch();
  ppContType_->addWidget(noticePage);

  ppContType_->setCurrentIndex(kPicturePage);
}

int WinClipboard::ContentType() const { return ppContType_->currentIndex(); }

void WinClipboard::ShowPage(int page) {
  if (ppContType_->currentIndex() != page) ppContType_->setCurrentIndex(page);
}

QString WinClipboard::FieldText() const {
  QString text = efTextView_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void WinClipboard::UpdateContents() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  clipImg_ = QImage();
  if (data && data->hasImage()) {
    if (!decoded_ || clipboardChanged_ || !ClipboardReportsChanges()) {
      clipboardChanged_ = false;
      decoded_ = ClipboardPicture::Read();
      decodedResolution_ = ClipboardPicture::StatedResolution(*decoded_);
      // Converted once per picture read, not at each paint.
      shownImg_ = DisplayColours::ToShown(*decoded_);
    }
    clipImg_ = *decoded_;
  } else {
    decoded_.reset();
    shownImg_ = QImage();
  }

  if (!clipImg_.isNull()) {
    ShowPage(kPicturePage);
    Redraw(nullptr);
    return;
  }
  if (data && data->hasText()) {
    const QString text = clipboard->text();
    if (text != shownClipText_) {
      // Taken from the clipboard, not typed: nothing to write back.
      const QSignalBlocker quiet(efTextView_);
      efTextView_->setPlainText(text);
      shownClipText_ = text;
      shownFieldText_ = FieldText();
    }
    ShowPage(kTextPage);
    const qsizetype count = FieldText().toUcs4().size();
    setWindowTitle(MC::Clipboard() + QLatin1Char('(') + MC::FillMsg(MC::NChar(), QString::number(count)) +
                   QLatin1Char(')'));
    return;
  }
  ShowPage(kNoticePage);
  setWindowTitle(MC::Clipboard());
}

void WinClipboard::Redraw(QPainter* g) {
  if (!g) {
    canImg_->update();
    return;
  }
  const QSize canvas = canImg_->size();
  g->eraseRect(QRect(QPoint(0, 0), canvas));
  if (clipImg_.isNull()) {
    setWindowTitle(MC::Clipboard());
    return;
  }
  const Placement placed = PlacePicture(canvas, clipImg_.size());
  g->setRenderHint(QPainter::SmoothPixmapTransform);
  // In the screen's colours, as every other view shows the picture.
  g->drawImage(placed.rect, shownImg_.isNull() ? clipImg_ : shownImg_);
  g->setRenderHint(QPainter::Antialiasing, false);
  g->setPen(QColor(128, 128, 128));
  g->setBrush(Qt::NoBrush);
  // The outline covers the picture's edge pixels.
  g->drawRect(placed.rect.adjusted(0, 0, -1, -1));
  setWindowTitle(MC::Clipboard() + QLatin1Char('(') + QString::number(clipImg_.width()) + QStringLiteral("px*") +
                 QString::number(clipImg_.height()) + QStringLiteral("px) @ ") +
                 Numbers::Format(double(placed.scale * 100.0f), QStringLiteral("###")) + QLatin1Char('%'));
}

std::shared_ptr<TaskGroup> WinClipboard::ImgTaskGroup(const std::shared_ptr<PicEditTask>& task) {
  if (!task) return nullptr;
  auto group = MakeTask<TaskGroup>();
  group->AddTaskToGroup(MakeTask<TGetImgFromClipBoard>());
  // An edit that changes its input in place would otherwise change the picture the clipboard
  // handed out.
  if (!dynamic_cast<const NOTAttachParam*>(task.get())) group->AddTaskToGroup(MakeTask<TCopyPicture>());
  group->AddTaskToGroup(task);
  group->AddTaskToGroup(MakeTask<TSetImgToClipBoard>());
  return group;
}

void WinClipboard::PostImgTask(const std::shared_ptr<PicEditTask>& task) {
  const std::shared_ptr<TaskGroup> group = ImgTaskGroup(task);
  if (!group) return;
  if (!tm_) {
    tm_ = std::make_shared<TaskMng>(1, 5);
    tm_->ShouldShowTaskViewer = true;
  }
  std::erase_if(posted_, [](const std::weak_ptr<TaskGroup>& held) { return held.expired(); });
  posted_.push_back(group);
  tm_->AddTask(group);
}

void WinClipboard::WriteBack() {
  const QString field = FieldText();
  // A field the user has not changed gives back the clipboard's text as it came (the field
  // turns "\r\n" and paragraph separators into its own breaks).
  const QString text = field == shownFieldText_ ? shownClipText_ : field;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  shownClipText_ = text;
  shownFieldText_ = field;
  timer1_.start();
}

bool WinClipboard::eventFilter(QObject* watched, QEvent* event) {
  // Before the key takes effect: the clipboard holds the field's text whatever changed it since.
  if (watched == efTextView_ && event->type() == QEvent::KeyPress) ErrMng::Guarded([this] { WriteBack(); });
  return QMainWindow::eventFilter(watched, event);
}

bool WinClipboard::CanImg_MouseDown() {
  canImg_->setCursor(Qt::ClosedHandCursor);
  timer1_.stop();
  return true;
}

void WinClipboard::CanImg_MouseUp() {
  canImg_->setCursor(Qt::OpenHandCursor);
  timer1_.start();
}

void WinClipboard::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  timer1_.stop();
  resizeEnd_.start();
}

void WinClipboard::ResizeEnded() {
  UpdateContents();
  timer1_.start();
}

void WinClipboard::closeEvent(QCloseEvent* event) {
  timer1_.stop();
  resizeEnd_.stop();
  // Jobs not started yet are dropped; the running one finishes and still sets its picture. A
  // busy manager keeps itself until it is idle.
  for (const std::weak_ptr<TaskGroup>& held : posted_)
    if (const std::shared_ptr<TaskGroup> group = held.lock(); group && !group->IsRunning() && !group->IsFinished())
      group->ReqCancel();
  posted_.clear();
  tm_.reset();
  event->accept();
}

// ---- Menu commands ----

void WinClipboard::AddMenuHandlers() {
  MenuHandlerTable& table = menuHandlers_;
  auto add = [&table](const char* item, std::function<void()> command, MenuHandlerTable::Availability available = {}) {
    table.Add(
        QString::fromLatin1(item),
        [command = std::move(command)](int64_t) {
          command();
          return true;
        },
        std::move(available));
  };
  auto maker = [](auto field) { return [field] { return bool(ClipboardEdits().*field); }; };
  using M = PictureEditService;

  add("FileSaveSeve", [this] { FileSaveSeve_Action(); });
  add("FileClose", [this] { close(); });
  // Listed so that they stay off here; they do nothing.
  add("EditCopy", [] {});
  add("EditPaste", [] {});
  add("EditSelectAll", [this] { EditSelectAll_Action(); });
  add("MPicColorHSV", [this] { PostWithSettings(MakeClipboardEdit(ClipboardEdits().ChangeColor)); }, maker(&M::ChangeColor));
  table.Add(
      QStringLiteral("MPicFilterItem"),
      [this](int64_t index) {
        MPicFilterItem_Action(index);
        return true;
      },
      [] { return ClipboardEdits().Filter && ClipboardEdits().PictureFilterMenuFilter; });
  add("MPicFilterEdit", [this] { PostWithSettings(MakeClipboardEdit(ClipboardEdits().Filter, std::shared_ptr<Object>())); }, maker(&M::Filter));
  add("MPicRefH", [this] { PostImgTask(MakeClipboardEdit(ClipboardEdits().Reflect, true, false)); }, maker(&M::Reflect));
  // Spelled so since it was first registered; the table finds names without regard to case.
  add("MpicRefV", [this] { PostImgTask(MakeClipboardEdit(ClipboardEdits().Reflect, false, true)); }, maker(&M::Reflect));
  add("MPicTurnL", [this] { PostImgTask(MakeClipboardEdit(ClipboardEdits().Turn, false)); }, maker(&M::Turn));
  add("MPicTurnR", [this] { PostImgTask(MakeClipboardEdit(ClipboardEdits().Turn, true)); }, maker(&M::Turn));
  add("MPicRotateWithAngle", [this] { PostWithSettings(MakeClipboardEdit(ClipboardEdits().Rotate)); }, maker(&M::Rotate));
  add("MPicResize", [this] { PostWithSettings(MakeClipboardEdit(ClipboardEdits().Resizer)); }, maker(&M::Resizer));
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands())
    add(command.item, [this, filterClass = command.filterClass] { MPicCI_Action(filterClass); },
        [] { return ClipboardEdits().CoreImageFilterOnPicture && ClipboardEdits().CoreImageFilterFactory; });
}

void WinClipboard::EnableMenuItems() {
  const bool picture = !clipImg_.isNull();
  ClipboardMenuItem("FileSaveSeve")->setEnabled(picture);
  ClipboardMenuItem("FileClose")->setEnabled(true);
  ClipboardMenuItem("EditCopy")->setEnabled(false);
  ClipboardMenuItem("EditPaste")->setEnabled(false);
  ClipboardMenuItem("EditSelectAll")->setEnabled(ContentType() == kTextPage);
  for (const char* name : kClipboardPictureItems) ClipboardMenuItem(name)->setEnabled(picture);
  // Some filters of the engine have no menu item.
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands())
    if (QAction* item = MenuModel::Shared().Item(QString::fromLatin1(command.item))) item->setEnabled(picture);
  QMenu* filters = MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"));
  if (!filters) throw NilObjectException(QStringLiteral("menu MPicFilter"));
  for (QAction* entry : filters->actions()) entry->setEnabled(picture);
}

void WinClipboard::PostWithSettings(const std::shared_ptr<PicEditTask>& task) {
  if (!task || clipImg_.isNull()) return;
  // The dialog previews the picture last read; the job edits the one the clipboard holds then.
  if (!task->OpenSettingWindow(clipImg_)) return;
  PostImgTask(task);
}

void WinClipboard::MPicFilterItem_Action(int64_t index) {
  const std::shared_ptr<Object> filter = ClipboardEdits().PictureFilterMenuGetFilter(index);
  if (!filter) return;
  PostImgTask(MakeClipboardEdit(ClipboardEdits().Filter, filter));
}

void WinClipboard::MPicCI_Action(const char* filterClass) {
  const std::shared_ptr<Object> filter = ClipboardEdits().MakeCoreImageFilter(QString::fromLatin1(filterClass));
  if (!filter) return;
  // No picture of its own, no rectangle, no view: the run filters the whole picture the
  // clipboard holds then, and the dialog previews in its own window.
  PostWithSettings(MakeClipboardEdit(ClipboardEdits().CoreImageFilterOnPicture, QImage(), filter, Coordinates::sRect{},
                                     static_cast<MivoImgEditor*>(nullptr)));
}

void WinClipboard::EditSelectAll_Action() {
  if (ContentType() == kTextPage) efTextView_->selectAll();
}

void WinClipboard::FileSaveSeve_Action() {
  if (clipImg_.isNull()) return;
  // The picture viewer's Save As: the formats the exporters write (PNG first), the one write, and
  // a failure told. It takes the picture shown now; the poll may replace clipImg_ during the
  // dialogs. A picture from no file: a file it replaces lends it only its storage, and it states
  // the resolution it came with, or none.
  OrvelImgSaveMng::SavePictureFromNoFileAs(clipImg_, {}, MC::DefaultFileName() + QStringLiteral(".png"),
                                           decodedResolution_);
}
