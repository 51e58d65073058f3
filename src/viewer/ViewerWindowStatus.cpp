/*
 * Keeps a folder window's frame, bars and tabs in plain fields and converts them to and from
 * signed dictionaries. Archiving and layout work on the WindowFrame copy that Frame() gives.
 * Restoring reads into such a copy, writes it back to the fields, fits it to the attached screens
 * and then adopts the stored tabs. A static set of defaults stands beside the fields: the
 * constructor takes bar and preview settings from it, ToDefault fills it from one window, and
 * GetDefaults and SetDefaults carry it as a dictionary.
 */
#include "viewer/ViewerWindowStatus.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/ScreenInfo.h"
#include "files/OrvelFolder.h"

#include <QRect>

#include <algorithm>

namespace {

// Differs from the signature of a window's own archive. SetDefaults ignores any other signature,
// so after a change here defaults saved earlier no longer load.
const QString kWindowDefaultsTag = QStringLiteral("ViewerWindowStatus:Defaults");
// Pixels left free at the top of the primary screen's available area. In an area 1040 high from y
// 0, the least top is 20 and the greatest height 1020.
constexpr int64_t kTitleMargin = 20;

}  // namespace

ViewerWindowStatus::ViewerWindowStatus() : _StatusTable(NewTable()) {
  const QRect screen = ScreenInfo::Current()->PrimaryAvailable();
  if (!screen.isEmpty()) {
    // The cast drops the fraction: an available area of 1366 x 728 gives 956 x 582. With no screen
    // area the header's 980 x 720 stays.
    ContainerHeight = static_cast<int64_t>(static_cast<double>(screen.height()) * 0.8);
    ContainerWidth = static_cast<int64_t>(static_cast<double>(screen.width()) * 0.7);
  }
  PreviewboxSize = DefaultPreviwboxSize;
  SidebarVisible = DefaultSidebarVisible;
  SidebarWidth = DefaultSidebarWidth;
  TabbarVisible = DefaultTabbarVisible;
  ToolbarVisible = DefaultToolbarVisible;
}

ViewerWindowStatus::~ViewerWindowStatus() {
  LogMng::AddToLog(QStringLiteral("ViewerWindowStatus"), QStringLiteral("Closed"));
}

std::shared_ptr<ItemStatusTable> ViewerWindowStatus::NewTable() {
  return std::make_shared<ItemStatusTable>(std::make_shared<ViewerStatusProvider>());
}

// Returns a copy, so changing it leaves the window as it is. A new frame field must be added here
// and where InitWithArchiveDict copies the frame back.
WindowFrame ViewerWindowStatus::Frame() const {
  WindowFrame frame;
  frame.Left = ContainerLeft;
  frame.Top = ContainerTop;
  frame.Width = ContainerWidth;
  frame.Height = ContainerHeight;
  frame.ToolbarVisible = ToolbarVisible;
  frame.TabbarVisible = TabbarVisible;
  frame.SidebarVisible = SidebarVisible;
  frame.SidebarWidth = SidebarWidth;
  return frame;
}

std::shared_ptr<ViewerStatus> ViewerWindowStatus::GetStatus() const {
  return _StatusTable ? _StatusTable->CrStatusAs<ViewerStatus>() : nullptr;
}

std::shared_ptr<OrvelFolder> ViewerWindowStatus::GetFolder() const {
  try {
    const std::shared_ptr<ViewerStatus> status = GetStatus();
    if (status && status->Folder)
      return status->Folder;
  } catch (const std::exception&) {
    // Any failure on the way gives the empty folder below.
  }
  return MakeFile<OrvelFolder>();
}

std::shared_ptr<Dictionary> ViewerWindowStatus::ArchiveAsDict(bool includeTable) {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  Frame().WriteTo(*dict);
  dict->SetValue(QStringLiteral("PreviewboxSize"), PreviewboxSize);
  if (includeTable)
    dict->SetValue(QStringLiteral("StatusTable"), _StatusTable->Archive());
  return dict;
}

