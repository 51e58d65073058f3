// The folder browser's menu-enabling pass on a folder of 10,000 selected files of three
// extensions (no picture of the common kinds, so the picture walk runs to the end), against a
// yardstick in the same run that does the pass's required work by hand: the selection taken
// twice, one existence check and one link test per item, the picture tests per item as the
// pass's walk runs them, one clipboard query, the open-with menu built for the same files into
// a scratch menu and the path menu built for the same folder.
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "fileops/OpenApp.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "widgets/MenuModel.h"

#include "../support/AlternatingPair.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Every item the pass sets, in menus of the shared model; arrays as name and count.
void BuildMenus() {
  MenuModel& model = MenuModel::Shared();
  QMenu* bar = model.AddMenu(QStringLiteral("All"), QStringLiteral("All"));
  const char* const items[] = {
      "FileOpen", "FileClose", "FileNew", "FileAddTab", "FileNewFolder", "FileInfo", "FileDuplicate",
      "FileAddtoFavorite", "FileInFinder", "FileRoot", "FileQuickLook", "FileTrash", "FileDelPick", "FileExportPic",
      "FileExportHTML", "FilePrintWin", "FilePrintPic", "EditCopy", "EditPaste", "EditPasteSpecial", "EditSelectAll",
      "EditSelectNone", "ViewCustomiseToolBar", "ViewSidebar", "ViewToolbar", "ViewBack", "ViewPrev", "ViewGoHome",
      "ViewPickupFolder", "ViewGoFolder", "ViewSortDir", "ViewSortCDate", "ViewSortExt", "ViewSortLabel",
      "ViewSortModfDate", "ViewSortName", "ViewSortSize", "ViewSortRnd", "ViewSortSmall", "ViewSortBig", "ViewDesktop",
      "ViewComputer", "ViewFavoriteFolder", "MPicLastAction", "MPicColorHSV", "MPicRefH", "MPicRefV", "MPicResize",
      "MPicRotateWithAngle", "MPicTurnL", "MPicTurnR", "MPicCICrystallize", "MPicCIBloom", "MPicCIColorControls",
      "MPicCIEdges", "MPicCIExposureAdjust", "MPicCIGammaAdjust", "MPicCIGaussianBlur", "MPicCIGloom",
      "MPicCIKaleidoscope", "MPicCIMotionBlur", "MPicCINoiseReduction", "MPicCIPixellate", "MPicCIPointillize",
      "MPicCIUnsharpMask", "MPicCIZoomBlur", "MPicCustomCIHSVAdjust", "MPicClop", "SlideStart", "OptionRenamer",
      "OptionCreateIcon", "WindowSetDef"};
  for (const char* item : items) model.AddItem(bar, QString::fromLatin1(item), QString(), false);
  for (const char* submenu : {"FileLabel", "FileExport", "ViewSort", "ViewPlace", "MOptionOpenWith"})
    model.AddSubmenu(bar, QString::fromLatin1(submenu), QString());
  const struct {
    const char* name;
    int count;
  } arrays[] = {{"FileExchangeTo", 3}, {"FileLabelItem", 8}};
  for (const auto& array : arrays)
    for (int i = 0; i < array.count; ++i) model.AddArrayItem(bar, QString::fromLatin1(array.name), i, QString(), false);
  QMenu* filter = model.AddSubmenu(bar, QStringLiteral("MPicFilter"), QString());
  model.AddArrayItem(filter, QStringLiteral("MPicFilterItem"), 0, QString(), false);
  filter->addSeparator();
  model.AddItem(filter, QStringLiteral("MPicFilterEdit"), QString(), true);
}

struct Scene {
  QTemporaryDir dir;
  fs::path folder;
  std::shared_ptr<ViewerInterface> viewer;
};

Scene& TheScene() {
  static Scene* scene = [] {
    EnsureApplication();
    auto* made = new Scene;  // lives until the process ends, like the application
    made->folder = fs::path(QFile::encodeName(made->dir.path()).toStdString()) / "Pictures";
    fs::create_directories(made->folder);
    const char* const extensions[] = {".txt", ".gif", ".tga"};
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(made->folder / ("file" + std::to_string(100000 + i) + extensions[i % 3])) << "x";
    BuildMenus();
    made->viewer = ViewerInterface::Create();
    made->viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(made->folder));
    made->viewer->Folder()->SelectAll();
    return made;
  }();
  return *scene;
}

bool Pass(Scene& scene) {
  OrvelViewersMng::LastDir.clear();  // the path menu is built on every pass, as for a new folder
  ViewerOptionalFuncsInterface::ViewerOFI_SetMenu(scene.viewer);
  return MenuModel::Shared().Item(QStringLiteral("FileOpen"))->isEnabled();
}

bool ByHand(Scene& scene, QMenu& scratch) {
  const std::shared_ptr<OFList> walked = scene.viewer->Selection();
  bool alias = false;
  for (int64_t i = 0; i < walked->Count(); ++i) {
    const auto item = walked->GetFileAtIndex(i);
    if (item->Exists() && FileFacts::IsAlias(item->FolderItem())) {
      alias = true;
      break;
    }
  }
  bool strict = false;
  bool general = false;
  for (int64_t i = 0; i < walked->Count(); ++i) {
    const fs::path file = walked->GetFileAtIndex(i)->FolderItem();
    if (BasicFileInfo::FInfo_IsImageFile(file, true)) {
      strict = general = true;
      break;
    }
    if (!general) general = BasicFileInfo::FInfo_IsImageFile(file, false);
  }
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  const bool picture = clip && clip->hasImage();
  const std::shared_ptr<OFList> listed = scene.viewer->Selection();
  OpenApp::SetAppOpenMenuItem(&scratch, listed->GetFileList().GetFiles(), true);
  OrvelViewersMng::LastDir.clear();
  OrvelViewersMng::CreateDirMenu(scene.folder);
  benchmark::DoNotOptimize(alias);
  benchmark::DoNotOptimize(strict);
  benchmark::DoNotOptimize(picture);
  return general && !alias;
}

void BM_SetMenuAgainstByHand(benchmark::State& state) {
  Scene& scene = TheScene();
  QMenu scratch;
  AlternatingPair::Run(
      state, "SetMenu", [&] { return Pass(scene); }, "by_hand", [&] { return ByHand(scene, scratch); });
}

}  // namespace

BENCHMARK(BM_SetMenuAgainstByHand)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
