// Under a real X server with a window manager (openbox, started for the suite): a window the user
// opens comes above the always-on-top information window, and a folder window the user then
// clicks comes above it again, the information window staying above the folder window; a modal
// window stays above. The order checked is the window manager's own (_NET_CLIENT_LIST_STACKING,
// bottom first).
#include "PrefsTestSupport.h"

#include "support/WindowManager.h"
#include "support/XPointer.h"

#include "app/AppServices.h"
#include "app/Menu.h"
#include "browser/BrowserRegistration.h"
#include "core/ScreenInfo.h"
#include "core/InputState.h"
#include "export/ExportRegistration.h"
#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/OrvelQuickLookMng.h"
#include "fileinfo/QuickPreviewWindow.h"
#include "fileinfo/WinInfoViewer.h"
#include "files/OrvelFolderMng.h"
#include "prefs/PrefsRegistration.h"
#include "renamer/RenamerRegistration.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuWindowIF.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace PrefsTest {
namespace {

namespace fs = std::filesystem;
using TestSupport::PumpUntil;

// The client windows as the window manager stacks them, bottom first.
std::vector<WId> Stacking() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  if (!xprop.waitForFinished(5000)) return {};
  std::vector<WId> ids;
  static const QRegularExpression kId(QStringLiteral("0x[0-9a-fA-F]+"));
  for (auto it = kId.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())); it.hasNext();)
    ids.push_back(WId(it.next().captured().toULongLong(nullptr, 16)));
  return ids;
}

// Whether upper is stacked above lower by the window manager. The native window is asked for
// its id: a widget's own may be that of a native window made before it was shown.
bool Above(const QWidget* upper, const QWidget* lower) {
  if (!upper || !lower || !upper->windowHandle() || !lower->windowHandle()) return false;
  const std::vector<WId> ids = Stacking();
  const auto up = std::find(ids.begin(), ids.end(), upper->windowHandle()->winId());
  const auto low = std::find(ids.begin(), ids.end(), lower->windowHandle()->winId());
  return up != ids.end() && low != ids.end() && up > low;
}

