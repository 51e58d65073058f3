/*
 * Shows one item of the folder at a time and loads its picture as a task. Redraw is the centre: it
 * compares the item at firstNum_ with lastF_ and lastModif_, puts up a placeholder and posts a
 * loader, whose end brings OnImageLoaded to swap in the real picture. One loader at most is
 * current; dropping it cancels it, and late calls are sorted out by looking at loader_ again.
 * Buttons drawn over the picture and keys both turn into requests to the viewer or its window.
 */
#include "panels/OrvelSingleViewPanel.h"

#include "core/InputState.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "core/PictureObject.h"
#include "fileops/OrvelFileView.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/ClipboardPicture.h"
#include "osbridge/FileFacts.h"
#include "panels/PanelFolders.h"
#include "panels/PanelKeys.h"
#include "picview/MivoImgViewButton.h"
#include "picview/MivoImgViewButtonLine.h"
#include "tasks/Task.h"
#include "viewer/PanelRequestsIF.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The modification time of the item's file in seconds; nothing when the file is gone.
std::optional<double> SingleViewFileTime(OrvelFile& item) {
  const std::optional<FileFacts::FileTime> time = FileFacts::ModificationDate(item.FolderItem());
  if (!time) return std::nullopt;
  return double(time->time_since_epoch().count()) / 1e9;
}

}  // namespace

OrvelSingleViewPanel::OrvelSingleViewPanel(QWidget* parent) : MivoImgViewEdit(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without this the widget gets no input method events, and a full-width space typed through an
  // input method would not reach inputMethodEvent.
  setAttribute(Qt::WA_InputMethodEnabled);
  // The tool buttons exist only from Open on, so the methods that use toolButtons_ test it for
  // null first.
  Events.Open = [this] { MakeButtons(); };
  Events.Paint = [this](QPainter& g) { DrawButton(g); };
  Events.MouseDown = [this](int64_t x, int64_t y) {
    lastMouse_ = QPoint(int(x), int(y));
    return ButtonDown(x, y);
  };
  Events.MouseMove = [this](int64_t x, int64_t y) { lastMouse_ = QPoint(int(x), int(y)); };
  Events.InputValue = [this](const QString& member, int64_t value) { return InputValue(member, value); };
}

OrvelSingleViewPanel::~OrvelSingleViewPanel() { DropLoader(); }

int64_t OrvelSingleViewPanel::Count() { return CrFolder()->Count(); }

std::shared_ptr<OrvelFolder> OrvelSingleViewPanel::CrFolder() {
  return folder_ ? folder_ : MakeFile<OrvelFolder>();
}

void OrvelSingleViewPanel::SetFolder(std::shared_ptr<OrvelFolder> folder) {
  folder_ = std::move(folder);
  // Forgetting the last item makes the next Redraw load afresh, even if the new folder has the
  // same item at this number.
  lastF_.reset();
}

void OrvelSingleViewPanel::DropLoader() {
  if (loader_) loader_->ReqCancel();
  loader_.reset();
}

QImage OrvelSingleViewPanel::OnBackground(const QImage& picture) const {
  if (picture.isNull()) return picture;
  // The view paints a picture over what it showed before: transparent parts would show the
  // previous item's picture under this item's name.
  QImage opaque(picture.size(), QImage::Format_ARGB32_Premultiplied);
  // Both images need the same ratio: a 200 pixel picture with ratio 2 measures 100 points, and
  // drawn on an image of ratio 1 it would fill only 100 of the 200 pixels.
  opaque.setDevicePixelRatio(picture.devicePixelRatio());
  opaque.fill(BackgroundColor);
  QPainter(&opaque).drawImage(0, 0, picture);
  return opaque;
}

void OrvelSingleViewPanel::Redraw() {
  const std::shared_ptr<OrvelFile> item = CrFolder()->GetContentsAtNum(firstNum_);
  if (!item) {
    lastF_.reset();
    SetImage(QImage());
    DropLoader();
    state_ = ShownState::Empty;
    Invalidate();
    return;
  }

  // The same item counts as changed only when its file is there with another time; a file gone
  // from the disk keeps the last picture.
  std::optional<double> time = SingleViewFileTime(*item);
  // For the same item with a stored time of 100, a file time of 105 loads again, 100 only fits and
  // repaints, and no time at all keeps what is shown.
  const bool changed = item != lastF_ || (time && *time != lastModif_);
  if (!changed) {
    Fit();
    Invalidate();
    return;
  }

  // Stored even when the file turns out to be missing, so repeated redraws of that item do not
  // clear and rebuild the view.
  lastF_ = item;
  SetImage(QImage());
  DropLoader();
  if (!item->Exists() || !time) {
    state_ = ShownState::Empty;
    Fit();
    Invalidate();
    return;
  }

  lastModif_ = *time;
  const int side = Numbers::ToInt32(std::min(width() * 0.5, height() * 0.5));
  QImage placeholder = OrvelFileView::GetDefaultImgView(side, side, item);
  if (placeholder.isNull()) placeholder = item->Icon(side, true);
  SetImage(OnBackground(placeholder));
  Fit();
  SelectNone();
  state_ = ShownState::Loading;

  if (const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface()) {
    loader_ = PictureEditService::Get()->MakeOpenImage(item->FolderItem());
    if (loader_) {
      // A picture that cannot be shown keeps its placeholder: nothing to tell.
      loader_->SetTelling(Task::Telling::Quiet);
      // Held by QPointer: a panel deleted meanwhile gets no call.
      loader_->SetOnFinish([panel = QPointer<OrvelSingleViewPanel>(this)] {
        if (panel) panel->OnImageLoaded();
      });
      // Posted last: loader_ and the finish call must be in place by then, since OnImageLoaded
      // looks for the task in loader_ and a quick end would otherwise go unnoticed.
      viewer->PostTask(loader_);
    }
  }
  Fit();
  Invalidate();
}

