/*
 * Tests the window that serves both as the greeting while the program starts and as the about box
 * afterwards. Instance() hands out the open window, or a new one once the old has been closed and
 * deleted, so a test must let the deferred deletion run before it asks for a fresh window. Clicked
 * links end in a recording opener, and a scripted service stands in for the stored report default.
 */
#include "app/WinAboutOrvel.h"

#include "app/AppServices.h"

#include "core/OrvelVersion.h"
#include "messages/MC.h"
#include "support/TestSupport.h"
#include "support/WholeTexts.h"
#include "widgets/MenuDispatch.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <vector>

namespace {

// A fixed error-report default that counts the stores.
class ScriptedReportDefault : public ReportDefaultService {
 public:
  explicit ScriptedReportDefault(bool value) : value_(value) {}
  bool IsAvailable() const override { return true; }
  bool SendErrAsDefault() const override { return value_; }
  void SetSendErrAsDefault(bool) override { ++stored; }
  int stored = 0;

 private:
  bool value_;
};

class WinAboutOrvelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds this fixture's address, so TearDown has to take it out again before the
    // fixture is destroyed.
    WinAboutOrvel::SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    CloseWindow();
    WinAboutOrvel::SetUrlOpener(nullptr);
  }

  // Closes the open window, if any, and lets it be deleted.
  static void CloseWindow() {
    // Searches the existing windows instead of calling Instance(), which would make a window just
    // to close it.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<WinAboutOrvel*>(widget)) window->close();
    // Closing posts the deletion as an event, and no event loop runs here to deliver it. Sent by
    // hand, it makes the window really gone, so that the next Instance() starts afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The text of the plain about box: the commas of the long version become line breaks. Two commas
  // give three lines, four with the heading, the number the first test checks.
  static QString VersionText() {
    return QStringLiteral("orvel ver5.1.2 for Linux(64bit)\n") +
           QString::fromLatin1(OrvelVersion::LongVersion()).replace(QLatin1Char(','), QLatin1Char('\n'));
  }

  static void Release(QWidget* label, QPoint press, QPoint release) {
    QTest::mousePress(label, Qt::LeftButton, {}, press);
    QTest::mouseRelease(label, Qt::LeftButton, {}, release);
  }

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  std::vector<QUrl> opened;
};

TEST_F(WinAboutOrvelTest, ANewWindowIsHiddenAndShowsTheVersion) {
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(WinAboutOrvel::Instance(), window);
  EXPECT_EQ(window->STVerInfo()->text(), VersionText());
  EXPECT_EQ(window->STVerInfo()->text().split(QLatin1Char('\n')).size(), 4);
  EXPECT_EQ(window->size(), QSize(452, 299));
  EXPECT_EQ(window->windowTitle(), MC::AboutOrvel());
  EXPECT_EQ(window->windowType(), Qt::Window);
  EXPECT_TRUE(window->CBSendErrReport()->isChecked()) << "no report default installed: True";
}

TEST_F(WinAboutOrvelTest, TheGreetingNamesTheOldAndTheNewVersion) {
  // The old version is one number with a digit for each part: 509 is 5.0.9, and 99 is 0.9.9, its
  // missing hundreds read as 0. 0 stands for no earlier version and gets the welcome instead of
  // the thanks.
  const std::vector<std::pair<int64_t, QString>> table = {
      {509, QStringLiteral("Thank you for updating!\n5.0.9 → 5.1.2")},
      {100, QStringLiteral("Thank you for updating!\n1.0.0 → 5.1.2")},
      {99, QStringLiteral("Thank you for updating!\n0.9.9 → 5.1.2")},
      {0, QStringLiteral("Welcome to Orvel !\n") + QString::fromUtf8(OrvelVersion::PackageInfo)},
  };
  for (const auto& [old, text] : table) {
    WinAboutOrvel* window = WinAboutOrvel::Instance();
    window->ShowWithVerInfo(old);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->STVerInfo()->text(), text) << old;
    EXPECT_TRUE(window->STWait()->isVisible());
    EXPECT_EQ(window->STWait()->text(), QStringLiteral("起動中..."));
    EXPECT_FALSE(window->PBClose()->isVisible());
    EXPECT_FALSE(window->CBSendErrReport()->isEnabled());
    // Each row needs a new window, as an open one would be handed out again.
    CloseWindow();
  }
}

