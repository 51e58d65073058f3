#include "sandbox/WinDebugSandBox_CoreImage.h"

#include "browser/ControlAnchors.h"
#include "core/DialogService.h"
#include "coreimage/RbCITransitionSubFilter.h"
#include "files/OrvelFile.h"
#include "sandbox/SandboxCanvas.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/SlideshowTransitions.h"

#include <QCheckBox>
#include <QPushButton>

WinDebugSandBox_CoreImage::WinDebugSandBox_CoreImage()
    : SandboxWindow({QStringLiteral("CoreImage"), QSize(743, 495), QSize(64, 64), QSize(32000, 32000), true}) {
  // The slide view is no control kind of the frame: placed and anchored here, first in order.
  SView_ = new MivoSlideView(Content());
  SView_->setFocusPolicy(Qt::NoFocus);
  SView_->BackgroundColor = QColor(128, 128, 128);
  SView_->TransitionLength = 3.0;
  PlaceControl(SView_, {SandboxControlKind::Canvas, "SView", QRect(20, 14, 515, 450), "", ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom});

  using K = SandboxControlKind;
  constexpr int kTopRight = ControlAnchors::Top | ControlAnchors::Right;
  AddControls({
      {K::Canvas, "OFView1", QRect(549, 15, 100, 100), "", kTopRight},
      {K::PushButton, "PushButton1", QRect(656, 97, 67, 20), "select", kTopRight},
      {K::Canvas, "OFView2", QRect(549, 132, 100, 100), "", kTopRight},
      {K::PushButton, "PushButton2", QRect(656, 214, 67, 20), "select", kTopRight},
      {K::PushButton, "PushButton3", QRect(549, 444, 80, 20), "Change", ControlAnchors::Right | ControlAnchors::Bottom},
      {K::CheckBox, "CBSubFilter", QRect(549, 246, 100, 20), "SubFilter"},
  });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { SelectFile(OF1, QStringLiteral("OFView1")); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { SelectFile(OF2, QStringLiteral("OFView2")); });
  On(Control<QPushButton>("PushButton3"), &QPushButton::clicked, [this] { PushButton3_Action(); });
}

void WinDebugSandBox_CoreImage::SelectFile(std::shared_ptr<OrvelFile>& slot, const QString& canvasName) {
  const std::filesystem::path chosen = DialogService::Current()->AskOpenFile({}, this);
  if (chosen.empty()) return;
  slot = MakeFile<OrvelFile>(chosen);
  auto* canvas = Control<SandboxCanvas>(canvasName);
  // Null (no thumbnail) clears the canvas.
  canvas->SetBackdrop(slot->Preview(canvas->width(), canvas->height(), true));
}

void WinDebugSandBox_CoreImage::PushButton3_Action() {
  if (!SView_->Transition) SView_->Transition = std::make_shared<RbCIDissolveTransition>();
  // A fresh sub-filter at every press while the box is on.
  if (Control<QCheckBox>("CBSubFilter")->isChecked())
    SView_->Transition->SetSubFilter(std::make_shared<RbCoreImage::RbCICrystallizeSubFilter>(50));
  else
    SView_->Transition->SetSubFilter(nullptr);
  // With Alt held the view closes this window; its deletion waits for the event loop, so the
  // rest of this handler still runs on a live window.
  if (ImageIndex != 0) {
    SView_->ChangeImage(OF1);
    ImageIndex = 0;
  } else {
    SView_->ChangeImage(OF2);
    ImageIndex = 1;
  }
}