void OrvelSingleViewPanel::OnImageLoaded() {
  // The current loader, never the one that called: a replaced loader's call finds another one
  // here, still running, or none.
  const std::shared_ptr<Task> loader = loader_;
  // Say item A's loader was replaced by B's. A late call from A finds B unfinished and leaves; if
  // B has just finished, the call shows B's picture and B's own call then finds loader_ empty.
  if (!loader || !loader->IsFinished() || loader->IsCanceled()) return;
  loader_.reset();
  const QImage picture = PictureObject::FromVariant(loader->ResultOfTask());
  if (picture.isNull()) return;  // missing, unreadable or no picture: the placeholder stays
  SetImage(picture);
  Fit();
  SelectNone();
  state_ = ShownState::Shown;
  Invalidate();
}

int64_t OrvelSingleViewPanel::InputValue(const QString& member, int64_t value) {
  QString prompt;
  if (member == QLatin1String("w"))
    prompt = MC::SelectionWidth();
  else if (member == QLatin1String("h"))
    prompt = MC::SelectionHeight();
  else
    return 0;
  const QString answer =
      ModMessage::Msg_GetUserInputValue(QString::number(value), prompt, QStringLiteral("px"), window());
  return Numbers::ToInt64(Numbers::Val(answer));
}

// ---- Buttons ----

void OrvelSingleViewPanel::MakeButtons() {
  toolButtons_ = std::make_shared<MivoImgViewButtonLine>();
  toolButtons_->Position = 0;
  toolButtons_->Align = 1;
  // The order is a contract: ButtonOf turns a Button value into a position here and ButtonDown
  // turns a position back into a Button, so a caption moved or added must be matched in the enum.
  for (const QString& caption : {MC::Copy(), MC::Open(), MC::OpenInEditWindow(), MC::BackToList(), MC::Icon_Previous(),
                                 MC::Icon_Next()})
    toolButtons_->Buttons.push_back(std::make_shared<MivoImgViewButton>(caption, nullptr, QString(), 12));
}

std::shared_ptr<MivoImgViewButton> OrvelSingleViewPanel::ButtonOf(Button button) const {
  if (!toolButtons_) return nullptr;
  return toolButtons_->Buttons.at(size_t(button));
}

void OrvelSingleViewPanel::SetButtonVisible() {
  if (!toolButtons_) return;
  const Coordinates::sRect selection = Selection();
  const bool exists = lastF_ && lastF_->Exists();
  const std::filesystem::path item = exists ? lastF_->FolderItem() : std::filesystem::path();
  const int64_t n = FirstNum();
  ButtonOf(Button::Copy)->Visible = selection.w >= 1 && selection.h >= 1;
  ButtonOf(Button::Open)->Visible = exists && FileFacts::IsFolder(item);
  ButtonOf(Button::OpenInEditWindow)->Visible = exists && BasicFileInfo::FInfo_IsImageFile(item);
  ButtonOf(Button::BackToList)->Visible = true;
  // In a folder of 5, item 1 offers only Next, item 5 only Previous and item 3 both.
  ButtonOf(Button::Previous)->Visible = n > 1;
  ButtonOf(Button::Next)->Visible = n < Count();
}

void OrvelSingleViewPanel::DrawButton(QPainter& g) {
  if (!toolButtons_) return;
  SetButtonVisible();
  toolButtons_->DrawButtons(this, &g);
}

bool OrvelSingleViewPanel::ButtonDown(int64_t x, int64_t y) {
  setFocus(Qt::MouseFocusReason);
  if (!toolButtons_) return false;
  const std::shared_ptr<MivoImgViewButton> hit = toolButtons_->ButtonAt(x, y);
  if (!hit) return false;
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  if (!viewer) return false;
  const auto place = std::find(toolButtons_->Buttons.begin(), toolButtons_->Buttons.end(), hit);
  const auto button = Button(place - toolButtons_->Buttons.begin());
  if (button == Button::Open) {
    const std::filesystem::path target = lastF_ && lastF_->Exists() ? lastF_->TrueFolderItem() : std::filesystem::path();
    if (!FileFacts::IsFolder(target)) return false;
    // With Alt the folder opens in a new viewer: this tab's state stays as it is.
    if (!viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(target))) return true;
    // Asked for after Open, so that the flag lands on the entry just opened and not on the one
    // being left.
    if (const std::shared_ptr<ViewerStatus> status = viewer->Status()->GetStatus()) status->SingleView = true;
    // The open has already redrawn the window as a grid; show the new entry as it stands.
    viewer->Redraw(true);
    return true;
  }
  RunButton(button);
  return true;
}

