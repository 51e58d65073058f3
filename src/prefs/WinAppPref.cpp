/*
 * Builds the preferences window from a table of controls and keeps them in step with the settings
 * they stand for. The constructor creates the controls, connects their change handlers and only
 * then runs the openers, which read the settings from their owners; changes are written back at
 * once, with no apply step. Because filling a control can fire its handler too, many openers
 * disable the control meanwhile, and the handler returns when it finds it disabled: that is the
 * loading guard. Controls are looked up by table name, so the names used in the table, handlers
 * and openers must agree.
 */
#include "prefs/WinAppPref.h"

#include "prefs/GradeList.h"
#include "prefs/HomeFolderWell.h"

#include "app/Menu.h"
#include "core/DateText.h"
#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPickupMng.h"
#include "messages/MC.h"
#include "picview/WinMPicViewer.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "prefs/PrefsHooks.h"
#include "viewer/FolderViewerMng.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The content has this fixed size. A table row outside the pages whose top is 476 or more lies
// below it, and CreateControl takes the focus from such a control.
constexpr int kWidth = 587;
constexpr int kHeight = 476;
// Also the number of captions Canvas1_Open adds: a list row's index is used as the page index, so
// a new page needs a caption at the same position.
constexpr int kPageCount = 4;
// The three batches of the control table: the frame and the first page, the second and third
// pages, the fourth page and the controls outside the pages.
constexpr size_t kBatch1 = 19;
// 19 is the 3 frame rows and the 16 of page 0; 44 adds the 14 of page 1 and the 11 of page 2. The
// batches join without a gap, so a number left behind by a table change only moves a boundary and
// loses no control.
constexpr size_t kBatch2 = 44;

// The recursive listing stops at this many pictures; the notice names the number.
constexpr int kRecursiveLoaderMax = 5000;

// Parallel to the rows of PopupMenu2 in the control table: PopupMenu2_Open joins them by position,
// so index 4, "recursive", belongs to the fifth row, the pictures within subfolders. Reordering
// one list without the other stores the wrong filter.
const QStringList& LoaderTags() {
  static const QStringList tags = {QStringLiteral("default"), QStringLiteral("imgAndFolder"), QStringLiteral("img"),
                                   QStringLiteral("file"),    QStringLiteral("recursive"),    QStringLiteral("invisible")};
  return tags;
}

// The QPointer turns null by itself when the closed window is deleted, so no code has to clear it
// and the next Instance builds a fresh window.
QPointer<WinAppPref>& OpenWindow() {
  static QPointer<WinAppPref> window;
  return window;
}

// The on/off settings of the pages: their owner's value, how it is written, and whether the
// box is filled under the loading guard.
struct BoolSetting {
  // Must equal the name of a check box row in the control table; ConnectHandlers and OpenControls
  // both find the box by it.
  const char* name;
  std::function<bool()> get;
  std::function<void(bool)> set;
  // When true, the box is disabled while it is filled and writes nothing while disabled. When
  // false, each toggle writes, even on a box that another control has disabled.
  bool guarded;
};

// One static list, because the openers made in OpenControls keep references to its elements. The
// functions go to the setting's owner on each call, so no value is cached here and a reopened
// window shows what the owner holds by then.
const std::vector<BoolSetting>& BoolSettings() {
  static const std::vector<BoolSetting> settings = {
      {"CheckBox14", [] { return FolderViewerMng::ShouldLoadPreviewFolder.load(); },
       [](bool on) { FolderViewerMng::ShouldLoadPreviewFolder.store(on); }, true},
      {"CheckBox13", [] { return FolderViewerMng::ShouldSkipViewNonImgThumb.load(); },
       [](bool on) { FolderViewerMng::ShouldSkipViewNonImgThumb.store(on); }, true},
      {"CheckBox12", [] { return FolderViewerMng::ShouldUseSpringFolder; },
       [](bool on) { FolderViewerMng::ShouldUseSpringFolder = on; }, true},
      // Filled without the guard: filling it writes back the value just read, which changes nothing.
      {"CheckBox2", [] { return FolderViewerMng::ShouldSaveViewerStates; },
       [](bool on) { FolderViewerMng::ShouldSaveViewerStates = on; }, false},
      {"PagePickup_EnableDrag", [] { return OrvelPickupMng::IsEnablePickupItemDragging(); },
       [](bool on) { OrvelPickupMng::SetIsEnablePickupItemDragging(on); }, true},
      {"CBUseDefaultOpenAsPicture", [] { return PictureViewerSettings::ShouldUseDefaultOpenAsPicture.load(); },
       [](bool on) { PictureViewerSettings::ShouldUseDefaultOpenAsPicture.store(on); }, false},
      // Laid out disabled: it takes clicks once it holds its setting, and only then writes.
      {"CheckBox7", [] { return FolderViewerMng::OpeningAnimationType != 0; },
       [](bool on) { FolderViewerMng::OpeningAnimationType = on ? 1 : 0; }, true},
      {"CheckBox1", [] { return FolderViewerMng::ShouldLoadPDF; }, [](bool on) { FolderViewerMng::ShouldLoadPDF = on; },
       false},
      // The box asks for a warning, the setting allows the overwrite.
      {"PagePict_Edit_SavePhoto", [] { return !PictureViewerSettings::ShouldEnableOverWriteExifPhoto.load(); },
       [](bool on) { PictureViewerSettings::ShouldEnableOverWriteExifPhoto.store(!on); }, false},
      {"PagePict_Edit_ModifExif", [] { return PictureViewerSettings::ShouldModifyExif.load(); },
       [](bool on) { PictureViewerSettings::ShouldModifyExif.store(on); }, false},
      {"PagePict_Edit_MultiTask", [] { return PictureViewerSettings::ShouldUseMultiThread.load(); },
       [](bool on) { PictureViewerSettings::ShouldUseMultiThread.store(on); }, false},
  };
  return settings;
}

// A typed number bounded into [low, high], truncated toward zero.
int64_t BoundedNumber(const QString& text, double low, double high) {
  // Bounded before the conversion, so a huge number never reaches ToInt64. With bounds 1 and 30,
  // 45 gives 30, 0 gives 1 and 7.9 gives 7.
  return Numbers::ToInt64(std::max(low, std::min(high, Numbers::Val(text))));
}

// A size in bytes as whole kilobytes, rounded up.
QString KilobytesText(int64_t bytes) {
  // 1024 bytes give 1 and 1025 give 2; rounding up keeps a size above zero from showing as 0.
  return QString::number(Numbers::ToInt64(std::ceil(static_cast<double>(bytes) / 1024.0)));
}

// The first day of the update check's clock, in local time.
QDateTime CheckClockOrigin() { return QDateTime(QDate(1904, 1, 1), QTime(0, 0)); }

// Zero or less keeps the application font's own size, as setPixelSize needs a number above zero.
QFont PixelFont(int pixels) {
  QFont font = QApplication::font();
  if (pixels > 0) font.setPixelSize(pixels);
  return font;
}

// Every item of the shared menus, those of submenus included.
void CollectActions(const QMenu* menu, QList<QAction*>& actions) {
  // An action that opens a submenu is replaced by the submenu's items, at any depth, and is not
  // listed itself.
  for (QAction* action : menu->actions()) {
    if (action->menu()) CollectActions(action->menu(), actions);
    else if (!action->isSeparator()) actions.append(action);
  }
}

}  // namespace

