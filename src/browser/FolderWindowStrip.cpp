/*
 * Builds the toolbar's controls and ties them to the viewer in a loop: a handler changes the
 * current entry or calls the viewer, and MUpdateToolbar later copies the entry's state back onto
 * the slider, the buttons and the search field. The button handlers therefore leave the buttons'
 * own state alone. MUpdateToolbar writes a control where it differs from the entry, and the
 * slider's handler redraws when its value is new to the entry, so the loop comes to rest. Create
 * must run before AttachHandlers, which dereferences the widgets.
 */
#include "browser/FolderWindowStrip.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/FolderWindowMembers.h"
#include "browser/PanelNavigationMath.h"
#include "browser/WinTabFolderView.h"

#include "core/Math.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "panels/OrvelPanelBaseIF.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/AppResources.h"
#include "widgets/MonoColorButton.h"
#include "widgets/SmoothSlider.h"

#include <QApplication>
#include <QLabel>

#include <filesystem>

using FolderWindowMembers::Made;
using FolderWindowMembers::Present;

namespace {

// These follow the rectangles in Create and must change with them. On the left the last button
// ends at 221 + 25 = 246, inside 257. On the right the search field starts at 421 of 573, so it
// takes 152 of the 165.
constexpr int kStripMarginLeft = 257;
constexpr int kStripMarginRight = 165;

// A caption of the toolbar: the application font at 10 pixels, black, one line.
QLabel* Caption(QWidget* parent, const char* name, const QRect& rect, const QString& text, Qt::Alignment align) {
  auto* label = Made(new QLabel(text, parent), name, rect, true);
  label->setTextFormat(Qt::PlainText);  // never markup, whatever text comes here later
  QFont font = QApplication::font();
  // Pixels, not points, so the text keeps to the fixed rectangles whatever the screen's
  // resolution.
  font.setPixelSize(10);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->setAlignment(align | Qt::AlignTop);
  label->setWordWrap(false);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

// Enabled and unchecked are starting values; MUpdateToolbar sets the real ones from the history
// and the view mode.
MonoColorButton* ToolButton(QWidget* parent, const char* name, const QRect& rect, const QImage& icon) {
  auto* button = Made(new MonoColorButton(parent), name, rect, true);
  button->SetEnabled(true);
  button->SetChecked(false);
  button->SetMainColor(Qt::black);
  button->SetIcon(icon);
  return button;
}

}  // namespace

// The controls are children of the toolbar, so their rectangles are in its coordinates and they
// hide and show with it.
void FolderWindowStrip::Create(QWidget* content, ControlAnchors& anchors) {
  toolbar_ = Made(new FolderViewerToolBar(content), "MToolbar", QRect(0, 0, 573, 58), false);
  toolbar_->MarginLeft = 0;
  toolbar_->MarginRight = 0;
  toolbar_->PlotDirect = true;
  QWidget* bar = toolbar_;
  staticText1_ = Caption(bar, "StaticText1", QRect(134, 35, 49, 23), MC::Back(), Qt::AlignHCenter);
  staticText21_ = Caption(bar, "StaticText21", QRect(195, 35, 44, 23), MC::View(), Qt::AlignHCenter);
  stSize1_ = Caption(bar, "STSize1", QRect(17, 35, 66, 23), MC::ViewSize_c(), Qt::AlignRight);
  stSize_ = Caption(bar, "STSize", QRect(83, 35, 44, 23), QStringLiteral("100"), Qt::AlignLeft);
  tfSearch_ = Made(SearchService::Get()->MakeSearchField(bar), "TFSearch", QRect(421, 12, 132, 22), true);
  iconSize_ = Made(new SmoothSlider(Qt::Horizontal, bar), "MIconSize", QRect(17, 20, 100, 16), true);
  // The range comes before the value: Qt's default range ends at 99 and would cut 100 down. The
  // handler is not connected yet, so STSize is given its matching "100" by hand above.
  iconSize_->setRange(24, 512);
  iconSize_->setValue(100);
  iconSize_->setSingleStep(1);
  iconSize_->setPageStep(20);
  iconSize_->setTracking(true);
  iconSize_->setTickPosition(QSlider::NoTicks);
  staticText3_ = Caption(bar, "StaticText3", QRect(470, 35, 44, 23), MC::Search(), Qt::AlignHCenter);
  btnBack_ = ToolButton(bar, "MBtnBack", QRect(131, 12, 25, 25), AppResources::PicTbBack());
  btnPrev_ = ToolButton(bar, "MBtnPrev", QRect(160, 12, 25, 25), AppResources::PicTbPrev());
  btnModeM_ = ToolButton(bar, "MBtnModeM", QRect(192, 12, 25, 25), AppResources::PicTbMulti());
  btnModeS_ = ToolButton(bar, "MBtnModeS", QRect(221, 12, 25, 25), AppResources::PicTbSingle());

  anchors.Anchor(tfSearch_, ControlAnchors::Top | ControlAnchors::Right);
  anchors.Anchor(staticText3_, ControlAnchors::Right);
  for (QWidget* button : {btnBack_.data(), btnPrev_.data(), btnModeM_.data(), btnModeS_.data()})
    anchors.Anchor(button, ControlAnchors::Left | ControlAnchors::Top);
}

void FolderWindowStrip::AttachHandlers() {
  toolbar_->Open = [this] { MToolbar_Open(); };
  btnBack_->Action = [this] { Back(); };
  btnPrev_->Action = [this] { Forward(); };
  btnModeM_->Action = [this] { ToGrid(); };
  btnModeS_->Action = [this] { ToSingle(); };
  // The slider is also the connection's context object, so Qt drops the connection when the slider
  // is destroyed.
  QObject::connect(iconSize_, &QSlider::valueChanged, iconSize_, [this](int value) { MIconSize_ValueChanged(value); });
  // A search field that does not implement the interface gives null here and is left without
  // handlers.
  if (IncrementalFileSearchIF* search = SearchField()) {
    search->SearchFocused = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
      TFSearch_SearchFocused(file, type);
    };
    search->SearchSelected = [this](const std::shared_ptr<OrvelFile>& file, const QString& type) {
      TFSearch_SearchSelected(file, type);
    };
  }
}

