/*
 * Builds the settings dialog at fixed positions, fills its controls from a settings object, runs
 * it modally and copies the controls back after OK. Each row of the transition list carries its
 * transition object as item data, which both the preview and the copying back read. The two length
 * sliders work in milliseconds, while the settings hold seconds. A preview starts from a change of
 * the list's selection, or from a press on the transition slider, which goes through the event
 * filter to a mouse watcher and comes back by name through the callback table.
 */
#include "slideshow/WinMivoSlideSetting.h"

#include "core/MivoCallback.h"
#include "core/Numbers.h"
#include "core/StringUtil.h"
#include "files/OrvelFile.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "widgets/ColorWell.h"
#include "widgets/MouseWatcher.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// The size the fixed child positions are laid out for; resizeEvent measures the window's growth
// from it.
constexpr int kWidth = 415;
constexpr int kHeight = 466;
// The row's transition, held by the row.
constexpr int kTransitionRole = Qt::UserRole + 1;

using TransitionPtr = std::shared_ptr<RbCoreImage::RbCITransition>;

// The parent owns the label. Its font is sized in pixels, like its frame, so the two keep their
// proportion whatever the screen's point size.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& frame, int pixels, bool bold) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  label->setFont(font);
  label->setGeometry(frame);
  return label;
}

// The range has to come before the value: a new QSlider spans 0 to 99, so an initial 1500 would be
// cut to 99. Tracking makes valueChanged arrive during a drag, which lets the time label follow
// the handle.
QSlider* MakeSlider(QWidget* parent, const QRect& frame, int minimum, int maximum, int initial) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setGeometry(frame);
  slider->setRange(minimum, maximum);
  slider->setValue(initial);
  slider->setSingleStep(1);
  slider->setPageStep(10);
  slider->setTracking(true);
  return slider;
}

// Null for no row, and also for a row without a stored transition, since value() then gives an
// empty pointer.
TransitionPtr RowTransition(const QListWidgetItem* row) {
  if (!row) return nullptr;
  return row->data(kTransitionRole).value<TransitionPtr>();
}

// A sample picture of the data folder; null when it is not there.
std::shared_ptr<OrvelFile> Sample(const std::filesystem::path& data, const char* name) {
  const std::filesystem::path item = data / name;
  // With an error code the check does not throw: a path that cannot be examined counts as no file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(item, error)) return nullptr;
  return MakeFile<OrvelFile>(item);
}

}  // namespace

