/*
 * Keeps one picture window's position, size, side bar and tab table, and passes bar visibility and
 * tab size through to PictureViewerSettings. Frame gathers both sources into one value, which
 * layout and archiving start from. Restoring runs the other way: the archive is read over the
 * current frame, written back through the setters, and then the tab table is replaced if a usable
 * one comes out. Because the setters write shared settings, restoring one window also affects the
 * others.
 */
#include "picwindows/PictureWindowStatus.h"

#include "picwindows/PictureViewerSettings.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "files/OrvelFile.h"

#include <algorithm>
#include <exception>

namespace {

// Lower bounds for the constructor only; the size setters store what they are given.
constexpr int64_t kMinWindowWidth = 300;
constexpr int64_t kMinWindowHeight = 400;

}  // namespace

PictureWindowStatus::PictureWindowStatus() : _StatusTable(NewTable()) {
  // A stored default height of 350 becomes 400 here, and the setter writes 400 back to the
  // settings. The value is loaded first because std::max needs both arguments to have the same
  // type.
  SetContainerHeight(std::max(kMinWindowHeight, PictureViewerSettings::DefaultWindowHeight.load()));
  SetContainerWidth(std::max(kMinWindowWidth, PictureViewerSettings::DefaultWindowWidth.load()));
}

PictureWindowStatus::~PictureWindowStatus() {
  LogMng::AddToLog(QStringLiteral("PictureViewerWindowStatus"), QStringLiteral("Closed"));
}

// Static, so that it can run in the constructor's initializer list and be handed to
// RestoreWindowTabs as a plain function.
std::shared_ptr<ItemStatusTable> PictureWindowStatus::NewTable() {
  return std::make_shared<ItemStatusTable>(std::make_shared<PictureViewerStatusProvider>());
}

// Only 0 counts as large; the setter writes 0 or 1.
bool PictureWindowStatus::IsTabSizeLarge() const { return PictureViewerSettings::TabSize == 0; }
void PictureWindowStatus::SetIsTabSizeLarge(bool large) { PictureViewerSettings::TabSize = large ? 0 : 1; }
bool PictureWindowStatus::GuideVisible() const { return PictureViewerSettings::ShouldShowGuide; }
void PictureWindowStatus::SetGuideVisible(bool visible) { PictureViewerSettings::ShouldShowGuide = visible; }
bool PictureWindowStatus::TabBarVisible() const { return PictureViewerSettings::ShouldUseTab; }
void PictureWindowStatus::SetTabBarVisible(bool visible) { PictureViewerSettings::ShouldUseTab = visible; }
bool PictureWindowStatus::ToolBarVisible() const { return PictureViewerSettings::ShouldUseToolbar; }
void PictureWindowStatus::SetToolBarVisible(bool visible) { PictureViewerSettings::ShouldUseToolbar = visible; }

void PictureWindowStatus::SetContainerWidth(int64_t width) {
  _ContainerWidth = width;
  PictureViewerSettings::DefaultWindowWidth = width;
}

void PictureWindowStatus::SetContainerHeight(int64_t height) {
  _ContainerHeight = height;
  PictureViewerSettings::DefaultWindowHeight = height;
}

WindowFrame PictureWindowStatus::Frame() const {
  WindowFrame frame;
  frame.Left = ContainerLeft;
  frame.Top = ContainerTop;
  frame.Width = _ContainerWidth;
  frame.Height = _ContainerHeight;
  frame.ToolbarVisible = ToolBarVisible();
  // With the hiding setting on, one tab hides the bar and a second brings it back, provided the
  // bar is switched on at all.
  const bool hiddenForOneTab =
      PictureViewerSettings::ShouldHidePanelWhenTabCountIs1 && _StatusTable->StackCount() == 1;
  frame.TabbarVisible = TabBarVisible() && !hiddenForOneTab;
  frame.SidebarVisible = SidebarVisible;
  frame.SidebarWidth = SidebarWidth;
  return frame;
}

std::shared_ptr<PictureViewerStatus> PictureWindowStatus::GetStatus() const {
  return _StatusTable->CrStatusAs<PictureViewerStatus>();
}

