/*
 * Drives one show by writing to its settings and then calling StatusChanged on both windows.
 * GoNext, GoPrev and the keys that move all end in GoAtIndex, which checks the index, stores it
 * and refreshes. Ending takes two steps: Close shuts the bar and asks the show window to close,
 * and ViewClosed, once that has happened, marks the show Finished and hands the marked pictures to
 * OnFinish. KeyDown, Close and ViewClosed hold a reference to the show while they run, so a
 * shared_ptr must already own it.
 */
#include "slideshow/MivoSlideshow.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/ModMessage.h"
#include "fileops/FileAction.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/WinMivoSlideShow.h"
#include "slideshow/WinMivoSlideshowController.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"

#include <QDateTime>

#include <filesystem>
#include <string>
#include <utility>

std::shared_ptr<MivoSlideshow> MivoSlideshow::Create(std::shared_ptr<MivoSlideshowSettings> settings) {
  // Uses plain new because std::make_shared cannot reach the protected constructor. The shared_ptr
  // must exist before the Init calls, which hand the show to its windows.
  std::shared_ptr<MivoSlideshow> show(new MivoSlideshow(std::move(settings)));
  auto* view = new WinMivoSlideShow();  // deletes itself once closed
  view->Init(show);
  show->_View = view;
  auto* controller = new WinMivoSlideshowController();
  controller->Init(show);
  show->_ContView = controller;
  return show;
}

MivoSlideshow::MivoSlideshow(std::shared_ptr<MivoSlideshowSettings> settings)
    : _Settings(settings ? std::move(settings) : std::make_shared<MivoSlideshowSettings>()) {}

MivoSlideshow::~MivoSlideshow() = default;

WinMivoSlideShow* MivoSlideshow::View() const { return _View.data(); }

WinMivoSlideshowController* MivoSlideshow::Controller() const { return _ContView.data(); }

void MivoSlideshow::Start() {
  _Settings->IsAutoPlay = true;
  UpdateView();
}

void MivoSlideshow::Stop() {
  _Settings->IsAutoPlay = false;
  UpdateView();
}

bool MivoSlideshow::HasNext() const {
  const int64_t n = _Settings->Files()->Count();
  // With repeat on, one picture is enough, and GoNext then lands on the same index. Without it, 5
  // pictures allow a step from index 3 (4 < 5) but not from index 4.
  return _Settings->IsRepeat ? n > 0 : _Settings->ImageIndex + 1 < n;
}

bool MivoSlideshow::HasPrev() const {
  const int64_t n = _Settings->Files()->Count();
  return _Settings->IsRepeat ? n > 0 : _Settings->ImageIndex - 1 >= 0;
}

bool MivoSlideshow::GoNext() {
  if (!HasNext()) return false;
  const int64_t n = _Settings->Files()->Count();
  // Wraps at the end: with 5 pictures at index 4, (5 + 4 + 1) % 5 is 0.
  return GoAtIndex((n + _Settings->ImageIndex + 1) % n);
}

bool MivoSlideshow::GoPrev() {
  if (!HasPrev()) return false;
  const int64_t n = _Settings->Files()->Count();
  // n is added first because % keeps the sign of a negative left side: with 5 pictures at index 0,
  // (5 + 0 - 1) % 5 is 4, while -1 % 5 would be -1 and GoAtIndex would refuse it.
  return GoAtIndex((n + _Settings->ImageIndex - 1) % n);
}

bool MivoSlideshow::GoAtIndex(int64_t index) {
  if (index < 0 || index >= _Settings->Files()->Count()) return false;
  _Settings->ImageIndex = index;
  UpdateView();
  return true;
}

bool MivoSlideshow::KeyDown(const QString& key) {
  if (key.isEmpty()) return false;
  const std::shared_ptr<MivoSlideshow> keep = shared_from_this();
  switch (key.at(0).unicode()) {
    case 28:
      GoPrev();
      break;
    case 13:
      if (_Settings->IsAutoPlay) {
        _Settings->IsAutoPlay = false;
      } else {
        // Switched on before the move, so that the windows GoNext refreshes already find play on.
        _Settings->IsAutoPlay = true;
        GoNext();
      }
      break;
    case 27:
      Close();
      break;
    default:
      GoNext();
      break;
  }
  return true;
}

std::shared_ptr<OrvelFile> MivoSlideshow::CurrentFile() const {
  return _Settings->Files()->GetFileAtIndex(_Settings->ImageIndex);
}

