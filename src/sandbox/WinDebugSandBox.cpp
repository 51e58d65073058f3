/*
 * Lays out the launcher's buttons and connects them in two ways. Buttons listed in
 * TestWindowButtons open a window class by name through SandboxRegistration; the remaining ones
 * run a probe method of this class. Both go through On, so their handlers run guarded. The
 * key-code probe takes a third path: an event filter on TextField1 turns a key press into a string
 * and hands it to TextField1_KeyDown, which writes to LbKey. Controls are found by their record's
 * name, so the names in the tables and in the lookups must agree.
 */
#include "sandbox/WinDebugSandBox.h"

#include "sandbox/SandboxRegistration.h"

#include "app/App.h"
#include "core/DebugStopwatch.h"
#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "export/WinCreateIcon.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/PanelKeys.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"
#include "widgets/WindowOrder.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Kind = SandboxControlKind;
constexpr int kNoLocks = ControlAnchors::None;
constexpr int kLeftTop = ControlAnchors::Left | ControlAnchors::Top;
constexpr int kLeftBottom = ControlAnchors::Left | ControlAnchors::Bottom;

}  // namespace

// The record leaves resizable at false, so the content is fixed at 408 x 533 and the record's
// minimum and maximum are not read.
WinDebugSandBox::WinDebugSandBox() : SandboxWindow({QStringLiteral("デバッグメニュー"), QSize(408, 533)}) {
  // A new button needs a record here and also either an entry in TestWindowButtons or a connection
  // below; without one of them a press does nothing. The bevel buttons and labels take no focus,
  // which leaves PushButton1 and then TextField1 in the tab order.
  AddControls({
      {Kind::BevelButton, "BevelButton1", QRect(42, 20, 156, 22), "Rect", kNoLocks},
      {Kind::BevelButton, "BevelButton2", QRect(42, 55, 156, 22), "Picture", kNoLocks},
      {Kind::BevelButton, "BevelButton3", QRect(42, 92, 156, 22), "Style", kNoLocks},
      {Kind::BevelButton, "BevelButton4", QRect(42, 128, 156, 22), "Report", kNoLocks},
      {Kind::BevelButton, "BevelButton5", QRect(42, 165, 156, 22), "VersionCheck", kNoLocks},
      {Kind::BevelButton, "BevelButton6", QRect(42, 201, 156, 22), "PictureResizer", kNoLocks},
      {Kind::BevelButton, "BevelButton7", QRect(42, 239, 80, 22), "Tween", kNoLocks},
      {Kind::BevelButton, "BevelButton8", QRect(125, 239, 73, 22), "Tween2", kNoLocks},
      {Kind::BevelButton, "BevelButton9", QRect(42, 273, 156, 22), "OFView", kNoLocks},
      {Kind::BevelButton, "BevelButton10", QRect(42, 472, 80, 22), "Start", ControlAnchors::Bottom},
      {Kind::BevelButton, "BevelButton11", QRect(125, 472, 73, 22), "Stop", ControlAnchors::Bottom},
      {Kind::Label, "Label1", QRect(42, 449, 125, 20), "DebugStopwatch : ", kLeftBottom},
      {Kind::BevelButton, "BevelButton12", QRect(42, 307, 156, 22), "CoreImage", kNoLocks},
      {Kind::BevelButton, "BevelButton13", QRect(42, 383, 156, 22), "Work", kNoLocks},
      {Kind::PushButton, "PushButton1", QRect(42, 417, 185, 20), "Rumtime.ObjectCount", kLeftTop},
      {Kind::BevelButton, "BevelButton14", QRect(42, 341, 156, 22), "Attr", kNoLocks},
      {Kind::BevelButton, "BevelButton15", QRect(210, 20, 156, 22), "PictureViewer", kNoLocks},
      {Kind::BevelButton, "BevelButton16", QRect(210, 55, 156, 22), "OpenPicture", kNoLocks},
      {Kind::BevelButton, "BevelButton17", QRect(210, 92, 156, 22), "SlideShow", kNoLocks},
      {Kind::BevelButton, "BevelButton18", QRect(210, 128, 156, 22), "SavePanel", kNoLocks},
      {Kind::BevelButton, "BevelButton19", QRect(210, 165, 156, 22), "Alias", kNoLocks},
      {Kind::BevelButton, "BevelButton20", QRect(210, 201, 156, 22), "UIRespChecker", kNoLocks},
      {Kind::BevelButton, "BevelButton21", QRect(210, 239, 156, 22), "HisSearch", kNoLocks},
      {Kind::BevelButton, "BevelButton22", QRect(210, 273, 156, 22), "NSWindow", kNoLocks},
      {Kind::Label, "Label2", QRect(210, 449, 125, 20), "KeyCode:", kLeftBottom},
      {Kind::TextField, "TextField1", QRect(210, 472, 53, 22), "", kLeftTop},
      {Kind::Label, "LbKey", QRect(275, 472, 91, 20), "-", kLeftBottom},
      {Kind::BevelButton, "BevelButton23", QRect(210, 307, 156, 22), "BallonWindow", kNoLocks},
      {Kind::BevelButton, "BevelButton24", QRect(210, 341, 156, 22), "CreateIcon", kNoLocks},
      {Kind::BevelButton, "BevelButton25", QRect(210, 383, 156, 22), "Label", kNoLocks},
  });

  // A class missing from the launcher table has its button disabled rather than a button that
  // does nothing.
  for (const TestWindowButton& entry : TestWindowButtons()) {
    // The name must belong to a button made above: Control gives nullptr for an unknown name or
    // another type, and the result is used at once.
    auto* button = Control<QPushButton>(QString::fromLatin1(entry.button));
    const QString className = QString::fromLatin1(entry.className);
    // Asked once, while the launcher is being built. A class added to the table later gets its
    // button enabled only in a launcher made after that.
    button->setEnabled(SandboxRegistration::HasWindow(className));
    // The class name is captured by value, because the local string is gone by the time the button
    // is pressed.
    On(button, &QPushButton::clicked, [className] { SandboxRegistration::ShowWindow(className); });
  }

  // The buttons that TestWindowButtons leaves out are connected by hand, each to its own method. A
  // button that stood in both places would run both handlers on one press.
  On(Control<QPushButton>("BevelButton10"), &QPushButton::clicked, [this] { BevelButton10_Action(); });
  On(Control<QPushButton>("BevelButton11"), &QPushButton::clicked, [this] { BevelButton11_Action(); });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  On(Control<QPushButton>("BevelButton15"), &QPushButton::clicked, [this] { BevelButton15_Action(); });
  On(Control<QPushButton>("BevelButton17"), &QPushButton::clicked, [this] { BevelButton17_Action(); });
  On(Control<QPushButton>("BevelButton24"), &QPushButton::clicked, [this] { BevelButton24_Action(); });
  On(Control<QPushButton>("BevelButton25"), &QPushButton::clicked, [this] { BevelButton25_Action(); });
  // As a filter the launcher sees each key press before the field does.
  Control<QLineEdit>("TextField1")->installEventFilter(this);
}