// The signals are connected after the controls have their first values, so building the dialog
// starts no handler. The time labels hold the unfilled message until ShowSettingModal sets them.
WinMivoSlideSetting::WinMivoSlideSetting(QWidget* parent) : QDialog(parent) {
  setWindowTitle(MC::SlideShow_Setting());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  setSizeGripEnabled(true);

  MakeLabel(this, MC::NextImgMethod_c(), QRect(20, 16, 123, 15), 12, true);
  RBNext_ = new QButtonGroup(this);
  auto* manual = new QRadioButton(MC::Manual_ByKey(), this);
  manual->setGeometry(26, 42, 164, 20);
  auto* automatic = new QRadioButton(MC::Auto(), this);
  automatic->setGeometry(26, 65, 70, 20);
  // The ids are what ShowSettingModal goes by: 0 is manual, 1 is automatic.
  RBNext_->addButton(manual, 0);
  RBNext_->addButton(automatic, 1);
  // Milliseconds, 0.1 to 13 seconds.
  SlInterval_ = MakeSlider(this, QRect(41, 94, 149, 18), 100, 13000, 100);
  STInterval_ = MakeLabel(this, MC::NSec(), QRect(86, 120, 57, 20), 10, false);
  STInterval_->setAlignment(Qt::AlignCenter);

  MakeLabel(this, MC::Option_c(), QRect(233, 14, 100, 20), 12, true);
  CBFullScreen_ = new QCheckBox(MC::FullScreen(), this);
  CBFullScreen_->setGeometry(240, 42, 109, 20);
  CBFullScreen_->setChecked(true);
  CBRepeat_ = new QCheckBox(MC::LoopPlay(), this);
  CBRepeat_->setGeometry(240, 69, 101, 20);
  MakeLabel(this, MC::Background_c(), QRect(240, 101, 43, 19), 12, false);
  CWBackColor_ = new ColorWell(this);
  CWBackColor_->setGeometry(287, 99, 54, 20);
  CWBackColor_->SelColor = Qt::black;
  CWBackColor_->MsgAtSelectColor = QString();

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setGeometry(0, 152, kWidth, 4);
  // Kept as a member because resizeEvent stretches it.
  Separator1_ = separator;

  MakeLabel(this, MC::Effect_c(), QRect(20, 166, 106, 20), 12, true);
  LBTransition_ = new QListWidget(this);
  LBTransition_->setGeometry(26, 191, 129, 205);
  LBTransition_->setSelectionMode(QAbstractItemView::SingleSelection);
  LBTransition_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MakeLabel(this, MC::ChangeSpeed_c(), QRect(167, 191, 100, 20), 12, false);
  SlTransitionLen_ = MakeSlider(this, QRect(259, 194, 131, 18), 100, 10000, 1500);
  // The filter sees the press on the slider; SlTransitionLen_MouseDown then waits for the release.
  SlTransitionLen_->installEventFilter(this);
  STTransitionLen_ = MakeLabel(this, MC::NSec(), QRect(292, 216, 57, 20), 10, false);
  STTransitionLen_->setAlignment(Qt::AlignCenter);

  CanPreview_ = new MivoSlideView(this);
  CanPreview_->setGeometry(167, 248, 223, 148);
  CanPreview_->BackgroundColor = QColor(128, 128, 128);
  CanPreview_->TransitionLength = 3.0;
  // The preview takes no keys: Return and Escape belong to the dialog's buttons.
  CanPreview_->setFocusPolicy(Qt::NoFocus);

  PushButton3_ = new QPushButton(MC::Cancel(), this);
  PushButton3_->setGeometry(228, 426, 80, 20);
  PushButton1_ = new QPushButton(MC::OK(), this);
  PushButton1_->setGeometry(320, 426, 70, 20);
  PushButton1_->setDefault(true);
  PushButton1_->setAutoDefault(true);

  connect(SlInterval_, &QSlider::valueChanged, this,
          [this](int value) { STInterval_->setText(TimeLabel(value)); });
  connect(SlTransitionLen_, &QSlider::valueChanged, this,
          [this](int value) { STTransitionLen_->setText(TimeLabel(value)); });
  connect(LBTransition_, &QListWidget::itemSelectionChanged, this, [this] { UpdatePreview(); });
  // Hiding a modal dialog ends its exec(), so the flag has to be set first: it is all that tells
  // OK from the other ways out.
  connect(PushButton1_, &QPushButton::clicked, this, [this] {
    IsSelectedOK = true;
    hide();
  });
  connect(PushButton3_, &QPushButton::clicked, this, [this] { hide(); });

  Event_Open();
}

WinMivoSlideSetting::~WinMivoSlideSetting() = default;

// Cuts and does not round: 1990 gives floor(19.9) = 19, so 1.9 seconds, not 2.
QString WinMivoSlideSetting::TimeLabel(int milliseconds) {
  const double seconds = std::floor(milliseconds / 100.0) / 10.0;
  return MC::FillMsg(MC::NSec(), {Numbers::Format(seconds, QStringLiteral("0.#"))});
}

void WinMivoSlideSetting::Event_Open() {
  const std::filesystem::path folder = SpFolders::AppDataFolder();
  // Without a data folder both samples stay null, and UpdatePreview hands that null to the view.
  if (folder.empty()) return;
  const std::filesystem::path data = folder / "Data";
  OFSampleImg1 = Sample(data, "sampleimg1.jpg");
  OFSampleImg2 = Sample(data, "sampleimg2.jpg");
}