void MivoSlideshow::UpdateView() {
  if (_View) _View->StatusChanged();
  if (_ContView) _ContView->StatusChanged();
}

void MivoSlideshow::Show() {
  if (!_View || !_ContView) return;
  _View->SetFullScreen(_Settings->IsFullScreen);
  if (state_ == State::Made) state_ = State::Running;
  UpdateView();
  // Tested again because StatusChanged runs window code, and a QPointer turns null when its widget
  // is destroyed.
  if (_View) _View->Show();
  if (_ContView) _ContView->Show();
}

bool MivoSlideshow::IsClosed() const { return !_View || _View->IsClosed(); }

void MivoSlideshow::CloseController() {
  if (!_ContView) return;
  QPointer<WinMivoSlideshowController> controller = _ContView;
  // Cleared before the call, so a nested CloseController returns at once and Controller() is
  // already null while the bar closes.
  _ContView = nullptr;
  controller->Close();
}

bool MivoSlideshow::Close() {
  // The windows may drop the last references to the show while this runs.
  const std::shared_ptr<MivoSlideshow> keep = shared_from_this();
  // A repeated Close leaves Ending as it is, and a late one does not take Finished back.
  if (state_ == State::Made || state_ == State::Running) state_ = State::Ending;
  CloseController();
  if (!_View) return true;
  // The window's own close request (its close button, the end of its fade) is granted.
  if (_View->IsAskingToClose()) return true;
  // Shown, it fades out and closes later; during the fade it closes at once.
  if (!_View->IsClosed()) _View->close();
  return IsClosed();
}

void MivoSlideshow::ViewClosed() {
  const std::shared_ptr<MivoSlideshow> keep = shared_from_this();
  // Emptied before anything else runs, so View() is null and IsClosed() true from here on. The old
  // pointer is kept to place OnFinish's question over the window.
  const QPointer<WinMivoSlideShow> closing = std::exchange(_View, nullptr);
  CloseController();
  if (state_ == State::Finished) return;
  // Set before OnFinish, whose question waits for the user: a second ViewClosed in the meantime
  // stops at the check above, so the marks are acted on once.
  state_ = State::Finished;
  OnFinish(closing);
}

void MivoSlideshow::OnFinish(QWidget* showWindow) {
  // Both lists are collected before any file is moved. A picture with both marks stands in both
  // lists, and its pickup comes first.
  const std::shared_ptr<OFList> pickups = _Settings->FilesHasMark(QStringLiteral("MarkPickup"));
  const std::shared_ptr<OFList> trash = _Settings->FilesHasMark(QStringLiteral("MarkDelete"));
  if (pickups->Count() > 0) {
    // A failed pickup must not cost the user the Trash marks.
    try {
      RegisterPickups(pickups);
    } catch (const std::exception& e) {
      ErrMng::LogError(QStringLiteral("MivoSlideshow.OnFinish"), e);
    } catch (...) {
      // Not a std::exception: no message to add.
      ErrMng::LogError(QStringLiteral("MivoSlideshow.OnFinish"), QStringLiteral("fail to register pickups"));
    }
  }
  if (trash->Count() > 0) {
    const bool agreed = ModMessage::Msg_ConfirmDestructive(
        MC::FillMsg(MC::Msg_Slideshow_HasTashMark(), QString::number(trash->Count())),
        MC::Msg_Slideshow_TrashMarkedFiles(), MC::OK(), MC::Cancel(), ModMessage::kWarningIcon, showWindow);
    if (agreed) FileAction::MoveFilesToTrashWithUI(trash->GetFileList().GetFiles());
  }
}

void MivoSlideshow::RegisterPickups(const std::shared_ptr<OFList>& files) {
  // Turns microseconds into the milliseconds Qt expects. The text made from it stops at the
  // minute, so two shows ending in the same minute hand FindName the same body.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::WallMicroseconds() / 1000);
  const QString body = MC::SlideShow() + now.toString(QStringLiteral("yyyyMMdd_HHmm"));
  const std::filesystem::path folder = SpFolders::Pickups();
  const std::string name = FileAction::FindName(folder, body.toStdString(), "pickup");
  // Ends up in OnFinish, which logs it and goes on to the Trash question.
  if (name.empty()) throw IOException(QStringLiteral("no working pickup folder"));
  const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::OpenNewFolderViewer(folder / name);
  if (!viewer) return;
  if (const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(viewer->Folder()))
    pickup->MoveFInto(files->GetFileList().GetFiles());
}
