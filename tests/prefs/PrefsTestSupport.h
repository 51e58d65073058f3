#pragma once
// Set-up of the preferences tests: a private home, configuration and data folder, scripted
// dialogs, and every setting the window edits taken before each test and put back after it.
#include "prefs/GradeList.h"
#include "prefs/WinAppPref.h"

#include "files/OrvelFolderMng.h"
#include "files/OrvelPickupMng.h"
#include "support/ScriptedDialogs.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>

#include <filesystem>

namespace PrefsTest {

// Every setting the folder view and pickup pages edit.
struct Settings {
  std::filesystem::path home;
  QString loaderType;
  bool singleViewOnOpen = false;
  bool loadPreviewFolder = false;
  bool skipNonImgThumb = false;
  bool springFolder = false;
  bool saveViewerStates = false;
  int64_t savingTerms = 0;
  int64_t removingMethod = 0;
  bool pickupDragging = false;

  static Settings Take() {
    Settings s;
    s.home = FolderViewerMng::ViewerMng_HomeFolder();
    s.loaderType = OrvelFolderMng::LoaderType();
    s.singleViewOnOpen = FolderViewerMng::ShouldUseSingleViewOnOpen;
    s.loadPreviewFolder = FolderViewerMng::ShouldLoadPreviewFolder;
    s.skipNonImgThumb = FolderViewerMng::ShouldSkipViewNonImgThumb;
    s.springFolder = FolderViewerMng::ShouldUseSpringFolder;
    s.saveViewerStates = FolderViewerMng::ShouldSaveViewerStates;
    s.savingTerms = OrvelPickupMng::AutoSavingTerms();
    s.removingMethod = OrvelPickupMng::OldPickupRemovingMethod();
    s.pickupDragging = OrvelPickupMng::IsEnablePickupItemDragging();
    return s;
  }
  // All but the home folder, which only ever takes an existing folder.
  void Apply() const {
    OrvelFolderMng::SetLoaderType(loaderType);
    FolderViewerMng::ShouldUseSingleViewOnOpen = singleViewOnOpen;
    FolderViewerMng::ShouldLoadPreviewFolder = loadPreviewFolder;
    FolderViewerMng::ShouldSkipViewNonImgThumb = skipNonImgThumb;
    FolderViewerMng::ShouldUseSpringFolder = springFolder;
    FolderViewerMng::ShouldSaveViewerStates = saveViewerStates;
    OrvelPickupMng::SetAutoSavingTerms(savingTerms);
    OrvelPickupMng::SetOldPickupRemovingMethod(removingMethod);
    OrvelPickupMng::SetIsEnablePickupItemDragging(pickupDragging);
  }
  bool operator==(const Settings&) const = default;
};

inline void Press(QWidget* widget, double y) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, y), widget->mapToGlobal(QPointF(20, y)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

class PrefsFixture : public ViewerTest::ViewerFixture {
 protected:
  ~PrefsFixture() override {
    CloseWindow();
    before_.Apply();
  }

  // Closes the open preferences window and lets it go.
  static void CloseWindow() {
    if (WinAppPref::IsOpen()) WinAppPref::Instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static WinAppPref* Reopen() {
    CloseWindow();
    return WinAppPref::Instance();
  }

  template <class C>
  static C* Get(const char* name) {
    C* control = WinAppPref::Instance()->Control<C>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }

  Settings before_ = Settings::Take();
  TestSupport::ScopedDialogs dialogs_;
};

}  // namespace PrefsTest
