#include "app/AppMenuEnabling.h"

#include "core/InputState.h"
#include "core/MPicMng.h"
#include "fileops/OpenApp.h"
#include "messages/MC.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <initializer_list>
#include <utility>

namespace AppMenuEnabling {
namespace {

// The item of that name; a menu bar without it (a test's partial model) skips it.
QAction* MenuItem(const char* name) { return MenuModel::Shared().Item(QString::fromLatin1(name)); }

void SetEnabled(std::initializer_list<const char*> names, bool on = true) {
  for (const char* name : names)
    if (QAction* item = MenuItem(name)) item->setEnabled(on);
}

void SetVisible(std::initializer_list<const char*> names, bool on) {
  for (const char* name : names)
    if (QAction* item = MenuItem(name)) item->setVisible(on);
}

bool AltHeld() { return InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier); }

}  // namespace

void EnableMenuItems() {
  SetEnabled({"MAppPref", "FileNew", "FileNewPick", "FileQuit", "FilePaper"});

  if (QAction* info = MenuItem("FileInfo")) {
    info->setCheckable(true);
    info->setChecked(FileInfoService::Get()->FInfoViewer_GetVisible());
  }

  SetEnabled({"EditClipBoard"});

  // Never shown in this build; windows that handle them only enable them.
  SetVisible({"ViewCustomiseToolBar", "MPicColorHSV", "MPicFilter", "MPicCIMotionBlur"}, false);
  if (QMenu* filters = MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"))) filters->menuAction()->setVisible(false);

  if (MC::LANG().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) SetVisible({"OptionRenamer", "OptionSep2"}, false);

  SetEnabled({"ViewGoHome", "ViewGoFolder", "ViewPickupFolder", "ViewFavoriteFolder", "ViewDesktop", "ViewComputer",
              "ViewGoTrash", "SlidePrefe"});

  SetEnabled({"WindowShowAll"}, !WindowOrder::FrontToBackAll().empty());

  OrvelViewersMng::CreateWindowMenu();
  OrvelViewersMng::CreateFavoriteMenu();
  OrvelViewersMng::CreateRecentMenu();

  SetEnabled({"OptionOpenOrvelLib"});

  // The open-with rows open the front window's files. Emptied here, they are filled again only
  // by a window that has files to open (a folder window's selection, a picture viewer's
  // picture): the clipboard window's picture and a slide have no file, and rows left from the
  // window in front before would open that window's files from this one.
  if (QMenu* openWith = MenuModel::Shared().Submenu(QStringLiteral("MOptionOpenWith")))
    OpenApp::SetAppOpenMenuItem(openWith, {}, true);

  // Window managers often take Alt with a click, so a run started with the debug tools shows
  // the developer items without it. The key is read anew for each item: it may change while the
  // pass runs.
  for (const char* name : {"OptionDebugMenutitle", "OptionOpenSandbox", "ShowMemWin", "ShowLog", "ShowCashView"})
    SetVisible({name}, MPicMng::IsDebug() || AltHeld());

  // The heading stays disabled above the four developer commands.
  SetEnabled({"OptionOpenSandbox", "ShowMemWin", "ShowLog", "ShowCashView"});
}

void Install() { MenuDispatch::SetApplicationEnablePass(&EnableMenuItems); }

}  // namespace AppMenuEnabling