// The method's name is also the name in the exception: MToolbar throws "WinTabFolderView.MToolbar"
// once its widget has gone. Renaming a method changes that text too.
#define ORVEL_MEMBER(Type, Name, field) \
  Type* FolderWindowStrip::Name() const { return Present(field, #Name); }
ORVEL_MEMBER(FolderViewerToolBar, MToolbar, toolbar_)
ORVEL_MEMBER(QLabel, StaticText1, staticText1_)
ORVEL_MEMBER(QLabel, StaticText21, staticText21_)
ORVEL_MEMBER(QLabel, STSize1, stSize1_)
ORVEL_MEMBER(QLabel, STSize, stSize_)
ORVEL_MEMBER(QWidget, TFSearch, tfSearch_)
ORVEL_MEMBER(SmoothSlider, MIconSize, iconSize_)
ORVEL_MEMBER(QLabel, StaticText3, staticText3_)
ORVEL_MEMBER(MonoColorButton, MBtnBack, btnBack_)
ORVEL_MEMBER(MonoColorButton, MBtnPrev, btnPrev_)
ORVEL_MEMBER(MonoColorButton, MBtnModeM, btnModeM_)
ORVEL_MEMBER(MonoColorButton, MBtnModeS, btnModeS_)
#undef ORVEL_MEMBER

IncrementalFileSearchIF* FolderWindowStrip::SearchField() const { return dynamic_cast<IncrementalFileSearchIF*>(tfSearch_.data()); }

// Needs a viewer, which is not checked here; the callers come this way after finding a current
// entry. They pass an empty type for the grid and "single" for single view.
void FolderWindowStrip::SetViewType(const QString& type) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, type);
  viewer->Redraw();
}

// A null stack disables both Back and Forward, but current must not be null. Comparing before
// writing spares the controls needless updates on passes that changed nothing.
void FolderWindowStrip::MUpdateToolbar(const std::shared_ptr<ItemStatusStack>& stack,
                                      const std::shared_ptr<ViewerStatus>& current, bool toolbarChanged) {
  if (toolbarChanged && !toolbar_->isHidden()) toolbar_->Redraw();
  // Setting the value raises valueChanged as a user's move would; the handler then finds the
  // entry's size equal and only rewrites the label.
  SmoothSlider* slider = MIconSize();
  if (slider->isEnabled() == current->SingleView) slider->setEnabled(!current->SingleView);
  // The entry's size is brought into int range first, so that the narrowing cast cannot change its
  // value. In single view the slider keeps its last value.
  if (!current->SingleView && slider->value() != current->IconSize)
    slider->setValue(static_cast<int>(Math::BetweenInt(current->IconSize, Math::INTMIN, Math::INTMAX)));
  const bool back = stack && stack->IsEnableBack();
  const bool forward = stack && stack->IsEnablePrev();
  if (MBtnBack()->Enabled() != back) btnBack_->SetEnabled(back);
  if (MBtnPrev()->Enabled() != forward) btnPrev_->SetEnabled(forward);
  // The two tests are mirror images: with SingleView true, MBtnModeM ends unchecked and MBtnModeS
  // checked, and the other way round in the grid.
  if (MBtnModeM()->Checked() == current->SingleView) btnModeM_->SetChecked(!current->SingleView);
  if (MBtnModeS()->Checked() != current->SingleView) btnModeS_->SetChecked(current->SingleView);
  if (IncrementalFileSearchIF* search = SearchField(); search && search->TargetFolder != current->Folder)
    search->TargetFolder = current->Folder;
}