QByteArray ViewerWindowStatus::Archive() { return DictionaryServices::Dictionary_Description(ArchiveAsDict(true)); }

void ViewerWindowStatus::InitWithArchive(const QByteArray& archive) {
  const std::shared_ptr<Dictionary> dict = DictionaryServices::InitSignedDictWithArchive(*this, archive);
  if (dict)
    InitWithArchiveDict(dict);
}

void ViewerWindowStatus::InitWithArchiveDict(const std::shared_ptr<Dictionary>& archive) {
  if (!archive)
    return;
  // A partial archive is normal: the first missing key ends the reading, what came before stays.
  WindowFrame frame = Frame();
  // Reading may stop part way, yet all fields are copied back: the unread ones still hold what
  // Frame() gave, so they do not change.
  const bool whole = frame.ReadFrom(*archive, WindowFrame::MissingKey::EndsReading);
  ContainerLeft = frame.Left;
  ContainerTop = frame.Top;
  ContainerWidth = frame.Width;
  ContainerHeight = frame.Height;
  SidebarVisible = frame.SidebarVisible;
  SidebarWidth = frame.SidebarWidth;
  TabbarVisible = frame.TabbarVisible;
  ToolbarVisible = frame.ToolbarVisible;
  // The preview size counts as the key after the frame's eight, so a frame reading that stopped
  // early leaves it alone.
  if (whole) {
    try {
      PreviewboxSize = archive->Value(QStringLiteral("PreviewboxSize")).ToInt64();
    } catch (const std::exception&) {
      // An archive without a readable preview size keeps the current one.
    }
  }

  // Runs for a partial archive as well. A frame still unplaced at -1, -1 moves to 0, 20 on a
  // primary area starting at y 0.
  ClampToScreens();

  // The old table is replaced only once the restore has succeeded, so a failure leaves the current
  // tabs in place.
  try {
    // A table without a tab would leave the viewer with no current entry: keep the old one.
    if (std::shared_ptr<ItemStatusTable> table = RestoreWindowTabs(*archive, &ViewerWindowStatus::NewTable))
      _StatusTable = std::move(table);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerWindowStatus"), e);
  }
}

void ViewerWindowStatus::ClampToScreens() {
  const std::vector<QRect> screens = ScreenInfo::Current()->AvailableGeometries();
  if (screens.empty())
    return;  // nothing to keep the window on
  const QRect primary = screens.front();
  ContainerLeft = std::max<int64_t>(0, ContainerLeft);
  ContainerTop = std::max<int64_t>(primary.y() + kTitleMargin, ContainerTop);
  ContainerWidth = std::min<int64_t>(primary.width(), ContainerWidth);
  ContainerHeight = std::min<int64_t>(primary.height() - kTitleMargin, ContainerHeight);

  // A frame saved on a screen that is no longer attached would come back out of reach.
  const QRect frame(static_cast<int>(std::clamp<int64_t>(ContainerLeft, INT32_MIN / 2, INT32_MAX / 2)),
                    static_cast<int>(std::clamp<int64_t>(ContainerTop, INT32_MIN / 2, INT32_MAX / 2)),
                    static_cast<int>(std::clamp<int64_t>(ContainerWidth, 0, INT32_MAX / 2)),
                    static_cast<int>(std::clamp<int64_t>(ContainerHeight, 0, INT32_MAX / 2)));
  // Half of int's range leaves QRect room to add position and size without overflow. Only this
  // test uses the limited values; the fields keep theirs.
  const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                    [&](const QRect& screen) { return screen.intersects(frame); });
  // With a single area of 1920 x 1040 at 0, 0, a frame saved at 2500, 100 meets no screen and
  // moves to 0, 20. With a second such area at x 1920 it stays.
  if (!onScreen) {
    ContainerLeft = primary.x();
    ContainerTop = primary.y() + kTitleMargin;
  }
}

