#pragma once
// The preferences window: a page list on the left (Canvas1) and four pages on the right
// (PPConts). Every setting control shows a setting owned by another library when the window
// opens and writes it through its owner the moment the user changes it; nothing is kept,
// buffered or written at close. One window at a time (Instance); closing deletes it, and the
// next Instance builds a new one on page 0 showing the settings' current values.
//
// The 77 controls come from one table (ControlTable), built in three batches; each control's
// objectName is its name. Controls fill their values in their open handlers, which run once all
// controls exist, in table order. A guarded control is disabled while it is filled and its
// change handler writes only while it is enabled, so opening writes nothing back. An unguarded
// control writes back the value just read; the picture page's fields and tab-size menu thereby
// bound an out-of-range stored value on opening (a new tab size redraws the open viewers).
// The update-check controls stay disabled until PrefsHooks holds the update check.
//
// The window has no menu bar but carries the shared menu items, so their shortcuts work while
// it is in front; its own handler of "FileClose" closes it, and so does Escape, as in a dialog.
// Main thread only.
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class GradeList;
class QStackedWidget;

class WinAppPref : public QWidget, public MenuWindowIF {
  Q_OBJECT

 public:
  enum class Kind { Label, CheckBox, PopupMenu, TextField, Slider, PushButton, Separator, Canvas, PageList, PagePanel };
  using Caption = QString (*)(const QString&);

  // One control as laid out, in window coordinates. page -1: a child of the window.
  struct ControlRow {
    const char* name;
    Kind kind;
    Caption key = nullptr;        // the catalogue text shown, when there is one
    const char* fixed = nullptr;  // else this fixed text
    QRect geometry;
    int page = -1;
    bool disabled = false;
    bool hidden = false;
    int fontPx = 12;  // 0: the application's size
    bool multiLine = false;
    bool rightAligned = false;
    std::vector<Caption> rows = {};       // a pop-up menu's rows, catalogue texts
    std::vector<const char*> fixedRows = {};  // or fixed texts
    int value = 0;                        // check box (0/1), pop-up row, slider value
    const char* text = nullptr;           // a text field's text
    int minimum = 0, maximum = 0, lineStep = 0, pageStep = 0;  // sliders
  };

  static const std::vector<ControlRow>& ControlTable();

  // The open window, or a new one, built and filled but not shown.
  static WinAppPref* Instance();
  // Whether a window is open (built and not yet deleted).
  static bool IsOpen();

  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }

  GradeList* Canvas1() const { return canvas1_; }
  QStackedWidget* PPConts() const { return ppConts_; }
  // A control by its name; null when there is none of that kind.
  template <class C>
  C* Control(const char* name) const {
    return findChild<C*>(QString::fromLatin1(name));
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  WinAppPref();

  void Layout();
  void CreateControls();
  void CreateControls(size_t first, size_t last);
  QWidget* CreateControl(const ControlRow& row);
  void ConnectHandlers();
  void OpenControls();
  void AddMenuHandlers();
  void AddSharedMenuItems();
  void Centre();

  void Canvas1_Open();
  void Canvas1_Change();
  void PopupMenu2_Open();
  void PopupMenu2_Change();
  void PopupMenu3_Open();
  void PopupMenu3_Change();
  void PagePickup_SaveTerms_Open();
  void PagePickup_SaveTerms_TextChange();
  void PagePickup_RemovingMthod_Open();
  void PagePickup_RemovingMthod_Change();
  // Picture view and edit page.
  void CheckBox5_Open();
  void CheckBox5_Action();
  void PagePict_Tab_EFMaxTabCount_Open();
  void PagePict_Tab_EFMaxTabCount_TextChange();
  void PagePict_Tab_PopSize_Open();
  void PagePict_Tab_PopSize_Change();
  void PagePict_Tab_Hide_Open();
  void PagePict_Tab_Hide_Action();
  void PagePict_Edit_MaxUndo_Open();
  void PagePict_Edit_MaxUndo_TextChange();
  // Optional settings page.
  void CBUseCGDForPreviewLoad_Open();
  void CBUseCGDForPreviewLoad_Action();
  void CBUseCGDMinSize_Open();
  void CBUseCGDMinSize_Action();
  void EFUseGCDMinSize_Open();
  void EFUseGCDMinSize_TextChange();
  void SlMaxThread_Open();
  void SlMaxThread_ValueChanged();
  void CBCheckUpdate_Open();
  void CBCheckUpdate_Action();
  void EFVerCheckInterval_Open();
  void EFVerCheckInterval_TextChange();
  void PushButton4_Action();
  void STLastVerCheck_Open();
  // Controls outside the pages.
  void CheckBox8_Open();
  void CheckBox8_Action();
  void Slider2_Open();
  void Slider2_ValueChanged();
  void PopupMenu1_Open();
  void PopupMenu1_Change();
  void PushButton2_Action();
  bool FileClose_Action();

  GradeList* canvas1_ = nullptr;
  QStackedWidget* ppConts_ = nullptr;
  std::vector<QWidget*> pages_;
  MenuHandlerTable menuHandlers_;
};
