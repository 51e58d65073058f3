#include "picwindows/PictureWindowStatus.h"

#include "picwindows/PictureViewerSettings.h"

#include "core/DictionaryServices.h"
#include "core/LogMng.h"
#include "files/OrvelFile.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int64_t kMinWindowWidth = 300;
constexpr int64_t kMinWindowHeight = 400;
constexpr int64_t kToolbarHeight = 42;
constexpr int64_t kLargeTabbarHeight = 48;
constexpr int64_t kSmallTabbarHeight = 23;
constexpr int64_t kScrollBarWidth = 16;

}  // namespace

PictureWindowStatus::PictureWindowStatus() : _StatusTable(NewTable()) {
  SetContainerHeight(std::max(kMinWindowHeight, PictureViewerSettings::DefaultWindowHeight.load()));
  SetContainerWidth(std::max(kMinWindowWidth, PictureViewerSettings::DefaultWindowWidth.load()));
}

PictureWindowStatus::~PictureWindowStatus() {
  LogMng::AddToLog(QStringLiteral("PictureViewerWindowStatus"), QStringLiteral("Closed"));
}

std::shared_ptr<ItemStatusTable> PictureWindowStatus::NewTable() {
  return std::make_shared<ItemStatusTable>(std::make_shared<PictureViewerStatusProvider>());
}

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

Coordinates::sRect PictureWindowStatus::GetContainerRect() const {
  return {ContainerLeft, ContainerTop, _ContainerWidth, _ContainerHeight};
}

Coordinates::sRect PictureWindowStatus::GetToolbarRect() const {
  if (!ToolBarVisible())
    return {};
  return {0, 0, _ContainerWidth, kToolbarHeight};
}

Coordinates::sRect PictureWindowStatus::GetTabbarRect() const {
  const bool hiddenForOneTab =
      PictureViewerSettings::ShouldHidePanelWhenTabCountIs1 && _StatusTable->StackCount() == 1;
  if (!TabBarVisible() || hiddenForOneTab)
    return {};
  const Coordinates::sRect toolbar = GetToolbarRect();
  return {0, toolbar.y + toolbar.h, _ContainerWidth, IsTabSizeLarge() ? kLargeTabbarHeight : kSmallTabbarHeight};
}

int64_t PictureWindowStatus::TabbarBottom() const {
  // Without a tab bar the areas below start at the top, over the toolbar's area too.
  const Coordinates::sRect tabbar = GetTabbarRect();
  return tabbar.y + tabbar.h;
}

Coordinates::sRect PictureWindowStatus::GetSidebarRect() const {
  const int64_t top = TabbarBottom();
  return {0, top, SidebarVisible ? SidebarWidth : 0, _ContainerHeight - top};
}

Coordinates::sRect PictureWindowStatus::GetPanelRect() const {
  const int64_t top = TabbarBottom();
  const Coordinates::sRect sidebar = GetSidebarRect();
  // The full width: the window lays the panel out with the side bar's width not taken off.
  return {sidebar.x + sidebar.w, top, _ContainerWidth, _ContainerHeight - top};
}

Coordinates::sRect PictureWindowStatus::GetScrollYRect() const {
  const int64_t top = TabbarBottom();
  // The bottom corner stays free for the horizontal bar.
  return {_ContainerWidth - kScrollBarWidth, top, kScrollBarWidth, _ContainerHeight - kScrollBarWidth - top};
}

std::shared_ptr<PictureViewerStatus> PictureWindowStatus::GetStatus() const {
  return _StatusTable->CrStatusAs<PictureViewerStatus>();
}

std::shared_ptr<OrvelFile> PictureWindowStatus::GetFile() const {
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
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  dict->SetValue(QStringLiteral("ContainerLeft"), ContainerLeft);
  dict->SetValue(QStringLiteral("ContainerTop"), ContainerTop);
  dict->SetValue(QStringLiteral("ContainerWidth"), _ContainerWidth);
  dict->SetValue(QStringLiteral("ContainerHeight"), _ContainerHeight);
  dict->SetValue(QStringLiteral("SidebarVisible"), SidebarVisible);
  dict->SetValue(QStringLiteral("SidebarWidth"), SidebarWidth);
  dict->SetValue(QStringLiteral("TabbarVisible"), TabBarVisible());
  dict->SetValue(QStringLiteral("ToolbarVisible"), ToolBarVisible());
  dict->SetValue(QStringLiteral("GuideVisible"), GuideVisible());
  // Written for older readers; never read back.
  dict->SetValue(QStringLiteral("PreviewboxSize"), int64_t{0});
  if (withTable)
    dict->SetValue(QStringLiteral("StatusTable"), _StatusTable->Archive());
  return dict;
}

QByteArray PictureWindowStatus::Archive() { return DictionaryServices::Dictionary_Description(ArchiveAsDict(true)); }

void PictureWindowStatus::InitWithArchive(const QByteArray& archive) {
  InitWithArchiveDict(DictionaryServices::InitSignedDictWithArchive(*this, archive));
}

void PictureWindowStatus::RestoreFrame(const Dictionary& archive) {
  // Each value in turn; the first that does not convert ends the frame, keeping the rest.
  const auto value = [&archive](const char* key, const Variant& current) {
    return archive.Lookup(QString::fromLatin1(key), current);
  };
  ContainerLeft = value("ContainerLeft", ContainerLeft).ToInt64();
  ContainerTop = value("ContainerTop", ContainerTop).ToInt64();
  SetContainerWidth(value("ContainerWidth", _ContainerWidth).ToInt64());
  SetContainerHeight(value("ContainerHeight", _ContainerHeight).ToInt64());
  SidebarVisible = value("SidebarVisible", SidebarVisible).ToBoolean();
  SidebarWidth = value("SidebarWidth", SidebarWidth).ToInt64();
  SetTabBarVisible(value("TabbarVisible", TabBarVisible()).ToBoolean());
  SetToolBarVisible(value("ToolbarVisible", ToolBarVisible()).ToBoolean());
  SetGuideVisible(value("GuideVisible", GuideVisible()).ToBoolean());
}

void PictureWindowStatus::InitWithArchiveDict(const std::shared_ptr<Dictionary>& archive) {
  if (!archive)
    return;
  try {
    RestoreFrame(*archive);
  } catch (const std::exception&) {
    // A value that does not convert ends the frame; the tabs are still taken.
  }
  if (!archive->HasKey(QStringLiteral("StatusTable")))
    return;
  try {
    std::shared_ptr<ItemStatusTable> table = NewTable();
    table->InitWithArchive(archive->Value(QStringLiteral("StatusTable")).ToText());
    // A table left without a tab would leave the window without a current entry.
    if (table->StackCount() > 0)
      _StatusTable = std::move(table);
  } catch (const std::exception&) {
    // A damaged table keeps the current tabs.
  }
}

void PictureWindowStatus::ToDefault(bool withEntry) {
  PictureViewerSettings::DefaultWindowHeight = _ContainerHeight;
  PictureViewerSettings::DefaultWindowWidth = _ContainerWidth;
  if (!withEntry)
    return;
  if (const std::shared_ptr<ItemStatus> entry = _StatusTable->CrStatus())
    entry->ToDefault();
}

void PictureWindowStatus::ClearTable() { _StatusTable = NewTable(); }
