#include "sandbox/WinDebugSandBox_Picture.h"

#include "core/DialogService.h"
#include "core/Math.h"
#include "osbridge/OSLib.h"
#include "picview/MivoImgView.h"

#include <QImage>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>

namespace {

int SaturatedBarInt(int64_t value) { return int(std::clamp<int64_t>(value, Math::INTMIN, Math::INTMAX)); }

// Widens the range first, so that the value is never cut by the old one, then narrows it to
// the view's: the bar shows the view's offset itself.
void MatchBarToView(QScrollBar* bar, int64_t value, int64_t minimum, int64_t maximum) {
  bar->setRange(int(Math::INTMIN), int(Math::INTMAX));
  bar->setValue(SaturatedBarInt(value));
  bar->setRange(SaturatedBarInt(minimum), SaturatedBarInt(maximum));
}

void SetUpPictureBar(QScrollBar* bar) {
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setSingleStep(1);
  bar->setPageStep(20);
  bar->setTracking(true);
  bar->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

WinDebugSandBox_Picture::WinDebugSandBox_Picture()
    : SandboxWindow({QStringLiteral("名称未設定"), QSize(552, 462), QSize(64, 64), QSize(32000, 32000), true}) {
  // The view is a control of its own kind: placed and locked here, first in the tab order.
  ImgView = new MivoImgView(Content());
  PlaceControl(ImgView, {SandboxControlKind::Canvas, "ImgView", QRect(20, 19, 494, 374), "", ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom});

  AddControls({
      {SandboxControlKind::ScrollBar, "SBY", QRect(516, 19, 16, 374), "",
       ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom},
      {SandboxControlKind::ScrollBar, "SBX", QRect(20, 394, 494, 16), "",
       ControlAnchors::Left | ControlAnchors::Right | ControlAnchors::Bottom},
      {SandboxControlKind::PushButton, "PushButton1", QRect(452, 429, 80, 20), "Open",
       ControlAnchors::Right | ControlAnchors::Bottom},
      {SandboxControlKind::Slider, "Slider1", QRect(30, 433, 220, 16), "", ControlAnchors::Bottom},
  });
  SBY = Control<QScrollBar>("SBY");
  SBX = Control<QScrollBar>("SBX");
  Slider1 = Control<QSlider>("Slider1");
  SetUpPictureBar(SBY);
  SetUpPictureBar(SBX);
  Slider1->setRange(5, 300);
  Slider1->setValue(100);
  Slider1->setSingleStep(1);
  Slider1->setPageStep(20);

  On(SBY, &QScrollBar::valueChanged, [this] { SBY_ValueChanged(); });
  On(SBX, &QScrollBar::valueChanged, [this] { SBX_ValueChanged(); });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  On(Slider1, &QSlider::valueChanged, [this] { Slider1_ValueChanged(); });
}

void WinDebugSandBox_Picture::PushButton1_Action() {
  const std::filesystem::path file = DialogService::Current()->AskOpenFile({}, this);
  if (file.empty()) return;
  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
  if (picture.isNull()) return;
  // Scale and offsets stay: a new picture comes at the slider's current scale.
  ImgView->SetImage(picture);
  UpdateImgView();
}

void WinDebugSandBox_Picture::Slider1_ValueChanged() {
  ImgView->SetResizeScale(double(Slider1->value()) / 100.0);
  UpdateImgView();
}

void WinDebugSandBox_Picture::SBX_ValueChanged() {
  if (SBX->value() == ImgView->ScrollX()) return;
  ImgView->SetScrollX(SBX->value());
  UpdateImgView();
}

void WinDebugSandBox_Picture::SBY_ValueChanged() {
  if (SBY->value() == ImgView->ScrollY()) return;
  ImgView->SetScrollY(SBY->value());
  UpdateImgView();
}

void WinDebugSandBox_Picture::UpdateImgView() {
  ImgView->Redraw();
  MatchBarToView(SBX, ImgView->ScrollX(), ImgView->ScrollXMinimum(), ImgView->ScrollXMaximum());
  MatchBarToView(SBY, ImgView->ScrollY(), ImgView->ScrollYMinimum(), ImgView->ScrollYMaximum());
}

void WinDebugSandBox_Picture::resizeEvent(QResizeEvent* event) {
  SandboxWindow::resizeEvent(event);
  // The size given at the first show is no resize: the bars keep their record until an update.
  if (!SBY || !event->oldSize().isValid()) return;
  // Live: the view has followed the window through its locks, so its ranges are new.
  ErrMng::Guarded([this] { UpdateImgView(); });
}