const std::vector<WinDebugSandBox::TestWindowButton>& WinDebugSandBox::TestWindowButtons() {
  // Pairs the control's name, not its caption, with the class to open. The two texts can differ
  // widely: BevelButton20 is captioned UIRespChecker and opens WinDebugSandBox_CheckUIBlocking.
  // The class name is passed on exactly as spelled here, including the small b in
  // WinDebugSandbox_PicResizer.
  static const std::vector<TestWindowButton> buttons = {
      {"BevelButton1", "WinDebugSandBox_Rect"},
      {"BevelButton2", "WinDebugSandBox_Picture"},
      {"BevelButton3", "WinDebugSandBox_Style"},
      {"BevelButton4", "WinDebugSandBox_Report"},
      {"BevelButton5", "WinDebugSandBox_VerCheck"},
      {"BevelButton6", "WinDebugSandbox_PicResizer"},
      {"BevelButton7", "WinDebugSandBox_Tween"},
      {"BevelButton8", "WinDebugSandBox_Tween2"},
      {"BevelButton9", "WinDebugSandBox_OFView"},
      {"BevelButton12", "WinDebugSandBox_CoreImage"},
      {"BevelButton13", "WinDebugSandBox_Work"},
      {"BevelButton14", "WinDebugSandBox_Attr"},
      {"BevelButton16", "WinDebugSandBox_OpenPicture"},
      {"BevelButton18", "WinDebugSandBox_SavePanel"},
      {"BevelButton19", "WinDebugSandBox_Alias"},
      {"BevelButton20", "WinDebugSandBox_CheckUIBlocking"},
      {"BevelButton21", "WinDebugSandBox_HisSearch"},
      {"BevelButton22", "WinDebugSandBox_NSWindow"},
      {"BevelButton23", "WinDebugSandBox_BallonWindow"},
  };
  return buttons;
}