// From single view the first press returns to the grid, and the next one steps back in the
// history.
void FolderWindowStrip::Back() {
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (!entry) return;
  if (entry->SingleView)
    SetViewType(QString());
  else
    window_.VIF()->History_Back();
}

void FolderWindowStrip::Forward() {
  if (const std::shared_ptr<ViewerInterface> viewer = window_.VIF()) viewer->History_Prev();
}

// Asking for the view already shown does nothing, so a repeated press costs no redraw.
void FolderWindowStrip::ToGrid(bool pressed) {
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (pressed && entry && entry->SingleView) SetViewType(QString());
}

void FolderWindowStrip::ToSingle(bool pressed) {
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (pressed && entry && !entry->SingleView) SetViewType(QStringLiteral("single"));
}

void FolderWindowStrip::Up() {
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (!entry) return;
  if (entry->SingleView) {
    SetViewType(QString());
    return;
  }
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (!folder || !folder->Exists()) return;
  const std::filesystem::path item = folder->FolderItem();
  // "/home/photos" gives "/home". The root's parent_path is the root itself and a bare relative
  // name has an empty one, so both cases are tested.
  const std::filesystem::path parent = item.parent_path();
  if (parent.empty() || parent == item) return;  // the top of the file system
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(parent));
}

// A user's move to 150 is stored in the entry, and the redraw then finds the slider already at
// 150. A switch to an entry of size 200 comes from MUpdateToolbar's setValue instead: the entry
// already holds 200, so no second redraw is asked for. The label is set in both cases, and without
// an entry too.
void FolderWindowStrip::MIconSize_ValueChanged(int value) {
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (entry && entry->IconSize != value) {
    entry->IconSize = value;
    window_.VIF()->Redraw();
  }
  stSize_->setText(QString::number(value));
}

void FolderWindowStrip::MToolbar_Open() {
  toolbar_->MarginLeft = kStripMarginLeft;
  toolbar_->MarginRight = kStripMarginRight;
}

void FolderWindowStrip::TFSearch_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!file || !viewer || type.compare(QLatin1String("crdir"), Qt::CaseInsensitive) != 0) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  const std::shared_ptr<ViewerStatus> entry = window_.CurrentEntry();
  if (!folder || !entry) return;
  // Item numbers start at 1, so a lower one means the folder does not hold the file. The remaining
  // checks also come before SelectNone, so a result that cannot be followed leaves the selection
  // as it was.
  const int64_t position = folder->GetItemNum(file);
  auto* panel = dynamic_cast<OrvelPanelBaseIF*>(window_.GetMainPanel(nullptr));
  if (position < 1 || !panel) return;
  const int64_t first = PanelNavigationMath::ItemFirstIndex(panel->GetXCount(), panel->GetYCount(), folder->Count(), position);
  folder->SelectNone();
  folder->SetSelect(position, true);
  entry->FirstIndex = first;
  viewer->Redraw(true);
}

void FolderWindowStrip::TFSearch_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString&) {
  const std::shared_ptr<ViewerInterface> viewer = window_.VIF();
  if (!viewer || !file || !file->Exists()) return;
  const std::filesystem::path item = file->FolderItem();
  if (FileFacts::IsFolder(item)) {
    // A result that already is an OrvelFolder is opened as that object; otherwise one is made from
    // its path.
    std::shared_ptr<OrvelFolder> folder = std::dynamic_pointer_cast<OrvelFolder>(file);
    if (!folder) folder = OrvelFolderMng::NewOrvelFolderForMainView(item);
    if (folder) viewer->Open(folder);
    return;
  }
  OrvelViewersMng::OpenFolderItem(item);
}