// The mask a window gets from the alpha of everything it paints, children included, rendered
// whole (with any mask it has lifted first, as rendering is clipped to it).
QRegion RenderedShape(QWidget* window) {
  const QRegion kept = window->mask();
  window->clearMask();
  // Starts wholly transparent, so that a pixel nobody paints keeps alpha 0 and falls outside the
  // region.
  QImage shape(window->size(), QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground leaves the window's own background out, which could
  // otherwise fill the cut corners as well.
  window->render(&shape, QPoint(), QRegion(), QWidget::DrawChildren);
  window->setMask(kept);
  return QRegion(QBitmap::fromImage(shape.createAlphaMask()));
}

TEST_F(WinAboutOrvelTest, TheMaskIsTheRoundedBodyAsTheWholeWindowPaintsIt) {
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  window->ShowWithVerInfo(0);
  // The mask may come after the window is shown, so events run until there is one.
  ASSERT_TRUE(QTest::qWaitFor([window] { return !window->mask().isEmpty(); }));
  const QRegion rendered = RenderedShape(window);
  EXPECT_EQ(window->mask(), rendered);
  EXPECT_FALSE(rendered.contains(QPoint(0, 0))) << "the corners are cut";
  EXPECT_TRUE(rendered.contains(QPoint(12, 0))) << "the straight edges are whole";
}

TEST_F(WinAboutOrvelTest, AppInitedTurnsTheGreetingIntoTheAboutBox) {
  // False, because the box is checked when no service is installed: an unchecked box then shows
  // that the service was asked.
  const ServiceScope scope = ReportDefaultService::Install(std::make_shared<ScriptedReportDefault>(false));
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  window->ShowWithVerInfo(509);
  window->AppInited();
  EXPECT_FALSE(window->STWait()->isVisible());
  EXPECT_TRUE(window->PBClose()->isVisible());
  EXPECT_TRUE(window->CBSendErrReport()->isEnabled());
  EXPECT_FALSE(window->CBSendErrReport()->isChecked());
  EXPECT_TRUE(window->STVerInfo()->text().startsWith(QStringLiteral("Thank you for updating!")));
}

TEST_F(WinAboutOrvelTest, TheAboutBoxKeepsAnOpenGreetingAndAFreshWindowShowsTheVersion) {
  WinAboutOrvel* greeting = WinAboutOrvel::Instance();
  greeting->ShowWithVerInfo(0);
  // Instance() returns the open greeting, so this call works on it: the controls change as after
  // AppInited(), but the text stays.
  WinAboutOrvel::Instance()->ShowAsNormalAbout();
  EXPECT_EQ(WinAboutOrvel::Instance(), greeting);
  EXPECT_TRUE(greeting->STVerInfo()->text().startsWith(QStringLiteral("Welcome to Orvel !")));
  EXPECT_TRUE(greeting->PBClose()->isVisible());
  EXPECT_FALSE(greeting->STWait()->isVisible());

  CloseWindow();
  WinAboutOrvel* fresh = WinAboutOrvel::Instance();
  fresh->ShowAsNormalAbout();
  EXPECT_EQ(fresh->STVerInfo()->text(), VersionText());
  EXPECT_TRUE(fresh->isVisible());
}

TEST_F(WinAboutOrvelTest, TheShownAboutBoxIsTheFrontWindow) {
  WindowOrder::Install();
  // Shown first, so that the about box has a window to come in front of; alone it would be at the
  // front anyway.
  QWidget other;
  other.show();
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  ASSERT_FALSE(WindowOrder::FrontToBack().empty());
  EXPECT_EQ(WindowOrder::FrontToBack().front(), window);
}

TEST_F(WinAboutOrvelTest, ItsLinksAndTextsShowWhole) {
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  EXPECT_EQ(TestSupport::CutTexts(*window), QStringList());
}

TEST_F(WinAboutOrvelTest, ClosingDeletesTheWindow) {
  QPointer<WinAboutOrvel> window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  window->PBClose()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(WinAboutOrvelTest, ReturnPressesOkAndFileCloseClosesWithoutSaving) {
  auto reportDefault = std::make_shared<ScriptedReportDefault>(true);
  const ServiceScope scope = ReportDefaultService::Install(reportDefault);

  QPointer<WinAboutOrvel> window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  // Makes the box differ from the default of true, so that a close that saved would raise stored
  // above 0.
  window->CBSendErrReport()->setChecked(false);
  // At the front it answers the menu's Close (Ctrl+W) like any other window.
  WindowOrder::BringToFront(window);
  ASSERT_EQ(MenuDispatch::FrontWindow(), static_cast<MenuWindowIF*>(window.data()));
  const auto handler = MenuDispatch::FrontWindow()->MenuHandlers().Find(QStringLiteral("fileclose"));
  ASSERT_TRUE(handler);
  EXPECT_TRUE(handler());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(reportDefault->stored, 0);

  window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  QTest::keyClick(window.data(), Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(reportDefault->stored, 0) << "unchanged box: nothing stored";
}

TEST_F(WinAboutOrvelTest, LinksOpenOnAReleaseStrictlyInside) {
  WinAboutOrvel* window = WinAboutOrvel::Instance();
  window->ShowAsNormalAbout();
  QLabel* home = window->StaticText5();
  EXPECT_EQ(home->cursor().shape(), Qt::PointingHandCursor);
  // The presses land here, well within the label, so that only the release point differs. The
  // first four releases lie on the left edge (x 0), on the top edge (y 0), beyond the right side
  // and on the first row below the label.
  const QPoint inside(5, 5);
  Release(home, inside, QPoint(0, 5));
  Release(home, inside, QPoint(5, 0));
  Release(home, inside, QPoint(home->width() + 3, 5));
  Release(home, inside, QPoint(5, home->height()));
  EXPECT_TRUE(opened.empty());

  Release(home, inside, inside);
  ASSERT_EQ(opened.size(), 1u);
  // The spaces of the version must arrive as %20, and FullyEncoded keeps them so in the string
  // compared.
  const QString encodedVersion = QString::fromLatin1(OrvelVersion::LongVersion()).replace(QLatin1Char(' '), QStringLiteral("%20"));
  EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
            QStringLiteral("https://example.org/orvel/index.html?ref=orvel&ver=") + encodedVersion);

  Release(window->STTwitter(), inside, inside);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], QUrl(window->STTwitter()->text()));
  EXPECT_EQ(window->STTwitter()->text(), QStringLiteral("https://example.org/orvel/social"));
}

}  // namespace
