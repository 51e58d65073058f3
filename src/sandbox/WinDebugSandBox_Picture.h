#pragma once
// The picture view test window: a picture file shown in a MivoImgView, zoomed by a slider and
// scrolled by two scroll bars that follow the view's own offsets and ranges. The bars catch up
// with the view at each update (slider move, bar move, resize, new picture), not when the view
// is scrolled or zoomed with the mouse; the slider never follows the view's scale. Keeps nothing
// after it closes. Main thread only.
#include "sandbox/SandboxWindow.h"

class MivoImgView;
class QScrollBar;
class QSlider;

class WinDebugSandBox_Picture : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_Picture();
  static WinDebugSandBox_Picture* Instance() { return SandboxInstance<WinDebugSandBox_Picture>(); }

  // Redraws the view and brings both bars to the view's offsets and ranges.
  void UpdateImgView();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PushButton1_Action();
  void Slider1_ValueChanged();
  void SBX_ValueChanged();
  void SBY_ValueChanged();

  MivoImgView* ImgView = nullptr;
  QScrollBar* SBX = nullptr;
  QScrollBar* SBY = nullptr;
  QSlider* Slider1 = nullptr;
};