void ViewerWindowStatus::ToDefault(bool includeTab) {
  DefaultContainerHeight = ContainerHeight;
  DefaultContainerWidth = ContainerWidth;
  DefaultPreviwboxSize = PreviewboxSize;
  DefaultSidebarVisible = SidebarVisible;
  DefaultSidebarWidth = SidebarWidth;
  DefaultTabbarVisible = TabbarVisible;
  DefaultToolbarVisible = ToolbarVisible;
  if (includeTab) {
    const std::shared_ptr<ItemStatus> entry = _StatusTable->CrStatus();
    if (!entry)
      throw NilObjectException(QStringLiteral("no current tab entry"));
    entry->ToDefault();
  }
}

// Anyone still holding the pointer from StatusTable() keeps the old tabs and must fetch it again.
void ViewerWindowStatus::ClearTable() { _StatusTable = NewTable(); }

std::shared_ptr<Dictionary> ViewerWindowStatus::GetDefaults(bool includeTab) {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(kWindowDefaultsTag);
  dict->SetValue(QStringLiteral("DefaultContainerHeight"), DefaultContainerHeight);
  dict->SetValue(QStringLiteral("DefaultContainerWidth"), DefaultContainerWidth);
  // Keys must be spelt as SetDefaults reads them, this one included, since a missing key ends the
  // reading there.
  dict->SetValue(QStringLiteral("DefaultPreviwboxSize"), DefaultPreviwboxSize);
  dict->SetValue(QStringLiteral("DefaultSidebarVisible"), DefaultSidebarVisible);
  dict->SetValue(QStringLiteral("DefaultSidebarWidth"), DefaultSidebarWidth);
  dict->SetValue(QStringLiteral("DefaultTabbarVisible"), DefaultTabbarVisible);
  dict->SetValue(QStringLiteral("DefaultToolbarVisible"), DefaultToolbarVisible);
  if (includeTab)
    dict->SetValue(QStringLiteral("ViewerStatus"), Variant(ViewerStatus::GetDefaults()));
  return dict;
}

void ViewerWindowStatus::SetDefaults(const std::shared_ptr<Dictionary>& defaults) {
  if (!defaults || !DictionaryServices::CheckSignedDict(defaults, kWindowDefaultsTag))
    return;
  // Without "DefaultSidebarVisible", for example, height, width and preview size are taken and the
  // last four defaults stay.
  try {
    DefaultContainerHeight = defaults->Value(QStringLiteral("DefaultContainerHeight")).ToInt64();
    DefaultContainerWidth = defaults->Value(QStringLiteral("DefaultContainerWidth")).ToInt64();
    DefaultPreviwboxSize = defaults->Value(QStringLiteral("DefaultPreviwboxSize")).ToInt64();
    DefaultSidebarVisible = defaults->Value(QStringLiteral("DefaultSidebarVisible")).ToBoolean();
    DefaultSidebarWidth = defaults->Value(QStringLiteral("DefaultSidebarWidth")).ToInt64();
    DefaultTabbarVisible = defaults->Value(QStringLiteral("DefaultTabbarVisible")).ToBoolean();
    DefaultToolbarVisible = defaults->Value(QStringLiteral("DefaultToolbarVisible")).ToBoolean();
  } catch (const std::exception&) {
    // Defaults may be partial: the first missing key ends the reading, what came before stays.
  }
  // Stands outside the try above, so a wrong nested value reaches the caller, with the window
  // defaults already taken.
  if (defaults->HasKey(QStringLiteral("ViewerStatus"))) {
    const std::shared_ptr<Dictionary> tabDefaults = defaults->Value(QStringLiteral("ViewerStatus")).ToDictionary();
    if (!tabDefaults)
      throw TypeMismatchException(QStringLiteral("ViewerStatus defaults are not a dictionary"));
    ViewerStatus::SetDefaults(tabDefaults);
  }
}
