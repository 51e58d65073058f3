#pragma once
// The picture resizer test window: a PictureResizer rule edited by hand and tried on a picture
// file. Shows the source reduced into a small box with its size, and the rule's result framed in
// a one-pixel grey outline in a zoomable view, with the two sizes the rule computes (the result's
// and the one the source is drawn at). Sizes the rule cannot make show a framed "No Image"
// placeholder, the sizes still written. The menus and fields are read only at an update ("Open"
// or "Update"); changing the unit converts the fields between pixels and percent of the source.
// Writes no files and keeps nothing after it closes. Main thread only.
#include "picedit/PictureResizer.h"
#include "sandbox/SandboxWindow.h"

#include <QImage>

class MivoImgView;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class SandboxCanvas;

class WinDebugSandbox_PicResizer : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandbox_PicResizer();
  static WinDebugSandbox_PicResizer* Instance() { return SandboxInstance<WinDebugSandbox_PicResizer>(); }

  // Applies the controls to the rule and shows its result; nothing before a picture is open.
  void UpdateResize();

  const QImage& OrgP() const { return OrgP_; }
  const QImage& ResP() const { return ResP_; }
  const PictureResizer& Resizer() const { return Resizer_; }

 private:
  void PushButton1_Action();
  void PopUnit_Change();
  void Slider1_ValueChanged();

  QImage OrgP_;
  QImage ResP_;
  PictureResizer Resizer_;

  SandboxCanvas* CanSource = nullptr;
  MivoImgView* CanResult = nullptr;
  QComboBox* PopResizeMethod = nullptr;
  QComboBox* PopClipMethod = nullptr;
  QComboBox* PopUnit = nullptr;
  QLineEdit* TFWidth = nullptr;
  QLineEdit* TFHeight = nullptr;
  QLabel* STSourceWidth = nullptr;
  QLabel* STSourceHeight = nullptr;
  QLabel* STResultWidth = nullptr;
  QLabel* STResultHeight = nullptr;
  QSlider* Slider1 = nullptr;
};