// The order of the rows matters twice. PPConts must come before the rows that have a page, because
// CreateControl takes the pages and their offset from it. OpenControls also opens in this order,
// so a control later in the table sees the earlier ones already filled. Geometry is in window
// coordinates, for page controls too.
const std::vector<WinAppPref::ControlRow>& WinAppPref::ControlTable() {
  using K = Kind;
  // The key and rows members hold caption functions, not texts. They are called when a control is
  // made, so this static table does not freeze those captions.
  static const std::vector<ControlRow> table = {
      // The frame.
      {.name = "Canvas1", .kind = K::PageList, .geometry = {0, 0, 158, 476}, .fontPx = 16},
      {.name = "PPConts", .kind = K::PagePanel, .geometry = {158, 0, 425, 476}},
      {.name = "Separator7", .kind = K::Separator, .geometry = {158, 0, 1, 445}},
      // Page 0: folder view.
      {.name = "StaticText2", .kind = K::Label, .key = MC::FolderView, .geometry = {179, 14, 340, 32}, .page = 0, .fontPx = 14},
      {.name = "StaticText7", .kind = K::Label, .key = MC::Msg_AppPref_FolderViewAbout, .geometry = {179, 44, 375, 38}, .page = 0, .fontPx = 10, .multiLine = true},
      {.name = "Separator2", .kind = K::Separator, .geometry = {168, 78, 399, 4}, .page = 0},
      {.name = "StaticText9", .kind = K::Label, .key = MC::HomeFolder_c, .geometry = {179, 88, 100, 20}, .page = 0},
      {.name = "PageFoldview_CanHome", .kind = K::Canvas, .geometry = {179, 113, 96, 72}, .page = 0},
      {.name = "StaticText10", .kind = K::Label, .key = MC::Msg_AppPref_HomeFolderAbout, .geometry = {291, 113, 268, 63}, .page = 0, .fontPx = 10, .multiLine = true},
      {.name = "StaticText121", .kind = K::Label, .key = MC::FolderFilter_c, .geometry = {179, 188, 215, 20}, .page = 0},
      {.name = "PopupMenu2", .kind = K::PopupMenu, .geometry = {199, 213, 268, 20}, .page = 0, .fontPx = 0,
       .rows = {MC::AllFilesAndFolders, MC::ImgAndFolder, MC::OnlyImg, MC::OnlyFile, MC::AllImgsWithinSubFolders, MC::AllItemsWithinInvisible}},
      {.name = "StaticText101", .kind = K::Label, .fixed = "一覧に表示するファイル・フォルダの種類を設定します。", .geometry = {206, 242, 342, 19}, .page = 0, .fontPx = 10, .multiLine = true},
      {.name = "StaticText1211", .kind = K::Label, .key = MC::ActionOnDblClickImg_c, .geometry = {179, 266, 215, 20}, .page = 0},
      {.name = "PopupMenu3", .kind = K::PopupMenu, .geometry = {199, 291, 268, 20}, .page = 0, .fontPx = 0,
       .rows = {MC::InCurrentTab_SingleView, MC::OpenInEditWindow}},
      {.name = "StaticText12", .kind = K::Label, .key = MC::Option_c, .geometry = {179, 324, 215, 20}, .page = 0},
      {.name = "CheckBox14", .kind = K::CheckBox, .key = MC::ShouldLoadPreviewFolder, .geometry = {199, 351, 280, 20}, .page = 0},
      {.name = "CheckBox13", .kind = K::CheckBox, .key = MC::SkipThumbnailLoadingNonImgFille, .geometry = {199, 376, 280, 20}, .page = 0, .disabled = true},
      {.name = "CheckBox12", .kind = K::CheckBox, .key = MC::UseSpringFolder, .geometry = {199, 400, 280, 20}, .page = 0, .disabled = true},
      {.name = "CheckBox2", .kind = K::CheckBox, .key = MC::SaveStatusOnQuit, .geometry = {199, 424, 251, 20}, .page = 0, .value = 1},
      // Page 1: picture view and edit.
      {.name = "StaticText3", .kind = K::Label, .key = MC::ImgViewAndEdit, .geometry = {181, 14, 340, 32}, .page = 1, .fontPx = 14},
      {.name = "StaticText24", .kind = K::Label, .key = MC::Msg_AppPref_ImgViewAndEditDet, .geometry = {181, 44, 385, 51}, .page = 1, .fontPx = 10, .multiLine = true},
      {.name = "Separator4", .kind = K::Separator, .geometry = {181, 97, 385, 4}, .page = 1},
      {.name = "StaticText122", .kind = K::Label, .key = MC::ImgView_c, .geometry = {181, 113, 100, 20}, .page = 1},
      {.name = "CheckBox5", .kind = K::CheckBox, .key = MC::UseTabView, .geometry = {197, 136, 210, 20}, .page = 1, .value = 1},
      {.name = "StaticText21", .kind = K::Label, .key = MC::TabCountPerWindow_c, .geometry = {218, 169, 208, 20}, .page = 1},
      {.name = "PagePict_Tab_EFMaxTabCount", .kind = K::TextField, .geometry = {430, 168, 56, 22}, .page = 1, .text = "20"},
      {.name = "StaticText20", .kind = K::Label, .key = MC::TabSize_c, .geometry = {218, 195, 100, 20}, .page = 1},
      {.name = "PagePict_Tab_PopSize", .kind = K::PopupMenu, .geometry = {322, 194, 164, 20}, .page = 1,
       .rows = {MC::Large_WithStatus, MC::Small_NoStatus}},
      {.name = "PagePict_Tab_Hide", .kind = K::CheckBox, .key = MC::DonotShowTabbarOnlyHasOneTab, .geometry = {218, 223, 302, 20}, .page = 1, .value = 1},
      {.name = "StaticText1", .kind = K::Label, .key = MC::ImgEdit_c, .geometry = {181, 253, 100, 20}, .page = 1},
      {.name = "StaticText22", .kind = K::Label, .key = MC::MaxUndo_c, .geometry = {218, 275, 124, 20}, .page = 1},
      {.name = "PagePict_Edit_MaxUndo", .kind = K::TextField, .geometry = {345, 274, 71, 22}, .page = 1, .text = "5"},
      {.name = "StaticText23", .kind = K::Label, .key = MC::Max10Times, .geometry = {428, 275, 100, 20}, .page = 1},
      // Page 2: pickup.
      {.name = "StaticText4", .kind = K::Label, .key = MC::Pickup, .geometry = {169, 14, 340, 32}, .page = 2, .fontPx = 14},
      {.name = "StaticText14", .kind = K::Label, .key = MC::Msg_AppPref_PickupDet, .geometry = {169, 44, 394, 46}, .page = 2, .fontPx = 10, .multiLine = true},
      {.name = "Separator3", .kind = K::Separator, .geometry = {169, 102, 399, 4}, .page = 2},
      {.name = "StaticText17", .kind = K::Label, .key = MC::AutoSaveTerm_c, .geometry = {164, 113, 152, 20}, .page = 2, .rightAligned = true},
      {.name = "PagePickup_SaveTerms", .kind = K::TextField, .geometry = {320, 112, 61, 21}, .page = 2, .text = "7"},
      {.name = "StaticText28", .kind = K::Label, .key = MC::Days, .geometry = {393, 113, 64, 20}, .page = 2},
      {.name = "StaticText15", .kind = K::Label, .key = MC::ActionForOldPickup_c, .geometry = {164, 147, 152, 20}, .page = 2, .rightAligned = true},
      {.name = "PagePickup_RemovingMthod", .kind = K::PopupMenu, .geometry = {320, 146, 176, 22}, .page = 2,
       .rows = {MC::ConfirmThenDelete, MC::ConfirmThenTrash, MC::DeleteWithoutConfirm, MC::TrashWithoutConfirm}},
      {.name = "StaticText16", .kind = K::Label, .key = MC::Msg_AppPref_PickupActionForOld, .geometry = {185, 179, 383, 66}, .page = 2, .fontPx = 10, .multiLine = true},
      {.name = "PagePickup_EnableDrag", .kind = K::CheckBox, .key = MC::EnableDraggingPickup, .geometry = {185, 249, 300, 20}, .page = 2},
      {.name = "StaticText19", .kind = K::Label, .key = MC::Msg_AppPref_PickupDrag, .geometry = {185, 278, 383, 66}, .page = 2, .fontPx = 10, .multiLine = true},
      // Page 3: optional settings.
      {.name = "StaticText27", .kind = K::Label, .key = MC::OptionalSetting, .geometry = {170, 11, 353, 32}, .page = 3, .fontPx = 14},
      {.name = "Separator6", .kind = K::Separator, .geometry = {164, 39, 399, 4}, .page = 3},
      {.name = "CBUseDefaultOpenAsPicture", .kind = K::CheckBox, .key = MC::UseQTForComp, .geometry = {188, 61, 335, 20}, .page = 3},
      {.name = "StaticText30", .kind = K::Label, .key = MC::Msg_AppPref_OptQT, .geometry = {212, 90, 330, 66}, .page = 3, .fontPx = 11, .multiLine = true},
      {.name = "CBUseCGDForPreviewLoad", .kind = K::CheckBox, .key = MC::EnableGCDForPreview, .geometry = {188, 158, 388, 20}, .page = 3, .value = 1},
      {.name = "CBUseCGDMinSize", .kind = K::CheckBox, .key = MC::OnlyForLarge_c, .geometry = {212, 186, 160, 20}, .page = 3, .value = 1},
      {.name = "EFUseGCDMinSize", .kind = K::TextField, .geometry = {375, 184, 67, 22}, .page = 3, .fontPx = 0, .rightAligned = true, .text = "128"},
      {.name = "STUseGCDSize", .kind = K::Label, .key = MC::KB_Larger, .geometry = {448, 188, 66, 22}, .page = 3, .fontPx = 0, .multiLine = true},
      {.name = "StaticText311", .kind = K::Label, .key = MC::MaxThread_c, .geometry = {212, 219, 123, 22}, .page = 3, .fontPx = 0, .multiLine = true},
      {.name = "SlMaxThread", .kind = K::Slider, .geometry = {343, 219, 151, 23}, .page = 3, .value = 6, .minimum = 1, .maximum = 16, .lineStep = 1, .pageStep = 20},
      {.name = "STMaxThread", .kind = K::Label, .fixed = "4", .geometry = {506, 219, 24, 22}, .page = 3, .fontPx = 0, .multiLine = true},
      {.name = "StaticText301", .kind = K::Label, .key = MC::Msg_AppPref_OptGCD, .geometry = {212, 263, 330, 70}, .page = 3, .fontPx = 11, .multiLine = true},
      {.name = "CBCheckUpdate", .kind = K::CheckBox, .key = MC::CheckForUpdate, .geometry = {188, 338, 335, 20}, .page = 3},
      {.name = "StaticText31", .kind = K::Label, .key = MC::CheckInterval_c, .geometry = {206, 365, 96, 22}, .page = 3, .fontPx = 0, .multiLine = true},
      {.name = "EFVerCheckInterval", .kind = K::TextField, .geometry = {304, 360, 67, 22}, .page = 3, .fontPx = 0, .rightAligned = true, .text = ""},
      {.name = "StaticText32", .kind = K::Label, .key = MC::PerDays, .geometry = {376, 364, 40, 22}, .page = 3, .fontPx = 0, .multiLine = true},
      {.name = "PushButton4", .kind = K::PushButton, .key = MC::CheckNow, .geometry = {428, 360, 95, 20}, .page = 3, .fontPx = 0},
      {.name = "STLastVerCheck", .kind = K::Label, .key = MC::LastUpdate, .geometry = {206, 390, 317, 22}, .page = 3, .fontPx = 11, .multiLine = true},
      // Outside the pages, below the content: never seen, yet they carry their settings.
      {.name = "StaticText11", .kind = K::Label, .fixed = "プレビュー用リソースがない場合の動作：", .geometry = {321, 527, 215, 20}},
      {.name = "CheckBox7", .kind = K::CheckBox, .fixed = "フォルダを開く際にアニメーションを表示する", .geometry = {0, 528, 280, 20}, .disabled = true},
      {.name = "PageHigh_STThumbSize", .kind = K::Label, .fixed = "128*128\n=64KB", .geometry = {598, 547, 100, 44}, .multiLine = true},
      {.name = "CheckBox1", .kind = K::CheckBox, .fixed = "一覧上でPDFをプレビューする", .geometry = {0, 551, 251, 20}},
      {.name = "PopupMenu1", .kind = K::PopupMenu, .geometry = {341, 554, 250, 20},
       .fixedRows = {"内容を読み込み、プレビューを作成", "内容を読み込むが、プレビューは保存しない", "内容は読み込まず、アイコンで表示"}},
      {.name = "CheckBox3", .kind = K::CheckBox, .fixed = "リソースフォークの自動的な新規作成を許可する", .geometry = {0, 573, 291, 20}, .disabled = true, .value = 1},
      {.name = "PagePict_Edit_SavePhoto", .kind = K::CheckBox, .fixed = "デジカメ写真の上書き前に警告する", .geometry = {0, 598, 244, 20}, .hidden = true, .value = 1},
      {.name = "StaticText29", .kind = K::Label, .fixed = "サムネイル（PICTリソース）新規作成時のサイズ", .geometry = {315, 598, 271, 20}},
      {.name = "PagePict_Edit_ModifExif", .kind = K::CheckBox, .fixed = "可能な範囲でExif情報を修正する", .geometry = {0, 622, 225, 20}, .disabled = true, .hidden = true},
      {.name = "Slider2", .kind = K::Slider, .geometry = {342, 624, 242, 15}, .value = 128, .minimum = 64, .maximum = 256, .lineStep = 4, .pageStep = 16},
      {.name = "CheckBox8", .kind = K::CheckBox, .fixed = "画像の編集を許可する", .geometry = {0, 646, 190, 20}, .hidden = true, .value = 1},
      {.name = "PagePict_Edit_MultiTask", .kind = K::CheckBox, .fixed = "複数画像を別スレッドで同時編集", .geometry = {321, 665, 302, 20}},
      {.name = "StaticText13", .kind = K::Label, .fixed = "メモリ使用状況：", .geometry = {-27, 685, 228, 20}},
      {.name = "PushButton2", .kind = K::PushButton, .fixed = "詳細を表示", .geometry = {218, 685, 90, 20}},
      {.name = "CheckBox11", .kind = K::CheckBox, .fixed = "古い形式のピックアップを自動変換する", .geometry = {320, 704, 269, 20}, .disabled = true, .hidden = true, .value = 1},
  };
  return table;
}