std::shared_ptr<OrvelFile> PictureWindowStatus::GetFile() const {
  // GetStatus throws for an entry of another class; catching it here lets callers use the result
  // without a null check.
  try {
    const std::shared_ptr<PictureViewerStatus> status = GetStatus();
    if (status && status->File)
      return status->File;
  } catch (const std::exception&) {
    // Any failure on the way gives the file item without target below.
  }
  return MakeFile<OrvelFile>();
}

std::shared_ptr<Dictionary> PictureWindowStatus::ArchiveAsDict(bool withTable) {
  // The signature names this class, which lets InitWithArchive refuse an archive of another one.
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  WindowFrame frame = Frame();
  // The stored bar is the setting, also while a single tab hides it.
  frame.TabbarVisible = TabBarVisible();
  frame.WriteTo(*dict);
  dict->SetValue(QStringLiteral("GuideVisible"), GuideVisible());
  // Written for older readers; never read back.
  dict->SetValue(QStringLiteral("PreviewboxSize"), int64_t{0});
  if (withTable)
    dict->SetValue(QStringLiteral("StatusTable"), _StatusTable->Archive());
  return dict;
}

QByteArray PictureWindowStatus::Archive() { return DictionaryServices::Dictionary_Description(ArchiveAsDict(true)); }

void PictureWindowStatus::InitWithArchive(const QByteArray& archive) {
  // A class mismatch throws here, before any member is touched.
  InitWithArchiveDict(DictionaryServices::InitSignedDictWithArchive(*this, archive));
}

void PictureWindowStatus::InitWithArchiveDict(const std::shared_ptr<Dictionary>& archive) {
  if (!archive)
    return;
  // A missing key keeps the current value; one that does not convert ends the frame there.
  WindowFrame frame = Frame();
  // Frame reports the bar as hidden while a single tab hides it. Without this line an archive
  // lacking the key would write that passing state into the shared setting below.
  frame.TabbarVisible = TabBarVisible();
  const bool whole = frame.ReadFrom(*archive, WindowFrame::MissingKey::KeepsCurrent);
  // Also runs after a reading that ended early: fields not reached still hold the values taken
  // from Frame, so writing them back keeps them.
  ContainerLeft = frame.Left;
  ContainerTop = frame.Top;
  // The setters also make the restored size the default for new windows.
  SetContainerWidth(frame.Width);
  SetContainerHeight(frame.Height);
  SidebarVisible = frame.SidebarVisible;
  SidebarWidth = frame.SidebarWidth;
  SetTabBarVisible(frame.TabbarVisible);
  SetToolBarVisible(frame.ToolbarVisible);
  // Once a frame value has failed to convert, the guide setting is left alone too.
  if (whole) {
    try {
      SetGuideVisible(archive->Lookup(QStringLiteral("GuideVisible"), GuideVisible()).ToBoolean());
    } catch (const std::exception&) {
      // An archive without a readable guide setting keeps the current one.
    }
  }
  // Tried even when the frame part ended early, since the tabs do not depend on it.
  try {
    // A table left without a tab would leave the window without a current entry.
    if (std::shared_ptr<ItemStatusTable> table = RestoreWindowTabs(*archive, &PictureWindowStatus::NewTable))
      _StatusTable = std::move(table);
  } catch (const std::exception& e) {
    // A damaged table keeps the current tabs.
    ErrMng::LogError(QStringLiteral("PictureViewerWindowStatus"), e);
  }
}

void PictureWindowStatus::ToDefault(bool withEntry) {
  // The setters have already stored this size, but another picture window may have stored its own
  // since.
  PictureViewerSettings::DefaultWindowHeight = _ContainerHeight;
  PictureViewerSettings::DefaultWindowWidth = _ContainerWidth;
  if (!withEntry)
    return;
  // Uses the untyped current entry, so one of another class does not throw as it would through
  // GetStatus.
  if (const std::shared_ptr<ItemStatus> entry = _StatusTable->CrStatus())
    entry->ToDefault();
}

// Code still holding the pointer from StatusTable keeps the old table and must ask again.
void PictureWindowStatus::ClearTable() { _StatusTable = NewTable(); }
