/*
 * Holds the whole menu bar as constant data and answers two questions about a caption: its text
 * and whether it marks a separator. Rows() hands the list to Menu, which walks it once per top
 * menu and turns each row into an item, finding parents by name and captions through Text().
 * Position carries meaning: a row without a parent opens a new top menu, the rows up to the next
 * such row are built with it, and a submenu must come before the rows that name it.
 */
#include "app/MenuBarTable.h"

#include "messages/MC.h"

namespace MenuBarTable {

// A catalogue key wins over a fixed text; each constructor sets one and leaves the other null. The
// key is called every time rather than its text being stored, so a caption follows the language at
// the moment its row is built. Fixed text is read as UTF-8, which the Japanese filter caption
// needs: fromLatin1, which Menu uses for names and shortcuts, would turn each of its bytes into a
// separate character.
QString Caption::Text() const { return key ? key({}) : QString::fromUtf8(fixed); }

// Compares the characters, not the pointer, so a fixed text of exactly one hyphen counts, while
// "--" does not. A catalogue key is never a separator, even if its translation is "-", and it is
// not called to find out. For a separator Menu ignores the row's shortcut, whatever the class.
bool Caption::IsSeparator() const { return !key && fixed && QByteArrayView(fixed) == "-"; }

namespace {

using enum ItemClass;

// Caption of the separator rows. BuildRow makes a real separator of it only for class Plain; under
// another class the result would be an ordinary item captioned "-".
constexpr const char* kSep = "-";

// File and Edit.
const char* const F = "UntitledMenu23";
// Each of these constants is both the name in a menu's own row and the parent in the rows under
// it, so the two spellings cannot drift apart. A parent the model cannot find makes BuildRow throw
// NilObjectException, and the whole bar is then discarded.
const char* const FX = "FileExport";
const char* const FL = "FileLabel";
// The Untitled names of File, Edit and Help are lookup names like the others. The user sees the
// row's caption instead, so changing such a name alters what lookups find, not what is shown.
const char* const E = "UntitledMenu20";
// View, Move, Picture, Option, Window and Help.
const char* const V = "View";
// A submenu has a constant when rows here sit under it; ViewRecentFolder and MOptionOpenWith have
// no such rows and are written as literals.
const char* const VS = "ViewSort";
const char* const VZ = "ViewZoom";
const char* const M = "MMove";
// This submenu and the next belong to Move despite their View names: the parent column decides
// where a row goes, not its name.
const char* const MF = "ViewFavorite";
const char* const MP = "ViewPlace";
const char* const P = "PicMenu";
const char* const PF = "MPicFilter";
const char* const O = "Option";
const char* const W = "WindowMenu";
const char* const H = "UntitledMenu1";

// Shortcut modifiers must come in the order Cmd, Shift, Option, since KeySequenceOf tries each
// prefix once in that order. "Cmd+Shift+Option+L" becomes Ctrl+Shift+Alt+L, and "Cmd++" loses
// "Cmd+" and leaves the plus key. "Cmd+Option+Shift+L" would leave "Shift+L", which is no single
// key, and the exception would stop the build of the bar. A lower-case letter fails in the same
// way. The shortcut of a Submenu or Theme row is never read.
std::vector<Row> MakeRows() {
  // The top rows must stay eight, in the order File to Help, because Menu's Build numbers them 0
  // to 7; a ninth would not be built. Elements of an item array share a name and differ in index:
  // FileLabelItem comes as 0, then 7 down to 1, so label 7 stands above label 1 and is still found
  // as index 7. The bracketed label captions last until LabelMenu::InitLabelMenu replaces them. A
  // row that omits its index gets -1 and is built as a single item.
  return {
      // File
      {F, nullptr, MC::File, nullptr, Plain, false},
      {"FileNew", F, MC::NewFolderViewer, "Cmd+N", Plain, false},
      {"FileAddTab", F, MC::NewTab, "Cmd+T", Plain, true},
      {"FileNewPick", F, MC::NewPickup, "Cmd+U", Plain, false},
      {"UntitledMenu32", F, kSep, nullptr, Plain, false},
      {"FileOpen", F, MC::Open, "Cmd+O", Plain, false},
      {"FileClose", F, MC::Close, "Cmd+W", Plain, true},
      {"FileCloseAll", F, MC::CloseAll, "Cmd+Option+W", AutoHidden, false},
      {"FileNewFolder", F, MC::NewFolder, "Cmd+Shift+N", Plain, false},
      {"FileInfo", F, MC::ShowInfo, "Cmd+I", Plain, false},
      {"UntitledMenu31", F, kSep, nullptr, Plain, false},
      {FX, F, MC::SaveAndExchange, nullptr, Submenu, false},
      {"FileSaveSeve", FX, MC::SaveImg, "Cmd+S", Plain, false},
      {"FileSaveSeveAs", FX, MC::SaveImgAs_r, "Cmd+Shift+S", Plain, false},
      {"UntitledMenu29", FX, kSep, nullptr, Plain, false},
      {"FileExchangeTo", FX, MC::ExchangeJpeg_r, nullptr, Plain, false, 0},
      {"FileExchangeTo", FX, MC::ExchangeTiff_r, nullptr, Plain, false, 1},
      {"FileExchangeTo", FX, MC::ExchangePng_r, nullptr, Plain, false, 2},
      {"UntitledMenu28", FX, kSep, nullptr, Plain, true},
      {"FileExportPic", FX, MC::ExportImg_r, nullptr, Plain, false},
      {"FileExportHTML", FX, MC::ExportHTML_r, nullptr, Plain, true},
      {"UntitledMenu27", F, kSep, nullptr, Plain, false},
      {FL, F, MC::Label, nullptr, Submenu, false},
      {"FileLabelItem", FL, MC::None, nullptr, Plain, false, 0},
      {"UntitledMenu26", FL, kSep, nullptr, Plain, false},
      {"FileLabelItem", FL, "(Label 7)", nullptr, Plain, false, 7},
      {"FileLabelItem", FL, "(Label 6)", nullptr, Plain, false, 6},
      {"FileLabelItem", FL, "(Label 5)", nullptr, Plain, false, 5},
      {"FileLabelItem", FL, "(Label 4)", nullptr, Plain, false, 4},
      {"FileLabelItem", FL, "(Label 3)", nullptr, Plain, false, 3},
      {"FileLabelItem", FL, "(Label 2)", nullptr, Plain, false, 2},
      {"FileLabelItem", FL, "(Label 1)", nullptr, Plain, false, 1},
      {"FileAddtoFavorite", F, MC::AddToFavorite, "Cmd+Option+F", Plain, true},
      {"FileInFinder", F, MC::ShowInFinder, "Cmd+E", Plain, false},
      {"FileDuplicate", F, MC::Duplicate, "Cmd+D", Plain, false},
      {"FileRoot", F, MC::ShowOrg, "Cmd+R", Plain, false},
      {"FileQuickLook", F, MC::Quicklook, "Cmd+Y", Plain, false},
      {"FileFind", F, MC::Search, "Cmd+F", Plain, true},
      {"FileDelPick", F, MC::RemoveFromPickup, nullptr, Plain, false},
      {"FileTrash", F, MC::MoveToTrash, nullptr, Plain, false},
      {"UntitledMenu25", F, kSep, nullptr, Plain, false},
      {"FilePaper", F, MC::PageSetting_r, nullptr, Plain, false},
      {"FilePrintPic", F, MC::PrintImg_r, "Cmd+P", Plain, false},
      {"FilePrintWin", F, MC::PrintList_r, "Cmd+Shift+P", Plain, false},
      {"UntitledMenu24", F, kSep, nullptr, Plain, false},
      {"FileQuit", F, MC::QuitOrvel, "Cmd+Q", Quit, false},

      // Edit
      {E, nullptr, MC::Edit, nullptr, Plain, false},
      {"EditUndo", E, MC::Undo, "Cmd+Z", Plain, false},
      {"EditRedo", E, MC::Redo, "Cmd+Shift+Z", Plain, true},
      {"UntitledMenu22", E, kSep, nullptr, Plain, false},
      {"EditCut", E, MC::Cut, "Cmd+X", Plain, false},
      {"EditCopy", E, MC::Copy, "Cmd+C", Plain, false},
      {"EditPaste", E, MC::Paste, "Cmd+V", Plain, false},
      {"EditPasteSpecial", E, MC::Act_PasteSpecial_r, "Cmd+Shift+V", Plain, false},
      {"EditClear", E, MC::Clear, nullptr, Plain, false},
      {"UntitledSeparator0", E, kSep, nullptr, Plain, true},
      {"EditSelectNone", E, MC::Disselect, nullptr, Plain, false},
      {"EditSelectAll", E, MC::SelectAll, "Cmd+A", Plain, false},
      {"EditSelectInput", E, MC::SelectionArea_r, "Cmd+Shift+A", Plain, true},
      {"UntitledMenu21", E, kSep, nullptr, Plain, false},
      {"EditClipBoard", E, MC::ClipboardEditor, nullptr, Plain, false},
      {"MAppPref", E, MC::Preference_r, "Cmd+,", Prefs, false},

      // View
      {V, nullptr, MC::View, nullptr, Plain, false},
      {"ViewSidebar", V, MC::ShowSidebar, "Cmd+Option+S", Plain, false},
      {"ViewToolbar", V, MC::ShowToolbar, "Cmd+Option+T", Plain, true},
      {"ViewGuide", V, MC::ShowGuide, "Cmd+Option+G", Plain, true},
      {"ViewCustomiseToolBar", V, MC::CustomizeToolbar, nullptr, Plain, false},
      {"UntitledMenu19", V, kSep, nullptr, Plain, false},
      {VS, V, MC::Reorder, nullptr, Submenu, false},
      {"ViewSortName", VS, MC::Name, nullptr, Plain, false},
      {"ViewSortDir", VS, MC::Location, nullptr, Plain, false},
      {"ViewSortCDate", VS, MC::CreationDate, nullptr, Plain, false},
      {"ViewSortModfDate", VS, MC::ModificationDate, nullptr, Plain, false},
      {"ViewSortLabel", VS, MC::Label, nullptr, Plain, false},
      {"ViewSortExt", VS, MC::Extension, nullptr, Plain, false},
      {"ViewSortSize", VS, MC::FileSize, nullptr, Plain, false},
      {"UntitledMenu18", VS, kSep, nullptr, Plain, false},
      {"ViewSortSmall", VS, MC::Asc, nullptr, Plain, true},
      {"ViewSortBig", VS, MC::Desc, nullptr, Plain, true},
      {"UntitledMenu17", VS, kSep, nullptr, Plain, false},
      {"ViewSortRnd", VS, MC::Shuffle, nullptr, Plain, false},
      {"ViewTheme", V, MC::Theme, nullptr, Theme, false},
      {"UntitledMenu16", V, kSep, nullptr, Plain, false},
      {VZ, V, MC::ViewScale, nullptr, Submenu, false},
      {"ViewSmall", VZ, MC::ZoomOut, "Cmd+-", Plain, false},
      {"ViewOrgsize", VZ, MC::OrgSize, "Cmd+=", Plain, false},
      {"ViewLarge", VZ, MC::ZoomUp, "Cmd++", Plain, false},
      {"UntitledMenu15", VZ, kSep, nullptr, Plain, false},
      {"ViewReSize", VZ, MC::FitToWindow, "Cmd+0", Plain, false},
      {"ViewInputSize", VZ, MC::Other_r, "Cmd+*", Plain, false},
      {"UntitledMenu14", V, kSep, nullptr, Plain, false},
      {"WindowSetDef", V, MC::SetCurrentStyleToDefault_r, nullptr, Plain, false},

      // Move
      {M, nullptr, MC::Go, nullptr, Plain, false},
      {"ViewBack", M, MC::Back, "Cmd+[", Plain, false},
      {"ViewPrev", M, MC::Prev, "Cmd+]", Plain, false},
      {"UntitledMenu13", M, kSep, nullptr, Plain, false},
      {"ViewComputer", M, MC::Computer, "Cmd+Shift+C", Plain, false},
      {"ViewDesktop", M, MC::Desktop, "Cmd+Shift+D", Plain, false},
      {"ViewGoHome", M, MC::Home, "Cmd+Shift+H", Plain, false},
      {"ViewGoTrash", M, MC::Trash, "Cmd+Shift+T", Plain, false},
      {"ViewPickupFolder", M, MC::WorkingPickup, "Cmd+Shift+U", Plain, false},
      {"UntitledMenu12", M, kSep, nullptr, Plain, false},
      {MF, M, MC::Favorite, nullptr, Submenu, false},
      {"UntitledMenu11", MF, kSep, nullptr, Plain, true},
      {"ViewFavoriteFolder", MF, MC::OpenFavorite, "Cmd+Shift+F", Plain, true},
      {MP, M, MC::Location, nullptr, Submenu, false},
      {"MPlaceDir", MP, "(Place)", nullptr, File, false, 0},
      {"ViewRecentFolder", M, MC::RecentFolder, nullptr, Submenu, true},
      {"UntitledMenu10", M, kSep, nullptr, Plain, false},
      {"ViewGoFolder", M, MC::GoToFolder_r, "Cmd+Shift+G", Plain, false},

      // Picture
      {P, nullptr, MC::Img, nullptr, Plain, false},
      {"MPicLastAction", P, MC::LastAction, "Cmd+/", Plain, false},
      {"UntitledMenu9", P, kSep, nullptr, Plain, true},
      {"MPicRefH", P, MC::Act_ReflectY, nullptr, Plain, false},
      {"MPicRefV", P, MC::Act_ReflectX, nullptr, Plain, false},
      {"UntitledMenu8", P, kSep, nullptr, Plain, false},
      {"MPicTurnR", P, MC::Act_TurnRight, nullptr, Plain, false},
      {"MPicTurnL", P, MC::Act_TurnLeft, nullptr, Plain, false},
      {"MPicRotateWithAngle", P, MC::Act_RotateByAngle_r, nullptr, Plain, false},
      {"UntitledMenu7", P, kSep, nullptr, Plain, false},
      {"MPicResize", P, MC::Act_AdjustSize_r, "Cmd+Option+R", Plain, false},
      {"MPicClop", P, MC::Act_ClipBySelection, "Cmd+Option+C", Plain, false},
      {"UntitledSeparator1", P, kSep, nullptr, Plain, true},
      {"MPicCustomCIHSVAdjust", P, MC::Act_AdjustColor_r, "Cmd+Option+A", Plain, false},
      {"MPicCIColorControls", P, MC::Act_BrightnessAndContrast_r, nullptr, Plain, false},
      {"MPicCIExposureAdjust", P, MC::Act_ExposureAdjust_r, nullptr, Plain, false},
      {"MPicCIGammaAdjust", P, MC::Act_GammaAdjust_r, nullptr, Plain, false},
      {"UntitledSeparator3", P, kSep, nullptr, Plain, true},
      {"MPicCIGaussianBlur", P, MC::Act_SoftFocus_r, nullptr, Plain, false},
      {"MPicCIUnsharpMask", P, MC::Act_Sharp_r, nullptr, Plain, false},
      {"MPicCINoiseReduction", P, MC::Act_NoiseReduction_r, nullptr, Plain, false},
      {"MPicCIMotionBlur", P, MC::Act_MotionBlur_r, nullptr, Plain, false},
      {"MPicCIZoomBlur", P, MC::Act_ZoomBlur_r, nullptr, Plain, false},
      {"UntitledSeparator4", P, kSep, nullptr, Plain, true},
      {"MPicCICrystallize", P, MC::Act_Crystallize_r, nullptr, Plain, false},
      {"MPicCIBloom", P, MC::Act_Bloom_r, nullptr, Plain, false},
      {"MPicCIGloom", P, MC::Act_Gloom_r, nullptr, Plain, false},
      {"MPicCIEdges", P, MC::Act_FindEdge_r, nullptr, Plain, false},
      {"MPicCIPixellate", P, MC::Act_Pixellate_r, nullptr, Plain, false},
      {"MPicCIPointillize", P, MC::Act_Pointillize_r, nullptr, Plain, false},
      {"MPicCIKaleidoscope", P, MC::Act_Kaleidoscope_r, nullptr, Plain, false},
      {"UntitledMenu6", P, kSep, nullptr, Plain, false},
      {"MPicColorHSV", P, MC::Act_AdjustColor, nullptr, Plain, false},
      {PF, P, MC::Act_ApplyFilter, nullptr, Submenu, false},
      {"MPicFilterItem", PF, "(Filter)", nullptr, PictureFilter, false, 0},
      {"UntitledMenu5", PF, kSep, nullptr, Plain, true},
      {"MPicFilterEdit", PF, "カスタムフィルタ...", nullptr, Plain, true},

      // Option
      {O, nullptr, MC::Option, nullptr, Plain, false},
      {"MOptionOpenWith", O, MC::OpenWith, nullptr, Submenu, true},
      {"UntitledSeparator", O, kSep, nullptr, Plain, true},
      {"OptionRenamer", O, MC::EditNameBatch_r, nullptr, Plain, true},
      {"OptionCreateIcon", O, MC::Act_CreateIcon_r, nullptr, Plain, true},
      {"OptionSep2", O, kSep, nullptr, Plain, false},
      {"SlidePrefe", O, MC::SlideShow_Setting_r, nullptr, Plain, false},
      {"SlideStart", O, MC::StartSlideShow, nullptr, Plain, false},
      {"UntitledMenu2", O, kSep, nullptr, Plain, true},
      {"OptionOpenOrvelLib", O, MC::OpenOrvelLibrary, nullptr, Plain, true},
      {"OptionDebugMenutitle", O, MC::DebugTools, nullptr, Plain, false},
      {"OptionOpenSandbox", O, MC::OpenDebugTools, nullptr, Plain, true},
      {"ShowLog", O, MC::RecordDebugLog, "Cmd+Shift+Option+L", Plain, false},
      {"ShowMemWin", O, MC::ShowDebugObjectViewer, "Cmd+Shift+Option+O", Plain, false},
      {"ShowCashView", O, MC::ShowDebugDiskCacheStatus, "Cmd+Shift+Option+M", Plain, true},

      // Window
      {W, nullptr, MC::Window, nullptr, Plain, false},
      {"WindowShowAll", W, MC::BringAllToFront, nullptr, Plain, false},
      {"WindowFullScreen", W, MC::FullScreen, "Cmd+Shift+M", Plain, true},
      {"UntitledMenu0", W, kSep, nullptr, Plain, true},

      // Help
      {H, nullptr, "Help", nullptr, Plain, true},
      {"AppleAbout", H, MC::AboutOrvel_r, nullptr, About, true},
      {"AppleVerCheck", H, MC::CheckUpdate_r, nullptr, About, true},
      {"HelpShowWeb", H, MC::OpenOrvelWebsite, nullptr, Plain, true},
      {"HelpSendComment", H, MC::SendCommentAndRequest_r, nullptr, Plain, true},
  };
}

}  // namespace

// The reference stays valid until static objects are destroyed at exit, and the rows' text
// pointers refer to string literals. Menu calls this once for each of the eight top menus, so
// returning by value would copy the list each time.
const std::vector<Row>& Rows() {
  // Built on the first call and kept. This does not freeze the language, because a row stores the
  // catalogue function and not its result.
  static const std::vector<Row> rows = MakeRows();
  return rows;
}

}  // namespace MenuBarTable