WinAppPref* WinAppPref::Instance() {
  QPointer<WinAppPref>& window = OpenWindow();
  // The pointer is set only after the constructor has returned, so IsOpen still answers false
  // while the openers run.
  if (!window) window = new WinAppPref;
  return window;
}

bool WinAppPref::IsOpen() { return !OpenWindow().isNull(); }

WinAppPref::WinAppPref() : QWidget(nullptr) {
  // Each of the next steps leans on the one before: ConnectHandlers needs the controls to exist,
  // and OpenControls needs the connections, since the page list gets its rows from the handler of
  // its Open signal and unguarded controls correct or pass on their values through their handlers.
  Layout();
  CreateControls();
  ConnectHandlers();
  OpenControls();
  AddMenuHandlers();
  AddSharedMenuItems();
  Centre();
}

void WinAppPref::Layout() {
  setWindowTitle(MC::OrvelPreference());
  // CustomizeWindowHint drops the default decorations and leaves those named here: there is no
  // maximize button, in keeping with the fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  // Closing deletes the window, so the next opening builds new controls and reads the settings
  // afresh.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
}

void WinAppPref::CreateControls() {
  const size_t count = ControlTable().size();
  // The ranges are half-open: rows 0 to 18, then 19 to 43, then 44 to the last.
  CreateControls(0, kBatch1);
  CreateControls(kBatch1, kBatch2);
  CreateControls(kBatch2, count);
}

