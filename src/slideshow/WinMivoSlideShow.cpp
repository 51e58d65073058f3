#include "slideshow/WinMivoSlideShow.h"

#include "app/Menu.h"
#include "core/Numbers.h"
#include "core/TextFileIO.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/ThumbnailMaker.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "tasks/JobFailures.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <utility>

namespace {

// The thumbnail of one file for a view's size, made on a worker; only a QImage crosses over.
class TPrepareSlide : public Task {
 public:
  TPrepareSlide(std::filesystem::path item, QSize size) : item_(std::move(item)), size_(size) {}
  QString FullTypeName() const override { return QStringLiteral("TPrepareSlide"); }

  // Read on the main thread once the task has finished.
  QImage Result() const {
    std::lock_guard lock(resultMutex_);
    return result_;
  }
  // The decoder's words when the thumbnail was made from a damaged file.
  QString Damage() const {
    std::lock_guard lock(resultMutex_);
    return damage_;
  }

 protected:
  void Open() override {
    SetTaskName(QStringLiteral("TPrepareSlide"));
    SetVisible(false);
    SetTelling(Telling::Quiet);  // the show tells of a slide it cannot show
  }
  Variant RunTask(const Variant&) override {
    if (IsCanceled()) return {};
    QString damage;
    QImage thumbnail = ThumbnailMaker::Make(item_, size_.width(), size_.height(), &damage);
    std::lock_guard lock(resultMutex_);
    result_ = std::move(thumbnail);
    damage_ = std::move(damage);
    return {};
  }

 private:
  const std::filesystem::path item_;
  const QSize size_;
  mutable std::mutex resultMutex_;
  QImage result_;
  QString damage_;
};

// Every command under the menus, so that the window answers their shortcuts while their bar is
// hidden.
void AddCommands(QWidget* window, const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    if (QMenu* menu = action->menu())
      AddCommands(window, menu->actions());
    else if (!action->isSeparator())
      window->addAction(action);
  }
}

}  // namespace

WinMivoSlideShow::WinMivoSlideShow() : FadingWindow(nullptr, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setWindowTitle(MC::SlideShow());
  resize(600, 400);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);

  SlideView_ = new MivoSlideView(this);
  SlideView_->setGeometry(0, 0, 600, 400);
  SlideView_->BackgroundColor = QColor(0x80, 0x80, 0x80);
  SlideView_->TransitionLength = 3.0;
  SlideView_->Events.ImageChanged = [this] { SlideView_ImageChanged(); };
  SlideView_->Events.KeyDown = [this](const QString& key) { return SlideView_KeyDown(key); };
  setFocusProxy(SlideView_);

  TimerAutoPlay_ = new QTimer(this);
  TimerAutoPlay_->setSingleShot(true);
  TimerAutoPlay_->setInterval(1000);
  connect(TimerAutoPlay_, &QTimer::timeout, this, [this] { TimerAutoPlay_Action(); });

  Show();
  SlideView_->setFocus();
}

WinMivoSlideShow::~WinMivoSlideShow() { StopPreparing(); }

void WinMivoSlideShow::Init(const std::shared_ptr<MivoSlideshow>& slideshow) {
  SlideshowController = slideshow;
  const QColor background = slideshow->Settings()->BackgroundColor;
  SlideView_->BackgroundColor = background;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, background);
  setPalette(colours);
}

void WinMivoSlideShow::StatusChanged() {
  if (!SlideView_ || !SlideshowController) return;
  const std::shared_ptr<OrvelFile> file = SlideshowController->CurrentFile();
  if (!file || file == LastFile) return;
  const std::shared_ptr<MivoSlideshowSettings>& settings = SlideshowController->Settings();
  SlideView_->Transition = settings->Transition();
  SlideView_->TransitionLength = settings->EffectLength;
  SlideView_->BackgroundColor = settings->BackgroundColor;
  if (const TaskOutcome none = SlideView_->ChangeImage(file); none.IsFailed()) {
    SkipUnreadable(none);
    return;
  }
  LastFile = file;
  lastIndex_ = settings->ImageIndex;
  skipsInARow_ = 0;
  // Shown with only what the file has, as the decode that made the slide found: told with the
  // pictures passed over.
  if (const QString damage = SlideView_->NextDamage(); !damage.isEmpty())
    Remember(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Picture_Damaged(), OSLib::DecoderReason(damage)),
                                 TextFileIO::PathText(file->FolderItem())));
}

void WinMivoSlideShow::Remember(const TaskOutcome& why) {
  if (std::none_of(unreadable_.begin(), unreadable_.end(), [&why](const TaskOutcome& told) { return told.path == why.path; }))
    unreadable_.push_back(why);
}