bool Exposed(const QWidget* window) {
  return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// A point of the window that no other shown window covers, in global coordinates.
std::optional<QPoint> Uncovered(const QWidget& window) {
  const QRect own = window.geometry();
  for (int y = own.top() + 40; y < own.bottom(); y += 20)
    for (int x = own.left() + 20; x < own.right(); x += 20) {
      const QPoint point(x, y);
      bool covered = false;
      for (const QWidget* other : QApplication::topLevelWidgets())
        covered = covered || (other != &window && other->isVisible() && other->frameGeometry().contains(point));
      if (!covered) return point;
    }
  return std::nullopt;
}

class OpenedWindowsOrderX11 : public PrefsFixture {
 protected:
  static void SetUpTestSuite() { manager_ = std::make_unique<TestSupport::WindowManager>(); }
  static void TearDownTestSuite() { manager_.reset(); }

  OpenedWindowsOrderX11() {
    InputState::Install(nullptr);  // the real pointer
    BrowserRegistration::Register();
    FileInfoRegistration::Register();
    ExportRegistration::Register();
    RenamerRegistration::Register();
    PrefsRegistration::Register();
  }
  ~OpenedWindowsOrderX11() override {
    OrvelQuickLookMng::Hide();
    FileInfoService::Get()->FInfoViewer_SetVisible(false);
    ViewerTest::CloseAllViewers();
  }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
};

enum class Kind { QuickPreview, Preferences, Renamer, Clipboard };

TEST_F(OpenedWindowsOrderX11, AnOpenedWindowComesAboveTheInformationWindowAndAClickedFolderWindowAboveIt) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to stack the windows";
  const fs::path folder = MakeFolder("photos");
  const fs::path picture = folder / "a.jpg";
  QImage pixels(64, 48, QImage::Format_RGB32);
  pixels.fill(Qt::darkGreen);
  ASSERT_TRUE(pixels.save(QString::fromStdString(picture.native()), "jpeg"));

  struct Case {
    const char* name;
    Kind kind;
    bool folderClicked;
  };
  const Case cases[] = {
      {"quick preview opened", Kind::QuickPreview, false},
      {"quick preview, folder window clicked", Kind::QuickPreview, true},
      {"preferences opened", Kind::Preferences, false},
      {"preferences, folder window clicked", Kind::Preferences, true},
      {"renamer opened", Kind::Renamer, false},
      {"renamer, folder window clicked", Kind::Renamer, true},
      {"clipboard window opened", Kind::Clipboard, false},
      {"clipboard window, folder window clicked", Kind::Clipboard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = ViewerInterface::Create();
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(folder));
    viewer->Redraw(true);
    QWidget* folderWindow = viewer->ViewerWindow();
    ASSERT_TRUE(folderWindow);
    folderWindow->setGeometry(40, 60, 1000, 800);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(folderWindow); }));
    folderWindow->activateWindow();
    FileInfoService::Get()->FInfoViewer_SetVisible(true);
    QPointer<QWidget> info;
    ASSERT_TRUE(PumpUntil([&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<WinInfoViewer*>(window) && Exposed(window)) info = window;
      return info && Above(info, folderWindow);
    }));

    // The checks, run while the window is open (inside its modal loop for a modal one).
    QPointer<QWidget> opened;
    bool checked = false;
    const auto check = [&] {
      checked = true;
      ASSERT_TRUE(PumpUntil([&] { return Exposed(opened); }));
      EXPECT_TRUE(PumpUntil([&] { return Above(opened, info); })) << "opened under the information window";
      if (!c.folderClicked) return;
      const std::optional<QPoint> spot = Uncovered(*folderWindow);
      ASSERT_TRUE(spot);
      // The server's word is enough: the click that follows is queued behind the move, and a
      // window that a modal one blocks gets no pointer event to wait for.
      if (QCursor::pos() != *spot)
        ASSERT_TRUE(XPointer::Xdo({QStringLiteral("mousemove"), QString::number(spot->x()), QString::number(spot->y())}));
      ASSERT_TRUE(PumpUntil([&] { return QCursor::pos() == *spot; }));
      ASSERT_TRUE(XPointer::Xdo({QStringLiteral("click"), QStringLiteral("1")}));
      if (opened->isModal()) {
        // The click is refused: the modal window stays above everything.
        EXPECT_TRUE(PumpUntil([&] { return Above(opened, folderWindow) && Above(opened, info); }));
        return;
      }
      EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == folderWindow; }));
      EXPECT_TRUE(PumpUntil([&] { return Above(folderWindow, opened); })) << "the clicked window stays under";
      EXPECT_TRUE(Above(info, folderWindow));
      // A menu of the folder window opened and closed with Escape, and a tooltip over it, lift
      // nothing over it: the opened window stays under, and the menus' commands go to the
      // folder window still.
      QMenu menu(folderWindow);
      menu.addAction(QStringLiteral("item"));
      menu.popup(*spot);
      ASSERT_TRUE(PumpUntil([&] { return Exposed(&menu); }));
      ASSERT_TRUE(XPointer::Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
      ASSERT_TRUE(PumpUntil([&] { return !menu.isVisible(); }));
      QToolTip::showText(*spot, QStringLiteral("tip"), folderWindow);
      QToolTip::hideText();
      EXPECT_FALSE(opened->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_EQ(MenuDispatch::FrontWindow(), dynamic_cast<MenuWindowIF*>(folderWindow));
      EXPECT_TRUE(Above(folderWindow, opened)) << "a menu or tooltip lifted the opened window again";
    };
    switch (c.kind) {
      case Kind::QuickPreview:
        FileInfoService::Get()->QuickLook_Show(picture);
        opened = OrvelQuickLookMng::Window();
        break;
      case Kind::Preferences:
        PrefsService::Get()->ShowPreferences();
        opened = WinAppPref::Instance();
        break;
      case Kind::Clipboard:
        PictureOutputService::Get()->ShowClipboardWindow();
        for (QWidget* window : QApplication::topLevelWidgets())
          if (QLatin1String(window->metaObject()->className()) == QLatin1String("WinClipboard")) opened = window;
        break;
      case Kind::Renamer: {
        // Modal: checked and closed from inside its own loop, once it is there.
        QTimer inside;
        inside.setInterval(20);
        QObject::connect(&inside, &QTimer::timeout, [&] {
          QWidget* modal = QApplication::activeModalWidget();
          if (!modal) return;
          inside.stop();
          opened = modal;
          check();
          if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        inside.start();
        RenamerService::Get()->OpenRenamer({picture});
        break;
      }
    }
    if (c.kind != Kind::Renamer) {
      ASSERT_TRUE(opened);
      check();
    }
    EXPECT_TRUE(checked);

    if (opened && c.kind != Kind::Renamer) opened->close();
    OrvelQuickLookMng::Hide();
    FileInfoService::Get()->FInfoViewer_SetVisible(false);
    ViewerTest::CloseAllViewers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A floating window clicked on its title bar, as the user does (the information window, the
// quick preview), is the active window, and Ctrl+W closes it: not the folder window under it,
// nor the clipboard window the user was in before (whose close of the last window would end the
// program with the floating window left).
TEST_F(OpenedWindowsOrderX11, CtrlWAfterAClickOnAFloatingWindowClosesIt) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the windows";
  Menu::Menu();  // the menu bar, whose Close item has the shortcut
  MenuDispatch::Install();
  const fs::path folder = MakeFolder("photos");
  const fs::path picture = folder / "a.jpg";
  QImage pixels(64, 48, QImage::Format_RGB32);
  pixels.fill(Qt::darkGreen);
  ASSERT_TRUE(pixels.save(QString::fromStdString(picture.native()), "jpeg"));
  const struct Case {
    const char* name;
    bool quickPreview;  // else the information window
    bool clipboardBefore;
  } cases[] = {
      {"information window, folder window active before", false, false},
      {"information window, clipboard window active before", false, true},
      {"quick preview, folder window active before", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = ViewerInterface::Create();
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(folder));
    viewer->Redraw(true);
    QPointer<QWidget> folderWindow = viewer->ViewerWindow();
    ASSERT_TRUE(folderWindow);
    folderWindow->setGeometry(420, 60, 800, 700);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(folderWindow); }));
    folderWindow->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == folderWindow; }));
    QPointer<QWidget> clipboard;
    if (c.clipboardBefore) {
      PictureOutputService::Get()->ShowClipboardWindow();
      for (QWidget* window : QApplication::topLevelWidgets())
        if (QLatin1String(window->metaObject()->className()) == QLatin1String("WinClipboard")) clipboard = window;
      ASSERT_TRUE(clipboard);
      ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == clipboard; }));
    }
    QPointer<QWidget> floating;
    if (c.quickPreview) {
      FileInfoService::Get()->QuickLook_Show(picture);
      floating = OrvelQuickLookMng::Window();
    } else {
      FileInfoService::Get()->FInfoViewer_SetVisible(true);
      for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<WinInfoViewer*>(window)) floating = window;
    }
    ASSERT_TRUE(floating);
    ASSERT_TRUE(PumpUntil([&] { return Exposed(floating) && !ScreenInfo::FrameMargins(*floating).isNull(); }));
    // The middle of its title bar's left third: the title, no button.
    const QRect frame = floating->frameGeometry();
    const QPoint bar(frame.left() + frame.width() / 3, (frame.top() + floating->geometry().top()) / 2);
    ASSERT_TRUE(XPointer::Xdo({QStringLiteral("mousemove"), QString::number(bar.x()), QString::number(bar.y())}));
    ASSERT_TRUE(PumpUntil([&] { return QCursor::pos() == bar; }));
    ASSERT_TRUE(XPointer::Xdo({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == floating; }));

    ASSERT_TRUE(XPointer::Xdo({QStringLiteral("key"), QStringLiteral("ctrl+w")}));
    EXPECT_TRUE(PumpUntil([&] { return !floating || !floating->isVisible(); })) << "Ctrl+W left the clicked window";
    if (!c.quickPreview) EXPECT_FALSE(FileInfoService::Get()->FInfoViewer_GetVisible());
    EXPECT_TRUE(folderWindow && folderWindow->isVisible()) << "Ctrl+W closed the folder window";
    if (c.clipboardBefore) EXPECT_TRUE(clipboard && clipboard->isVisible()) << "Ctrl+W closed the clipboard window";

    if (clipboard) clipboard->close();
    OrvelQuickLookMng::Hide();
    FileInfoService::Get()->FInfoViewer_SetVisible(false);
    ViewerTest::CloseAllViewers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace PrefsTest