void WinAppPref::CreateControls(size_t first, size_t last) {
  const std::vector<ControlRow>& table = ControlTable();
  // The second test keeps a batch limit larger than the table from reading past its end.
  for (size_t i = first; i < last && i < table.size(); ++i) {
    QWidget* control = CreateControl(table[i]);
    control->setObjectName(QString::fromLatin1(table[i].name));
    // A row laid out disabled stays so until an opener or another control's handler enables it;
    // CheckBox3 and CheckBox11 have neither and remain disabled.
    control->setEnabled(!table[i].disabled);
    if (table[i].hidden) control->hide();
  }
}

QWidget* WinAppPref::CreateControl(const ControlRow& row) {
  // Page rows become children of their page, so switching pages hides and shows them together. The
  // shift below turns window coordinates into page coordinates: StaticText2 at x 179, with the
  // panel at 158, lands at x 21.
  QWidget* parent = row.page >= 0 ? pages_[static_cast<size_t>(row.page)] : this;
  // Page controls sit on their page, which starts at the page panel's left edge.
  const QRect geometry = row.page >= 0 ? row.geometry.translated(-ppConts_->x(), -ppConts_->y()) : row.geometry;
  // A caption function wins over a fixed text, which is read as UTF-8. A row with neither, such as
  // a slider, gets an empty caption.
  const QString caption = row.key ? row.key(QString()) : QString::fromUtf8(row.fixed ? row.fixed : "");
  QWidget* control = nullptr;
  switch (row.kind) {
    case Kind::Label: {
      auto* label = new QLabel(parent);
      // Keeps a caption that contains markup characters from being read as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setText(caption);
      label->setWordWrap(row.multiLine);
      label->setAlignment((row.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      control = label;
      break;
    }
    case Kind::CheckBox: {
      auto* box = new QCheckBox(caption, parent);
      // Set before ConnectHandlers runs, so the laid-out value reaches no setting. It still
      // matters later: an opener that sets the same value again fires no toggled signal.
      box->setChecked(row.value != 0);
      control = box;
      break;
    }
    case Kind::PopupMenu: {
      auto* menu = new QComboBox(parent);
      // Rows are added in table order, because the change handlers and the stored values go by a
      // row's index.
      for (Caption key : row.rows) menu->addItem(key(QString()));
      for (const char* text : row.fixedRows) menu->addItem(QString::fromUtf8(text));
      menu->setCurrentIndex(row.value);
      control = menu;
      break;
    }
    case Kind::TextField: {
      auto* field = new QLineEdit(QString::fromUtf8(row.text ? row.text : ""), parent);
      if (row.rightAligned) field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      control = field;
      break;
    }
    case Kind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      // The range comes before the value: a new QSlider spans 0 to 99, so the 128 of Slider2 would
      // be cut to 99 if it were set first.
      slider->setRange(row.minimum, row.maximum);
      slider->setSingleStep(row.lineStep);
      slider->setPageStep(row.pageStep);
      slider->setTracking(true);
      slider->setValue(row.value);
      control = slider;
      break;
    }
    case Kind::PushButton:
      control = new QPushButton(caption, parent);
      break;
    case Kind::Separator: {
      auto* line = new QFrame(parent);
      // The longer side gives the direction: 1 by 445 is a vertical line, 399 by 4 a horizontal
      // one.
      line->setFrameShape(row.geometry.width() < row.geometry.height() ? QFrame::VLine : QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      control = line;
      break;
    }
    case Kind::Canvas:
      control = new HomeFolderWell(parent);
      break;
    case Kind::PageList:
      canvas1_ = new GradeList(parent);
      canvas1_->Model().DefaultRowHeight = 36;
      canvas1_->Model().ListIndex = 0;
      canvas1_->Model().TextSize = row.fontPx;
      control = canvas1_;
      break;
    case Kind::PagePanel:
      ppConts_ = new QStackedWidget(parent);
      for (int page = 0; page < kPageCount; ++page) {
        // The stack owns the pages; pages_ only keeps them by number, so that later table rows can
        // find their parent.
        pages_.push_back(new QWidget(ppConts_));
        ppConts_->addWidget(pages_.back());
      }
      ppConts_->setCurrentIndex(0);
      control = ppConts_;
      break;
  }
  control->setGeometry(geometry);
  // The page list draws with its model's TextSize instead, and the panel has no text of its own.
  if (row.kind != Kind::PageList && row.kind != Kind::PagePanel) control->setFont(PixelFont(row.fontPx));
  // Outside the content they can never be seen, so they must not take the focus either.
  if (row.page < 0 && row.geometry.top() >= kHeight) control->setFocusPolicy(Qt::NoFocus);
  return control;
}

void WinAppPref::ConnectHandlers() {
  connect(canvas1_, &GradeList::Open, this, &WinAppPref::Canvas1_Open);
  connect(canvas1_, &GradeList::Change, this, &WinAppPref::Canvas1_Change);
  connect(Control<QComboBox>("PopupMenu2"), &QComboBox::currentIndexChanged, this, &WinAppPref::PopupMenu2_Change);
  connect(Control<QComboBox>("PopupMenu3"), &QComboBox::currentIndexChanged, this, &WinAppPref::PopupMenu3_Change);
  // textChanged fires for each keystroke and for setText as well: typing 12 into an empty field
  // calls the handler with 1 and then with 12, and filling the field reaches it too.
  connect(Control<QLineEdit>("PagePickup_SaveTerms"), &QLineEdit::textChanged, this,
          &WinAppPref::PagePickup_SaveTerms_TextChange);
  connect(Control<QComboBox>("PagePickup_RemovingMthod"), &QComboBox::currentIndexChanged, this,
          &WinAppPref::PagePickup_RemovingMthod_Change);
  for (const BoolSetting& setting : BoolSettings()) {
    QCheckBox* box = Control<QCheckBox>(setting.name);
    // The setter is copied into the handler. The isEnabled test tells a user's click from the
    // filling done in OpenControls, which sets a guarded box only while it is disabled.
    connect(box, &QCheckBox::toggled, this, [box, set = setting.set, guarded = setting.guarded](bool on) {
      if (!guarded || box->isEnabled()) set(on);
    });
  }
  connect(Control<QCheckBox>("CheckBox5"), &QCheckBox::toggled, this, &WinAppPref::CheckBox5_Action);
  connect(Control<QLineEdit>("PagePict_Tab_EFMaxTabCount"), &QLineEdit::textChanged, this,
          &WinAppPref::PagePict_Tab_EFMaxTabCount_TextChange);
  connect(Control<QComboBox>("PagePict_Tab_PopSize"), &QComboBox::currentIndexChanged, this,
          &WinAppPref::PagePict_Tab_PopSize_Change);
  connect(Control<QCheckBox>("PagePict_Tab_Hide"), &QCheckBox::toggled, this, &WinAppPref::PagePict_Tab_Hide_Action);
  connect(Control<QLineEdit>("PagePict_Edit_MaxUndo"), &QLineEdit::textChanged, this,
          &WinAppPref::PagePict_Edit_MaxUndo_TextChange);
  connect(Control<QCheckBox>("CBUseCGDForPreviewLoad"), &QCheckBox::toggled, this,
          &WinAppPref::CBUseCGDForPreviewLoad_Action);
  connect(Control<QCheckBox>("CBUseCGDMinSize"), &QCheckBox::toggled, this, &WinAppPref::CBUseCGDMinSize_Action);
  connect(Control<QLineEdit>("EFUseGCDMinSize"), &QLineEdit::textChanged, this, &WinAppPref::EFUseGCDMinSize_TextChange);
  connect(Control<QSlider>("SlMaxThread"), &QSlider::valueChanged, this, &WinAppPref::SlMaxThread_ValueChanged);
  connect(Control<QCheckBox>("CBCheckUpdate"), &QCheckBox::toggled, this, &WinAppPref::CBCheckUpdate_Action);
  connect(Control<QLineEdit>("EFVerCheckInterval"), &QLineEdit::textChanged, this,
          &WinAppPref::EFVerCheckInterval_TextChange);
  connect(Control<QPushButton>("PushButton4"), &QPushButton::clicked, this, &WinAppPref::PushButton4_Action);
  connect(Control<QCheckBox>("CheckBox8"), &QCheckBox::toggled, this, &WinAppPref::CheckBox8_Action);
  connect(Control<QSlider>("Slider2"), &QSlider::valueChanged, this, &WinAppPref::Slider2_ValueChanged);
  connect(Control<QComboBox>("PopupMenu1"), &QComboBox::currentIndexChanged, this, &WinAppPref::PopupMenu1_Change);
  connect(Control<QPushButton>("PushButton2"), &QPushButton::clicked, this, &WinAppPref::PushButton2_Action);
}

void WinAppPref::OpenControls() {
  // Pairs of table name and opener. The order of this list has no effect, as the loop at the end
  // goes by the table. A control without an entry keeps its laid-out state unless another
  // control's handler changes it.
  std::vector<std::pair<const char*, std::function<void()>>> opens = {
      {"Canvas1", [this] { canvas1_->RunOpen(); }},
      {"PopupMenu2", [this] { PopupMenu2_Open(); }},
      {"PopupMenu3", [this] { PopupMenu3_Open(); }},
      {"PagePickup_SaveTerms", [this] { PagePickup_SaveTerms_Open(); }},
      {"PagePickup_RemovingMthod", [this] { PagePickup_RemovingMthod_Open(); }},
      {"CheckBox5", [this] { CheckBox5_Open(); }},
      {"PagePict_Tab_EFMaxTabCount", [this] { PagePict_Tab_EFMaxTabCount_Open(); }},
      {"PagePict_Tab_PopSize", [this] { PagePict_Tab_PopSize_Open(); }},
      {"PagePict_Tab_Hide", [this] { PagePict_Tab_Hide_Open(); }},
      {"PagePict_Edit_MaxUndo", [this] { PagePict_Edit_MaxUndo_Open(); }},
      {"CBUseCGDForPreviewLoad", [this] { CBUseCGDForPreviewLoad_Open(); }},
      {"CBUseCGDMinSize", [this] { CBUseCGDMinSize_Open(); }},
      {"EFUseGCDMinSize", [this] { EFUseGCDMinSize_Open(); }},
      {"SlMaxThread", [this] { SlMaxThread_Open(); }},
      {"CBCheckUpdate", [this] { CBCheckUpdate_Open(); }},
      {"EFVerCheckInterval", [this] { EFVerCheckInterval_Open(); }},
      {"PushButton4", [this] { Control<QPushButton>("PushButton4")->setEnabled(PrefsHooks::HasVersionCheck()); }},
      {"STLastVerCheck", [this] { STLastVerCheck_Open(); }},
      {"CheckBox8", [this] { CheckBox8_Open(); }},
      {"Slider2", [this] { Slider2_Open(); }},
      {"PopupMenu1", [this] { PopupMenu1_Open(); }},
  };
  for (const BoolSetting& setting : BoolSettings()) {
    // The captured reference points into the static list of BoolSettings, so it stays valid for as
    // long as the opener exists.
    opens.emplace_back(setting.name, [this, &setting] {
      QCheckBox* box = Control<QCheckBox>(setting.name);
      // CheckBox14 is laid out enabled, so it is disabled, set and enabled again. CheckBox13 is
      // laid out disabled and thereby guarded already: it is set as it stands and enabled for the
      // first time below.
      const bool guard = setting.guarded && box->isEnabled();
      if (guard) box->setEnabled(false);
      box->setChecked(setting.get());
      // A box laid out disabled is enabled once it holds its setting.
      if (setting.guarded) box->setEnabled(true);
    });
  }
  // In the order of the table, as the controls were made.
  for (const ControlRow& row : ControlTable()) {
    // The names are compared as text, since equal names come from separate literals. An opener
    // whose name stands in no table row never runs.
    for (const auto& [name, open] : opens)
      if (qstrcmp(name, row.name) == 0) open();
  }
}

void WinAppPref::Canvas1_Open() {
  for (Caption key : {MC::FolderView, MC::ImgView, MC::Pickup, MC::OptionalSetting}) canvas1_->AddRow(key(QString()));
  // The list is made with row 0 already selected, so this stores nothing and raises no Change;
  // page 0 was made current when the panel was created.
  canvas1_->SelectAtIndex(0);
}

void WinAppPref::Canvas1_Change() {
  // A press below the last row leaves no row selected: the first page shows again.
  if (canvas1_->ListIndex() == -1) {
    // Raises Change again, this time with index 0, and that nested call switches the page. A press
    // at y 200 with rows of 36 asks for row 5 where there are four, which the model stores as -1.
    canvas1_->SelectAtIndex(0);
    return;
  }
  ppConts_->setCurrentIndex(static_cast<int>(canvas1_->ListIndex()));
}

void WinAppPref::PopupMenu2_Open() {
  QComboBox* menu = Control<QComboBox>("PopupMenu2");
  // The tags go on first, as the search below compares them. The loop stops at the shorter of the
  // two lists.
  for (int row = 0; row < menu->count() && row < static_cast<int>(LoaderTags().size()); ++row) menu->setItemData(row, LoaderTags()[row]);
  // Without the guard, selecting the stored row would write it back and, for "recursive", show the
  // notice each time the window opens.
  menu->setEnabled(false);
  const QString stored = OrvelFolderMng::LoaderType();
  // When no tag matches, the first row stays shown, but the stored type is left alone until the
  // user picks a row.
  for (int row = 0; row < menu->count(); ++row) {
    if (menu->itemData(row).toString().compare(stored, Qt::CaseInsensitive) == 0) {
      menu->setCurrentIndex(row);
      break;
    }
  }
  menu->setEnabled(true);
}

void WinAppPref::PopupMenu2_Change() {
  QComboBox* menu = Control<QComboBox>("PopupMenu2");
  // Besides the guard, this turns away index -1, a menu with nothing selected, which has no tag to
  // store.
  if (!menu->isEnabled() || menu->currentIndex() < 0) return;
  const QString tag = menu->currentData().toString();
  OrvelFolderMng::SetLoaderType(tag);
  // Written first: dismissing the notice keeps the choice.
  if (tag.compare(QLatin1String("recursive"), Qt::CaseInsensitive) == 0)
    ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_AppPref_FolderViewLoaderMax(), {QString::number(kRecursiveLoaderMax)}),
                                QString(), MC::OK(), QString(), ModMessage::kInformationIcon);
}