// Needs a viewer: Previous and Next use it unchecked, which holds because ButtonDown returns early
// without one. The window behind it may be missing, so that pointer is tested.
void OrvelSingleViewPanel::RunButton(Button button) {
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  switch (button) {
    case Button::Copy: {
      const QImage part = SelectionImage();
      ClipboardPicture::Write(part, lastF_ ? lastF_->FolderItem() : std::filesystem::path());
      break;
    }
    case Button::OpenInEditWindow:
      if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_Open();
      break;
    case Button::BackToList: BackToList(); break;
    case Button::Previous:
    case Button::Next:
      viewer->SelectAtNum(FirstNum() + (button == Button::Next ? 1 : -1), false, true);
      viewer->Redraw(true);
      break;
    case Button::Open: break;
  }
}

void OrvelSingleViewPanel::BackToList() {
  if (PanelRequestsIF* window = PanelRequestsOf(ViewerSelfInterface())) window->PanelRequest_ShowGrid();
}

void OrvelSingleViewPanel::UpdateCursor() {
  // While a mouse button is held the base class chooses the cursor, so a drag passing over a tool
  // button does not turn it into a finger. lastMouse_ is empty until the first mouse event.
  const bool buttonHeld = InputState::Current()->MouseButtons() != Qt::NoButton;
  if (!buttonHeld && toolButtons_ && lastMouse_ && toolButtons_->ButtonAt(lastMouse_->x(), lastMouse_->y())) {
    SetCursorShape(CursorShape::FingerPointer);
    return;
  }
  MivoImgViewEdit::UpdateCursor();
}

// ---- Keys ----

bool OrvelSingleViewPanel::PostKeyEvent(const QString& key) {
  using namespace PanelKeys;
  // Answers true only when a plain arrow had an item to go to; other keys may act and still answer
  // false. An arrow with both Ctrl and Shift is treated as a plain arrow.
  if (key.isEmpty()) return false;
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  const Qt::KeyboardModifiers modifiers = InputState::Current()->KeyboardModifiers();
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool back = key == Key(kLeft) || key == Key(kUp);
  const bool forward = key == Key(kRight) || key == Key(kDown);

  PanelRequestsIF* const window = PanelRequestsOf(viewer);
  if (key == Key(kReturn)) {
    if (window) window->PanelRequest_Open();
  } else if ((back || forward) && command && !shift) {
    if (!viewer) return false;
    if (key == Key(kLeft))
      BackToList();
    else if (key == Key(kRight))
      viewer->History_Prev();
    else if (key == Key(kUp)) {
      if (PanelFolders::ParentToOpen(CrFolder())) BackToList();
    } else if (window) {
      window->PanelRequest_Open();
    }
  } else if (back || forward) {
    const int64_t n = FirstNum();
    // 0 means no move, so the list does not wrap: with 5 items, back from 1 and forward from 5
    // give 0, while back from 3 gives 2.
    const int64_t target = back ? (n >= 2 ? n - 1 : 0) : (n < Count() ? n + 1 : 0);
    if (target != 0) {
      if (viewer && viewer->SelectAtNum(target, false, true)) viewer->Redraw(true);
      return true;
    }
  } else if ((key == Key(kBackspace) && command) || key == Key(kDelete)) {
    // This case stands before plain Backspace, which would otherwise take Ctrl+Backspace and go
    // back to the list.
    if (window) window->PanelRequest_Trash();
  } else if (key == Key(kBackspace)) {
    BackToList();
  } else if (key == QStringLiteral(" ") || key == Key(kIdeographicSpace)) {
    if (window) window->PanelRequest_QuickLook();
  }
  return false;
}

void OrvelSingleViewPanel::keyPressEvent(QKeyEvent* event) {
  const QString key = PanelKeys::KeyString(*event);
  if (key.isEmpty()) {
    event->ignore();
    return;
  }
  // The press is the panel's even when it answers false (Return, the Ctrl keys): the window
  // would forward an ignored key to PostKeyEvent and run its action a second time.
  PostKeyEvent(key);
  event->accept();
}

void OrvelSingleViewPanel::inputMethodEvent(QInputMethodEvent* event) {
  // A full-width space typed through an input method arrives as committed text, not as a key
  // press; it is handed on so that it asks for quick look like the ordinary space. Other text goes
  // to the base class.
  if (event->commitString() == PanelKeys::Key(PanelKeys::kIdeographicSpace)) {
    PostKeyEvent(event->commitString());
    event->accept();
    return;
  }
  MivoImgViewEdit::inputMethodEvent(event);
}
