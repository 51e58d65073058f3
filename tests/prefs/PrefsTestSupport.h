/*
 * Lets a test change settings freely and look at the window that edits them. PrefsFixture holds a
 * Settings snapshot from its construction on, and its destructor closes the window before it
 * writes the snapshot back. A test sets its values first, then opens the window with
 * WinAppPref::Instance or Reopen, finds controls with Get and clicks with Press. FakeVersionCheck
 * stands apart: a test that needs the update check installs it itself, before the window opens.
 */
#pragma once
// Set-up of the preferences tests: a private home, configuration and data folder, scripted
// dialogs, and every setting the window edits taken before each test and put back after it.
#include "prefs/GradeList.h"
#include "prefs/PrefsHooks.h"
#include "prefs/WinAppPref.h"

#include "files/OrvelFolderMng.h"
#include "files/OrvelPickupMng.h"
#include "picwindows/PictureViewerSettings.h"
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

// Every setting the window edits (the update check's are the fake's, below).
struct Settings {
  // Taken and compared, but left out by Apply.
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
  bool useTab = false, hideLoneTab = false, multiThread = false, enableEdit = false, overwriteExif = false;
  bool modifyExif = false, defaultOpen = false;
  int64_t maxTabs = 0, tabSize = 0, maxUndo = 0;
  bool gcd = false;
  int64_t gcdMinSize = 0, gcdMaxThread = 0, pictSize = 0;
  bool loadPDF = false, createResource = false, loadDataFork = false;
  int64_t openingAnimation = 0;

  // A new setting needs a field, a line here and a line in Apply. If this one is left out, the
  // snapshot holds the field's default and Apply writes that default over the real value.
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
    namespace PVS = PictureViewerSettings;
    s.useTab = PVS::ShouldUseTab;
    s.hideLoneTab = PVS::ShouldHidePanelWhenTabCountIs1;
    s.multiThread = PVS::ShouldUseMultiThread;
    s.enableEdit = PVS::ShouldEnableEdit;
    s.overwriteExif = PVS::ShouldEnableOverWriteExifPhoto;
    s.modifyExif = PVS::ShouldModifyExif;
    s.defaultOpen = PVS::ShouldUseDefaultOpenAsPicture;
    s.maxTabs = PVS::MaxTabCountPerWindow;
    s.tabSize = PVS::TabSize;
    s.maxUndo = PVS::MaxUndoCount;
    s.gcd = OrvelFolderMng::LoadPreviewWithGCD();
    s.gcdMinSize = OrvelFolderMng::LoadPreviewWithGCDMinSize();
    s.gcdMaxThread = OrvelFolderMng::LoadPreviewWithGCDMaxThread();
    s.pictSize = OrvelFolderMng::PICTResourcePreviewSize();
    s.loadPDF = FolderViewerMng::ShouldLoadPDF;
    s.createResource = FolderViewerMng::ShouldCreatePreviewResource;
    s.loadDataFork = FolderViewerMng::ShouldLoadPreviewFromDataFork;
    s.openingAnimation = FolderViewerMng::OpeningAnimationType;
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
    namespace PVS = PictureViewerSettings;
    PVS::ShouldUseTab = useTab;
    PVS::ShouldHidePanelWhenTabCountIs1 = hideLoneTab;
    PVS::ShouldUseMultiThread = multiThread;
    PVS::ShouldEnableEdit = enableEdit;
    PVS::ShouldEnableOverWriteExifPhoto = overwriteExif;
    PVS::ShouldModifyExif = modifyExif;
    PVS::ShouldUseDefaultOpenAsPicture = defaultOpen;
    PVS::MaxTabCountPerWindow = maxTabs;
    PVS::TabSize = tabSize;
    PVS::MaxUndoCount = maxUndo;
    OrvelFolderMng::SetLoadPreviewWithGCD(gcd);
    OrvelFolderMng::SetLoadPreviewWithGCDMinSize(gcdMinSize);
    OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(gcdMaxThread);
    OrvelFolderMng::SetPICTResourcePreviewSize(pictSize);
    FolderViewerMng::ShouldLoadPDF = loadPDF;
    FolderViewerMng::ShouldCreatePreviewResource = createResource;
    FolderViewerMng::ShouldLoadPreviewFromDataFork = loadDataFork;
    FolderViewerMng::OpeningAnimationType = openingAnimation;
  }
  // Compares field by field, home included, so a new field joins the comparison by itself. It
  // still has to be filled in Take, or both sides hold the default and a change goes unnoticed.
  bool operator==(const Settings&) const = default;
};

// The update check as the reports library would hand it over, recording what the window asks.
struct FakeVersionCheck {
  int64_t interval = 7;
  double lastCheck = 0;
  // Each interval the window sets, in order. The same expression updates interval, so a later read
  // answers with the new value.
  std::vector<int64_t> written;
  QStringList consents;
  std::vector<std::pair<bool, bool>> checks;
  bool canSend = true;

  // The callbacks hold a pointer to this object, so it must outlive the returned scope: declare
  // the fake first and the scope after it, since locals are destroyed in reverse order. The scope
  // has to be kept in a variable for as long as the hooks are wanted.
  [[nodiscard]] ServiceScope Install() {
    return PrefsHooks::SetVersionCheck({
        .CheckIntervalDay = [this] { return interval; },
        .SetCheckIntervalDay = [this](int64_t days) { written.push_back(interval = days); },
        .LastCheckDate = [this] { return lastCheck; },
        .CheckNow = [this](bool showResult, bool withUI) { checks.emplace_back(showResult, withUI); },
        .SetAutoCheckConsent = [this](const QString& consent) { consents << consent; },
        .CanSend = [this] { return canSend; },
    });
  }
};

// Sends a left press at x 20 and the given y, in the widget's own coordinates. Delivery is direct,
// so the widget has handled it when this returns, and no release follows.
inline void Press(QWidget* widget, double y) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, y), widget->mapToGlobal(QPointF(20, y)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

class PrefsFixture : public ViewerTest::ViewerFixture {
 protected:
  // The window goes first, so that anything it writes while closing is overwritten by the
  // snapshot. The members are still alive here, which keeps the scripted dialogs in place during
  // the close.
  ~PrefsFixture() override {
    CloseWindow();
    before_.Apply();
  }

  // Closes the open preferences window and lets it go.
  static void CloseWindow() {
    // Instance makes a window when none is open, so without the check this would open one just to
    // close it.
    if (WinAppPref::IsOpen()) WinAppPref::Instance()->close();
    // Closing only posts the deletion of a delete-on-close window. No event loop runs here to
    // carry it out, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The controls are filled when the window opens, so a setting changed from outside needs a new
  // window to show. Pointers into the old window are dead afterwards.
  static WinAppPref* Reopen() {
    CloseWindow();
    return WinAppPref::Instance();
  }

  // Opens the window if need be. A missing control is recorded as a failure under its name and
  // comes back as null; the ASSERT macros can't be used in a function that returns a value.
  template <class C>
  static C* Get(const char* name) {
    C* control = WinAppPref::Instance()->Control<C>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }

  // Initialised after the base fixture is set up and before the test body runs, so it holds the
  // values from before the test's own changes.
  Settings before_ = Settings::Take();
  TestSupport::ScopedDialogs dialogs_;
};

}  // namespace PrefsTest
