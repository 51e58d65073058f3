#pragma once
// WinMivoSlideSetting is the dialog that edits one slideshow's settings: manual or automatic
// advance and its interval, full screen, repeat, background colour, the transition and its
// length. A small preview plays the chosen transition between the two sample pictures shipped
// in the data folder ("Data/sampleimg1.jpg", "Data/sampleimg2.jpg"; a missing one gives a plain
// slide), so the user sees effect, length and colour before accepting.
//
// ShowSettingModal loads the settings, runs the dialog modally and, on OK only, writes the
// controls back into the same object; Cancel, Escape and the close box leave it untouched. The
// preview restarts on every change of the selected transition and once when the length
// slider's button is released (within 10 s of the press); a new colour shows from the next
// preview. One dialog serves one ShowSettingModal: the caller makes a new one each time.
//
// Main thread only.
#include "core/CallbackTarget.h"

#include <QDialog>

#include <memory>

class ColorWell;
class MivoSlideView;
class MivoSlideshowSettings;
class OrvelFile;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

class WinMivoSlideSetting : public QDialog, public CallbackTarget {
 public:
  // Hidden, with the sample pictures loaded.
  explicit WinMivoSlideSetting(QWidget* parent = nullptr);
  ~WinMivoSlideSetting() override;

  // True when the user pressed OK (the settings then hold the dialog's values); false for
  // Cancel, the close box, or null settings (then nothing is shown).
  bool ShowSettingModal(const std::shared_ptr<MivoSlideshowSettings>& settings);
  // Plays the selected transition, with the chosen colour and length, to the next sample.
  void UpdatePreview();

  // The label text of a slider value in milliseconds: the seconds cut to tenths.
  static QString TimeLabel(int milliseconds);

  QButtonGroup* RBNext() const { return RBNext_; }
  QCheckBox* CBFullScreen() const { return CBFullScreen_; }
  QCheckBox* CBRepeat() const { return CBRepeat_; }
  QSlider* SlInterval() const { return SlInterval_; }
  QSlider* SlTransitionLen() const { return SlTransitionLen_; }
  QLabel* STInterval() const { return STInterval_; }
  QLabel* STTransitionLen() const { return STTransitionLen_; }
  ColorWell* CWBackColor() const { return CWBackColor_; }
  QListWidget* LBTransition() const { return LBTransition_; }
  MivoSlideView* CanPreview() const { return CanPreview_; }
  QPushButton* OKButton() const { return PushButton1_; }
  QPushButton* CancelButton() const { return PushButton3_; }
  // The sample the next preview shows.
  const std::shared_ptr<OrvelFile>& NextSample() const { return OFSampleImg2; }

  const MethodTable& CallbackMethods() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Event_Open();
  void SlTransitionLen_MouseDown();

  bool IsSelectedOK = false;
  std::shared_ptr<OrvelFile> OFSampleImg1;
  std::shared_ptr<OrvelFile> OFSampleImg2;

  QButtonGroup* RBNext_ = nullptr;
  QCheckBox* CBFullScreen_ = nullptr;
  QCheckBox* CBRepeat_ = nullptr;
  QSlider* SlInterval_ = nullptr;
  QSlider* SlTransitionLen_ = nullptr;
  QLabel* STInterval_ = nullptr;
  QLabel* STTransitionLen_ = nullptr;
  ColorWell* CWBackColor_ = nullptr;
  QWidget* Separator1_ = nullptr;
  QListWidget* LBTransition_ = nullptr;
  MivoSlideView* CanPreview_ = nullptr;
  QPushButton* PushButton1_ = nullptr;  // OK
  QPushButton* PushButton3_ = nullptr;  // Cancel
};