void WinAppPref::PopupMenu3_Open() {
  QComboBox* menu = Control<QComboBox>("PopupMenu3");
  menu->setEnabled(false);
  // Row 0 is the view in the current tab, row 1 the edit window; PopupMenu3_Change maps the rows
  // back the same way.
  menu->setCurrentIndex(FolderViewerMng::ShouldUseSingleViewOnOpen ? 0 : 1);
  menu->setEnabled(true);
}

void WinAppPref::PopupMenu3_Change() {
  QComboBox* menu = Control<QComboBox>("PopupMenu3");
  if (!menu->isEnabled()) return;
  FolderViewerMng::ShouldUseSingleViewOnOpen = menu->currentIndex() == 0;
}

void WinAppPref::PagePickup_SaveTerms_Open() {
  QLineEdit* field = Control<QLineEdit>("PagePickup_SaveTerms");
  // The laid-out text is "7", so a different stored number fires the handler when it is filled in;
  // disabled, the field writes nothing back.
  field->setEnabled(false);
  field->setText(QString::number(OrvelPickupMng::AutoSavingTerms()));
  field->setEnabled(true);
}

void WinAppPref::PagePickup_SaveTerms_TextChange() {
  QLineEdit* field = Control<QLineEdit>("PagePickup_SaveTerms");
  if (!field->isEnabled()) return;
  // At least a day; a fraction is dropped and a number past the integers keeps the largest.
  const double days = std::max(1.0, Numbers::Val(field->text()));
  // 2.5 is stored as 2 days, and 0 or a negative number as 1.
  OrvelPickupMng::SetAutoSavingTerms(Numbers::ToInt64(days));
}