// Colour and length are loaded before the list is filled, because selecting the current
// transition's row already runs UpdatePreview, which reads both. Rows are appended and
// IsSelectedOK is not reset, so a second call on the same dialog would double the list and start
// from the first call's answer.
bool WinMivoSlideSetting::ShowSettingModal(const std::shared_ptr<MivoSlideshowSettings>& settings) {
  if (!settings) return false;
  RBNext_->button(settings->IsAutoPlay ? 1 : 0)->setChecked(true);
  CBFullScreen_->setChecked(settings->IsFullScreen);
  CBRepeat_->setChecked(settings->IsRepeat);
  // Seconds to whole milliseconds: 2.5 becomes 2500. The clamp keeps the number within int before
  // the cast; the slider then cuts it to its own range, so 0.05 gives 50 and shows as 100.
  SlInterval_->setValue(static_cast<int>(std::trunc(std::clamp(1000 * settings->Interval, -1e9, 1e9))));
  SlTransitionLen_->setValue(static_cast<int>(std::trunc(std::clamp(1000 * settings->EffectLength, -1e9, 1e9))));
  // A value equal to the slider's first one raises no change: the labels are set here too.
  STInterval_->setText(TimeLabel(SlInterval_->value()));
  STTransitionLen_->setText(TimeLabel(SlTransitionLen_->value()));
  CWBackColor_->SelColor = settings->BackgroundColor;
  CWBackColor_->update();

  // Rows are matched by this name, not by the display name they show. If no name matches, no row
  // is selected here.
  const QString current = MivoSlideshowMng::NameForTransition(settings->Transition());
  for (const QString& name : MivoSlideshowMng::TransitionNames()) {
    const TransitionPtr transition = MivoSlideshowMng::TransitionForName(name);
    if (!transition) continue;
    // Given the list as parent, the row is appended to it and owned by it.
    auto* row = new QListWidgetItem(transition->GetDisplayName(), LBTransition_);
    row->setData(kTransitionRole, QVariant::fromValue(transition));
    if (StringUtil::Equals(name, current)) LBTransition_->setCurrentItem(row);
  }

  exec();
  // The flag decides, not exec()'s result, since both buttons only hide the dialog. Nothing has
  // been written to the settings up to here.
  if (!IsSelectedOK) return false;

  settings->IsAutoPlay = RBNext_->button(1)->isChecked();
  settings->IsFullScreen = CBFullScreen_->isChecked();
  settings->IsRepeat = CBRepeat_->isChecked();
  settings->Interval = SlInterval_->value() / 1000.0;
  settings->EffectLength = SlTransitionLen_->value() / 1000.0;
  settings->BackgroundColor = CWBackColor_->SelColor;
  // With no row selected the settings get a null transition.
  const QList<QListWidgetItem*> selected = LBTransition_->selectedItems();
  settings->SetTransition(selected.isEmpty() ? nullptr : RowTransition(selected.first()));
  return true;
}

// Colour, transition and length are set before ChangeImage so that this very change plays with
// them. The swap afterwards keeps OFSampleImg2 the next one to show: the first preview goes to
// sampleimg2, the second to sampleimg1, and so on in turn.
void WinMivoSlideSetting::UpdatePreview() {
  const QList<QListWidgetItem*> selected = LBTransition_->selectedItems();
  if (selected.isEmpty()) return;
  const TransitionPtr transition = RowTransition(selected.first());
  if (!transition) return;
  CanPreview_->BackgroundColor = CWBackColor_->SelColor;
  CanPreview_->Transition = transition;
  CanPreview_->TransitionLength = SlTransitionLen_->value() / 1000.0;
  CanPreview_->ChangeImage(OFSampleImg2);
  std::swap(OFSampleImg1, OFSampleImg2);
}

void WinMivoSlideSetting::SlTransitionLen_MouseDown() {
  // The preview restarts once, with the new length, when the button comes up; dragging only
  // moves the label. The watcher holds the dialog weakly.
  const std::shared_ptr<MivoCallback> callback =
      MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("UpdatePreview"));
  // The callback finds UpdatePreview by its name in CallbackMethods, so the two spellings must
  // agree.
  MouseWatcher::Create(
      QStringLiteral("mouseup"),
      [callback] {
        if (callback) callback->Execute(false);
      },
      10000, nullptr, 50);
}

// Only looks on: the event goes on to the base class, so the slider still gets the press and can
// be dragged.
bool WinMivoSlideSetting::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SlTransitionLen_ && event->type() == QEvent::MouseButtonPress) SlTransitionLen_MouseDown();
  return QDialog::eventFilter(watched, event);
}

// A hidden widget gets its resize event only before it is shown, so the resize() at the start of
// the constructor does not reach this before the buttons exist.
void WinMivoSlideSetting::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // OK and Cancel keep to the bottom right, the separator spans the width.
  const int dx = width() - kWidth;
  // The offsets are added to the design positions, not to the present ones, so repeated resizing
  // does not add up. At 515 by 500 they are 100 and 34: OK goes to (420, 460), Cancel to (328,
  // 460).
  const int dy = height() - kHeight;
  PushButton3_->move(228 + dx, 426 + dy);
  PushButton1_->move(320 + dx, 426 + dy);
  Separator1_->setGeometry(0, 152, width(), 4);
}

// One table shared by all dialogs; the target passed in says which dialog's preview to run.
const CallbackTarget::MethodTable& WinMivoSlideSetting::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("UpdatePreview"), 0,
       [](CallbackTarget& t, const VariantArray&) -> Variant {
         CallbackTarget::Self<WinMivoSlideSetting>(t).UpdatePreview();
         return {};
       }},
  };
  return table;
}