// The event type is tested first, so the search for the field by name is made only for key presses
// and not for every event that passes.
bool WinDebugSandBox::eventFilter(QObject* watched, QEvent* event) {
  bool handled = false;
  if (event->type() == QEvent::KeyPress && watched == Control<QLineEdit>("TextField1")) {
    const QString key = PanelKeys::KeyString(*static_cast<QKeyEvent*>(event));
    // If the handler throws, Guarded keeps the exception from the event loop and handled stays
    // false, so the field still receives the key.
    ErrMng::Guarded([&] { handled = TextField1_KeyDown(key); });
  }
  return handled || SandboxWindow::eventFilter(watched, event);
}

// The stopwatch is reached through static calls and the launcher holds nothing of it, so Start and
// Stop need not come from the same launcher window.
void WinDebugSandBox::BevelButton10_Action() { DebugStopwatch::Start(); }

void WinDebugSandBox::BevelButton11_Action() { DebugStopwatch::StopAndReport(); }

void WinDebugSandBox::PushButton1_Action() { ShowSandboxMessage(QString::number(App::ObjectCount())); }

// Shows the first code point in decimal: "A" gives 65. The conversion to UCS-4 joins surrogate
// pairs, so U+1F600 gives 128512 and not its first half, 55357. Further characters in the string
// are ignored.
bool WinDebugSandBox::TextField1_KeyDown(const QString& key) {
  // A modifier alone brings no character: the label keeps what it shows.
  if (!key.isEmpty()) Control<QLabel>("LbKey")->setText(QString::number(key.toUcs4().value(0)));
  return false;
}

void WinDebugSandBox::BevelButton15_Action() {
  // A cancelled dialog still opens a viewer, on a file item without a target.
  const std::filesystem::path chosen = DialogService::Current()->AskOpenFile({}, this);
  // The result of Create is dropped; the launcher keeps no hold on the viewer.
  PictureViewerInterface::Create(std::make_shared<OrvelFile>(chosen));
}

void WinDebugSandBox::BevelButton17_Action() {
  // The slideshow's windows open first and hold it; on a failure below they stay open without
  // files, which is what this probe shows.
  const std::shared_ptr<MivoSlideshow> slideshow = MivoSlideshow::Create(nullptr);
  const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::GetFrontViewer();
  if (!viewer) {
    ShowSandboxMessage(QStringLiteral("No FolderViewer"));
    return;
  }
  // A missing selection and an empty one are treated alike: the message is shown and the slideshow
  // gets no files.
  const std::shared_ptr<OFList> selection = viewer->Folder()->Selection();
  if (!selection || selection->Count() == 0) {
    ShowSandboxMessage(QStringLiteral("No Img Selected"));
    return;
  }
  // The files are set before Show, so the slideshow already has its selection when it is asked to
  // show.
  slideshow->Settings()->SetFiles(selection);
  slideshow->Show();
}

void WinDebugSandBox::BevelButton24_Action() {
  // Shown without parent, files or maker: its preview draws nothing and its buttons only hide it.
  WindowOrder::ShowInFront(WinCreateIcon::Instance());
}

// Only brings up the open dialog; the chosen path is dropped and a cancel has no effect.
void WinDebugSandBox::BevelButton25_Action() { DialogService::Current()->AskOpenFile({}, this); }