void WinAppPref::PagePickup_RemovingMthod_Open() {
  QComboBox* menu = Control<QComboBox>("PagePickup_RemovingMthod");
  menu->setEnabled(false);
  // A method no row stands for (an altered preference file) shows the first row and is kept
  // until the user picks one.
  const int64_t method = OrvelPickupMng::OldPickupRemovingMethod();
  if (method >= 0 && method < menu->count()) menu->setCurrentIndex(static_cast<int>(method));
  menu->setEnabled(true);
}

void WinAppPref::PagePickup_RemovingMthod_Change() {
  QComboBox* menu = Control<QComboBox>("PagePickup_RemovingMthod");
  if (!menu->isEnabled() || menu->currentIndex() < 0) return;
  // The row number itself is what gets stored, so reordering this menu's rows in the control table
  // would change the meaning of preferences already saved.
  OrvelPickupMng::SetOldPickupRemovingMethod(menu->currentIndex());
}

// The picture page fills its controls without the loading guard: a value that differs from the
// laid-out one runs the change handler, which bounds an out-of-range stored value at once.
void WinAppPref::CheckBox5_Open() { Control<QCheckBox>("CheckBox5")->setChecked(PictureViewerSettings::ShouldUseTab); }

// Also runs during opening when tabs are off, because the box is laid out ticked. The openers of
// the three tab controls come later and set the same enabled state.
void WinAppPref::CheckBox5_Action() {
  const bool on = Control<QCheckBox>("CheckBox5")->isChecked();
  PictureViewerSettings::ShouldUseTab = on;
  // The tab controls keep their values while off, so ticking again brings them back as they were.
  Control<QLineEdit>("PagePict_Tab_EFMaxTabCount")->setEnabled(on);
  Control<QCheckBox>("PagePict_Tab_Hide")->setEnabled(on);
  Control<QComboBox>("PagePict_Tab_PopSize")->setEnabled(on);
}

void WinAppPref::PagePict_Tab_EFMaxTabCount_Open() {
  QLineEdit* field = Control<QLineEdit>("PagePict_Tab_EFMaxTabCount");
  // A stored 50 is shown as 50 while the handler this fires stores 30. A stored 20 equals the
  // laid-out text and fires nothing.
  field->setText(QString::number(PictureViewerSettings::MaxTabCountPerWindow.load()));
  field->setEnabled(PictureViewerSettings::ShouldUseTab);
}

void WinAppPref::PagePict_Tab_EFMaxTabCount_TextChange() {
  // The field keeps what was typed; the bounded value shows at the next opening.
  PictureViewerSettings::MaxTabCountPerWindow =
      BoundedNumber(Control<QLineEdit>("PagePict_Tab_EFMaxTabCount")->text(), 1, 30);
}

void WinAppPref::PagePict_Tab_PopSize_Open() {
  QComboBox* menu = Control<QComboBox>("PagePict_Tab_PopSize");
  menu->setEnabled(PictureViewerSettings::ShouldUseTab);
  // Any size other than 0 shows as the second row. Moving there from the laid-out first row fires
  // the change handler: a stored 1 ends at its comparison, while a stored 3 is replaced with 1.
  menu->setCurrentIndex(PictureViewerSettings::TabSize == 0 ? 0 : 1);
}

void WinAppPref::PagePict_Tab_PopSize_Change() {
  const int64_t size = Control<QComboBox>("PagePict_Tab_PopSize")->currentIndex() == 0 ? 0 : 1;
  // Spares the open viewers a redraw when opening the window merely shows the size already stored.
  if (size == PictureViewerSettings::TabSize) return;
  PictureViewerSettings::TabSize = size;
  // The tab bar's height changes: every open viewer lays itself out again now.
  const int64_t count = PictureViewerMng::CountViewer();
  for (int64_t i = 0; i < count; ++i) {
    // An index that yields no viewer is passed over, and the shared pointer keeps the viewer alive
    // while it redraws.
    if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerAtIndex(i)) viewer->Redraw();
  }
}

void WinAppPref::PagePict_Tab_Hide_Open() {
  QCheckBox* box = Control<QCheckBox>("PagePict_Tab_Hide");
  box->setEnabled(PictureViewerSettings::ShouldUseTab);
  // Filled without the guard: if this changes the tick, the handler writes back the value just
  // read.
  box->setChecked(PictureViewerSettings::ShouldHidePanelWhenTabCountIs1);
}