void WinMivoSlideShow::SkipUnreadable(const TaskOutcome& why) {
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  Remember(why);
  const int64_t n = show->Settings()->Files()->Count();
  const int64_t index = show->Settings()->ImageIndex;
  // On in the direction the show went (forward where both lead there); a show with nothing it
  // can show stays where it was.
  const bool back = lastIndex_ >= 0 && index == (lastIndex_ + n - 1) % n && index != (lastIndex_ + 1) % n;
  if (++skipsInARow_ < n && (back ? show->GoPrev() : show->GoNext())) return;
  skipsInARow_ = 0;
  if (!LastFile) return;
  // Past the last picture: automatic play ends the show as its next step would; otherwise the
  // picture on show stays the current one.
  if (!back && show->Settings()->IsAutoPlay && !show->HasNext())
    show->Close();
  else
    show->GoAtIndex(lastIndex_);
}

void WinMivoSlideShow::SetFullScreen(bool on) {
  if (on) {
    if (!menuBar_) {
      menuBar_ = new QMenuBar(this);
      Menu::InstallIn(menuBar_.data());
      menuBar_->hide();
      AddCommands(this, menuBar_->actions());
    }
    showFullScreen();
    return;
  }
  if (menuBar_) {
    for (QAction* action : actions()) removeAction(action);
    delete menuBar_.data();
  }
  showNormal();
}

void WinMivoSlideShow::SlideView_ImageChanged() {
  if (!SlideshowController) return;
  const std::shared_ptr<MivoSlideshowSettings>& settings = SlideshowController->Settings();
  if (settings->IsAutoPlay)
    TimerAutoPlay_->start(std::max(0, Numbers::ToInt32(std::trunc(1000 * settings->Interval))));
  PrepareNext();
}

void WinMivoSlideShow::TimerAutoPlay_Action() {
  if (!SlideshowController) return;
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  if (!show->Settings()->IsAutoPlay) return;
  if (show->HasNext())
    show->GoNext();
  else
    show->Close();
}

bool WinMivoSlideShow::SlideView_KeyDown(const QString& key) {
  // The show may end (and let go of this window's reference) while the key is handled.
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  return show && show->KeyDown(key);
}

void WinMivoSlideShow::mousePressEvent(QMouseEvent* event) {
  Event_MouseDown();
  FadingWindow::mousePressEvent(event);
}

void WinMivoSlideShow::Event_MouseDown() {
  if (const std::shared_ptr<MivoSlideshow> show = SlideshowController) show->Close();
}

void WinMivoSlideShow::resizeEvent(QResizeEvent* event) {
  FadingWindow::resizeEvent(event);
  if (SlideView_) SlideView_->setGeometry(rect());
}

bool WinMivoSlideShow::CancelClose() {
  if (!SlideshowController) return false;
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  askingToClose_ = true;
  const bool closes = show->Close();
  askingToClose_ = false;
  return !closes;
}

void WinMivoSlideShow::OnClose() {
  const std::shared_ptr<MivoSlideshow> show = std::move(SlideshowController);
  SlideshowController = nullptr;
  TimerAutoPlay_->stop();
  StopPreparing();
  // The pictures passed over, told once for the whole show.
  JobFailures::Tell(MC::Act_OpenFile(), std::exchange(unreadable_, {}), false, this);
  if (show) show->ViewClosed();
}

void WinMivoSlideShow::PrepareNext() {
  const std::shared_ptr<MivoSlideshowSettings>& settings = SlideshowController->Settings();
  if (!SlideshowController->HasNext()) return;
  const int64_t n = settings->Files()->Count();
  const std::shared_ptr<OrvelFile> next = settings->Files()->GetFileAtIndex((n + settings->ImageIndex + 1) % n);
  if (!next || next == LastFile) return;
  if (preparing_) preparing_->ReqCancel();  // another picture is wanted now
  if (!prepareTM_) prepareTM_ = std::make_shared<TaskMng>(1, 5);
  const QSize size = SlideView_->size();
  const std::shared_ptr<TPrepareSlide> task = MakeTask<TPrepareSlide>(next->FolderItem(), size);
  preparing_ = task;
  QPointer<WinMivoSlideShow> self = this;
  const std::weak_ptr<OrvelFile> file = next;
  const std::weak_ptr<TPrepareSlide> done = task;
  task->SetOnFinish([self, file, done, size] {
    const std::shared_ptr<TPrepareSlide> finished = done.lock();
    if (!self || !finished || finished != self->preparing_ || finished->IsCanceled()) return;
    self->preparing_.reset();
    if (const std::shared_ptr<OrvelFile> prepared = file.lock())
      self->SlideView_->SetPrepared(prepared, size, finished->Result(), finished->Damage());
  });
  prepareTM_->AddTask(task);
}

void WinMivoSlideShow::StopPreparing() {
  preparing_.reset();
  // Asked to stop and let go, never waited for: a slide read from a volume that does not answer
  // would hold the close. The manager's own timer keeps it until its worker returns, and what the
  // worker brings then finds no window (or no slide it waits for) and is dropped; a quit meanwhile
  // leaves it within its bound.
  if (const std::shared_ptr<TaskMng> manager = std::move(prepareTM_)) manager->CancelAllTask();
}
