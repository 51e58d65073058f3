#include "sandbox/WinDebugSandBox_OpenPicture.h"

#include "core/Clock.h"
#include "core/DialogService.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "picview/MivoImgView.h"

#include <QPushButton>

WinDebugSandBox_OpenPicture::WinDebugSandBox_OpenPicture()
    : SandboxWindow({QStringLiteral("名称未設定"), QSize(600, 400), QSize(64, 64), QSize(32000, 32000), true}),
      coreGraphics_(&OSLib::OpenAsPictureByCoreGraphics),
      quickLook_(&OSLib::OpenAsPictureByQuickLook) {
  // The view is a control of its own kind: placed and locked here, first in the order. Its
  // record settings are the view's defaults; it takes no keyboard focus.
  View = new MivoImgView(Content());
  View->setFocusPolicy(Qt::NoFocus);
  PlaceControl(View, {SandboxControlKind::Canvas, "View", QRect(20, 14, 560, 327), "", ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom});

  AddControls({
      {SandboxControlKind::PushButton, "PushButton1", QRect(268, 361, 127, 20), "CoreGraphics"},
      {SandboxControlKind::PushButton, "PushButton2", QRect(419, 360, 127, 20), "Quicklook"},
  });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { OpenWith(coreGraphics_); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { OpenWith(quickLook_); });
}

void WinDebugSandBox_OpenPicture::SetLoaders(Loader coreGraphics, Loader quickLook) {
  coreGraphics_ = std::move(coreGraphics);
  quickLook_ = std::move(quickLook);
}

void WinDebugSandBox_OpenPicture::OpenWith(const Loader& loader) {
  const std::filesystem::path file = DialogService::Current()->AskOpenFile({}, this);
  if (file.empty()) return;
  // The loader alone is timed: neither the dialog nor the message nor the drawing.
  const int64_t start = Clock::Microseconds();
  const QImage picture = loader(file);
  if (picture.isNull()) {
    ShowSandboxMessage(MC::FillMsg(MC::Msg_Fail(), {MC::Act_OpenFile()}));
    return;
  }
  const int64_t end = Clock::Microseconds();
  ShowSandboxMessage(QString::number(double(end - start) / 1000) + QStringLiteral("ms"));
  // Only once the time has been read: the picture, fitted and never enlarged.
  View->SetImage(picture);
  View->SetScalAuto(1.0);
  View->Redraw();
}