void WinAppPref::PagePict_Tab_Hide_Action() {
  PictureViewerSettings::ShouldHidePanelWhenTabCountIs1 = Control<QCheckBox>("PagePict_Tab_Hide")->isChecked();
}

void WinAppPref::PagePict_Edit_MaxUndo_Open() {
  // Its enabled state belongs to the edit permission box.
  Control<QLineEdit>("PagePict_Edit_MaxUndo")->setText(QString::number(PictureViewerSettings::MaxUndoCount.load()));
}

void WinAppPref::PagePict_Edit_MaxUndo_TextChange() {
  // 12 is stored as 10 and 0 as 1. A stored count above 10 is corrected the same way when the
  // window opens, since filling the field runs this handler.
  PictureViewerSettings::MaxUndoCount = BoundedNumber(Control<QLineEdit>("PagePict_Edit_MaxUndo")->text(), 1, 10);
}

void WinAppPref::CBUseCGDForPreviewLoad_Open() {
  QCheckBox* box = Control<QCheckBox>("CBUseCGDForPreviewLoad");
  // The guard also keeps the handler from touching the size controls, which have openers of their
  // own.
  box->setEnabled(false);
  box->setChecked(OrvelFolderMng::LoadPreviewWithGCD());
  box->setEnabled(true);
}

void WinAppPref::CBUseCGDForPreviewLoad_Action() {
  QCheckBox* box = Control<QCheckBox>("CBUseCGDForPreviewLoad");
  if (!box->isEnabled()) return;
  const bool on = box->isChecked();
  OrvelFolderMng::SetLoadPreviewWithGCD(on);
  QCheckBox* minSize = Control<QCheckBox>("CBUseCGDMinSize");
  minSize->setEnabled(on);
  // The size field needs both ticks, while the unit label follows this box alone.
  Control<QLineEdit>("EFUseGCDMinSize")->setEnabled(on && minSize->isChecked());
  Control<QLabel>("STUseGCDSize")->setEnabled(on);
}

void WinAppPref::CBUseCGDMinSize_Open() {
  QCheckBox* box = Control<QCheckBox>("CBUseCGDMinSize");
  box->setEnabled(false);
  // A minimum of 0 bytes stands for no minimum, so the tick is derived from the size and there is
  // no second setting to keep in step.
  box->setChecked(OrvelFolderMng::LoadPreviewWithGCDMinSize() > 0);
  box->setEnabled(true);
}

void WinAppPref::CBUseCGDMinSize_Action() {
  QCheckBox* box = Control<QCheckBox>("CBUseCGDMinSize");
  if (!box->isEnabled()) return;
  const bool on = box->isChecked();
  QLineEdit* field = Control<QLineEdit>("EFUseGCDMinSize");
  // Ticking with 128 in the field stores 128 * 1024 = 131072 bytes; unticking stores 0.
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(on ? Numbers::ToInt64(Numbers::Val(field->text()) * 1024.0) : 0);
  // Comes before the text is set, because the field's handler writes only while the field is
  // enabled. Ticking with 0 in the field stores 0 above, then shows 1, and the handler stores
  // 1024.
  field->setEnabled(on);
  // The field then shows the size in whole kilobytes; its own handler stores what it shows
  // while the box is ticked, and a ticked box never leaves less than one kilobyte.
  const int64_t size = OrvelFolderMng::LoadPreviewWithGCDMinSize();
  // Unticking shows 0, so the earlier number is not kept: ticking again starts from one kilobyte.
  field->setText(on && size <= 1 ? QStringLiteral("1") : KilobytesText(size));
}

void WinAppPref::EFUseGCDMinSize_Open() {
  QLineEdit* field = Control<QLineEdit>("EFUseGCDMinSize");
  field->setEnabled(false);
  const int64_t size = OrvelFolderMng::LoadPreviewWithGCDMinSize();
  // 200000 bytes show as 196. The guard matters here: written back, that would become 196 * 1024 =
  // 200704.
  field->setText(KilobytesText(size));
  field->setEnabled(size > 0);
}

void WinAppPref::EFUseGCDMinSize_TextChange() {
  QLineEdit* field = Control<QLineEdit>("EFUseGCDMinSize");
  // A disabled field is either being filled or switched off by one of the boxes above it; in both
  // cases the stored size has to stay as it is.
  if (!field->isEnabled()) return;
  // Multiplied before the conversion, so fractions count: 1.5 is stored as 1536 bytes and shows as
  // 2 the next time the window opens.
  OrvelFolderMng::SetLoadPreviewWithGCDMinSize(Numbers::ToInt64(Numbers::Val(field->text()) * 1024.0));
}

void WinAppPref::SlMaxThread_Open() {
  QSlider* slider = Control<QSlider>("SlMaxThread");
  slider->setEnabled(false);
  // Clamped as a 64-bit number before it is narrowed to int. A stored 40 shows as 16, and the
  // guard leaves the 40 stored until the slider is moved.
  slider->setValue(static_cast<int>(std::clamp<int64_t>(OrvelFolderMng::LoadPreviewWithGCDMaxThread(), slider->minimum(),
                                                         slider->maximum())));
  // The label is laid out with a fixed number; it shows the slider's value even when that did
  // not change.
  Control<QLabel>("STMaxThread")->setText(QString::number(slider->value()));
  slider->setEnabled(true);
}

void WinAppPref::SlMaxThread_ValueChanged() {
  QSlider* slider = Control<QSlider>("SlMaxThread");
  // Only the write is guarded; the label follows each change of the slider, filling included.
  if (slider->isEnabled()) OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(slider->value());
  Control<QLabel>("STMaxThread")->setText(QString::number(slider->value()));
}

namespace {

// An interval of a day or more written from the page is the user's own choice of automatic checks.
void WriteCheckInterval(int64_t days) {
  // The hooks are called without a test, and calling an empty std::function throws. Both callers
  // return first when their control is disabled, and the openers leave those controls disabled
  // when HasVersionCheck is false.
  const PrefsHooks::VersionCheck& hooks = PrefsHooks::GetVersionCheck();
  hooks.SetCheckIntervalDay(days);
  // An interval of 0 leaves the stored consent as it is.
  if (days >= 1) hooks.SetAutoCheckConsent(QStringLiteral("True"));
}

}  // namespace

void WinAppPref::CBCheckUpdate_Open() {
  QCheckBox* box = Control<QCheckBox>("CBCheckUpdate");
  box->setEnabled(false);
  // Without the update check the box stays disabled: it would change nothing. With nothing to
  // send to, no automatic check runs whatever the interval says: the box shows it off.
  if (!PrefsHooks::HasVersionCheck()) return;
  const PrefsHooks::VersionCheck& hooks = PrefsHooks::GetVersionCheck();
  // With an interval of 7 but nothing to send to, the box shows unticked and stays disabled, and
  // the 7 remains stored.
  box->setChecked(hooks.CanSend() && hooks.CheckIntervalDay() > 0);
  box->setEnabled(hooks.CanSend());
}

void WinAppPref::CBCheckUpdate_Action() {
  QCheckBox* box = Control<QCheckBox>("CBCheckUpdate");
  if (!box->isEnabled()) return;
  const bool on = box->isChecked();
  QLineEdit* field = Control<QLineEdit>("EFVerCheckInterval");
  // Unticking writes 0 but leaves the number in the field, so ticking again brings it back: with 7
  // in the field, 7 is written together with the consent.
  WriteCheckInterval(on ? Numbers::ToInt64(Numbers::Val(field->text())) : 0);
  field->setEnabled(on);
}

void WinAppPref::EFVerCheckInterval_Open() {
  QLineEdit* field = Control<QLineEdit>("EFVerCheckInterval");
  field->setEnabled(false);
  if (!PrefsHooks::HasVersionCheck()) return;
  field->setText(QString::number(PrefsHooks::GetVersionCheck().CheckIntervalDay()));
  // Follows CanSend rather than the tick of CBCheckUpdate, so a field that opens with 0 can be
  // typed over directly.
  field->setEnabled(PrefsHooks::GetVersionCheck().CanSend());
}

void WinAppPref::EFVerCheckInterval_TextChange() {
  QLineEdit* field = Control<QLineEdit>("EFVerCheckInterval");
  if (!field->isEnabled()) return;
  // Runs per keystroke: typing 14 into an empty field writes 1 and then 14, giving the consent
  // each time.
  WriteCheckInterval(Numbers::ToInt64(Numbers::Val(field->text())));
}

void WinAppPref::PushButton4_Action() {
  // Tested again at the click, since the hooks in use can change while the window is open.
  if (PrefsHooks::HasVersionCheck()) PrefsHooks::GetVersionCheck().CheckNow(true, true);
}

void WinAppPref::STLastVerCheck_Open() {
  QLabel* label = Control<QLabel>("STLastVerCheck");
  label->setEnabled(PrefsHooks::HasVersionCheck());
  if (!PrefsHooks::HasVersionCheck()) return;
  const double seconds = PrefsHooks::GetVersionCheck().LastCheckDate();
  // Written as a negation so that a NaN is turned away too. The label then keeps its caption
  // without a date.
  if (!(seconds > 0)) return;
  // The seconds count from the clock's origin, so 86400 means one day after it.
  const QDateTime when = CheckClockOrigin().addSecs(Numbers::ToInt64(seconds));
  label->setText(MC::LastUpdate() + QStringLiteral(" : ") + DateText::ShortDateTime(when));
}

void WinAppPref::CheckBox8_Open() { Control<QCheckBox>("CheckBox8")->setChecked(PictureViewerSettings::ShouldEnableEdit); }

void WinAppPref::CheckBox8_Action() {
  const bool on = Control<QCheckBox>("CheckBox8")->isChecked();
  PictureViewerSettings::ShouldEnableEdit = on;
  // The box is laid out ticked, so opening the window gets here only when editing is off. Only the
  // enabled state changes; the settings behind the four controls keep their values.
  for (const char* name : {"PagePict_Edit_MaxUndo", "PagePict_Edit_ModifExif", "PagePict_Edit_MultiTask",
                           "PagePict_Edit_SavePhoto"})
    Control<QWidget>(name)->setEnabled(on);
}

void WinAppPref::Slider2_Open() {
  QSlider* slider = Control<QSlider>("Slider2");
  slider->setEnabled(false);
  // Clamped to the slider's 64 to 256. With the guard on, a stored size outside that range is not
  // replaced by the clamped one.
  slider->setValue(static_cast<int>(
      std::clamp<int64_t>(OrvelFolderMng::PICTResourcePreviewSize(), slider->minimum(), slider->maximum())));
  slider->setEnabled(true);
}

void WinAppPref::Slider2_ValueChanged() {
  QSlider* slider = Control<QSlider>("Slider2");
  const int v = slider->value();
  const QString side = QString::number(v);
  // The second line is side * 4 * side / 1024: 128 gives 64 kilobytes, and 200 gives 156.25 before
  // formatting. The first factor is a double, so the division keeps its fraction.
  Control<QLabel>("PageHigh_STThumbSize")
      ->setText(side + QLatin1Char('*') + side + QStringLiteral("\n=") +
                Numbers::Format(static_cast<double>(v) * 4.0 * v / 1024.0, QStringLiteral("###.0")) +
                QStringLiteral("KB"));
  // Comes after the label, which has to follow the slider while it is being filled too; only the
  // write is guarded.
  if (slider->isEnabled()) OrvelFolderMng::SetPICTResourcePreviewSize(v);
}

void WinAppPref::PopupMenu1_Open() {
  QComboBox* menu = Control<QComboBox>("PopupMenu1");
  menu->setEnabled(false);
  const bool create = FolderViewerMng::ShouldCreatePreviewResource;
  const bool dataFork = FolderViewerMng::ShouldLoadPreviewFromDataFork;
  // Both flags on is row 0, the data fork alone is row 1, and without the data fork it is row 2
  // whatever the other flag says. No row writes the create flag alone, so the guard keeps such a
  // pair from being rewritten merely by opening the window.
  menu->setCurrentIndex(create && dataFork ? 0 : (create || !dataFork) ? 2 : 1);
  menu->setEnabled(true);
}

void WinAppPref::PopupMenu1_Change() {
  QComboBox* menu = Control<QComboBox>("PopupMenu1");
  if (!menu->isEnabled()) return;
  // Each row sets both flags, so no earlier value of either survives a choice. An index outside
  // the three rows, such as -1, changes neither.
  switch (menu->currentIndex()) {
    case 0:
      FolderViewerMng::ShouldCreatePreviewResource = true;
      FolderViewerMng::ShouldLoadPreviewFromDataFork = true;
      break;
    case 1:
      FolderViewerMng::ShouldCreatePreviewResource = false;
      FolderViewerMng::ShouldLoadPreviewFromDataFork = true;
      break;
    case 2:
      FolderViewerMng::ShouldCreatePreviewResource = false;
      FolderViewerMng::ShouldLoadPreviewFromDataFork = false;
      break;
    default:
      break;
  }
}

void WinAppPref::PushButton2_Action() { WinMPicViewer::Instance(); }

void WinAppPref::AddMenuHandlers() {
  // The handler captures this and is kept in a member of the same window, so the two go away
  // together.
  menuHandlers_.Add(QStringLiteral("FileClose"), [this] { return FileClose_Action(); });
}

bool WinAppPref::FileClose_Action() {
  // With WA_DeleteOnClose, Qt deletes the window later from the event loop and not inside close(),
  // so this method and its callers can still return through the object.
  close();
  return false;
}

// A key no control took (an open pop-up list keeps its own Escape) reaches the window.
void WinAppPref::keyPressEvent(QKeyEvent* event) {
  // Escape together with Shift, Ctrl or another modifier is not taken here and goes to QWidget
  // like the other keys.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    FileClose_Action();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Qt triggers a window-level shortcut only where its action has been added to a widget of the
// active window. Adding the shared items makes their shortcuts work here although no menu bar is
// built; addActions takes no ownership, so closing this window leaves the items alive.
void WinAppPref::AddSharedMenuItems() {
  QList<QAction*> actions;
  for (const QMenu* menu : Menu::Menu().Menus()) CollectActions(menu, actions);
  addActions(actions);
}

void WinAppPref::Centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // primaryScreen gives null when no screen is connected; the window then stays wherever the
  // system puts it.
  if (!screen) return;
  // On an available area of 1920 by 1040 at the origin the centre is (959, 519). Half the content
  // size, 293 and 238, is taken off, which puts the window at (666, 281); the title bar is not
  // counted.
  move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}
