/*
 * Runs PortalAppearanceSource against a fake settings portal on a private bus and checks both ways
 * it learns of the colour scheme: by asking, and by signal. Two named connections to the same bus
 * play the desktop and the application. The test sets the scheme from the main thread and the
 * portal reads it on its own, hence the atomic.
 */
#include "osbridge/SystemAppearance.h"

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's Settings interface answering one scheme. It runs on a thread of its own, since
// the appearance asks with a blocking call from the main thread.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  std::atomic<uint32_t> scheme{0};

 public slots:
  QDBusVariant ReadOne(const QString& ns, const QString& key) {
    // A question with the wrong namespace or key gets a string instead of a number, so it can't
    // pass for a scheme.
    if (ns != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant(QString()));
    return QDBusVariant(QVariant::fromValue(scheme.load()));
  }
};

// Runs the event loop until done() holds or two seconds passed.
template <typename Done>
bool WaitFor(Done done) {
  // The condition is first tried after 10 ms and then at each tick. It is tested once more on
  // return, so the result is right whether the poll or the timeout ended the loop.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  poll.start(10);
  loop.exec();
  return done();
}

TEST(SystemAppearanceTest, FollowsAPortalOnAPrivateBus) {
  TestSupport::PrivateBus bus;
  if (!bus.Start()) GTEST_SKIP() << "no dbus-daemon";
  QDBusConnection server = QDBusConnection::connectToBus(bus.Address(), "orvel-test-portal");
  QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), "orvel-test-client");
  ASSERT_TRUE(server.isConnected());
  ASSERT_TRUE(client.isConnected());

  QThread thread;
  FakePortal portal;
  // Qt runs the exported slots in the thread the object lives in, so the move must come before any
  // call arrives.
  portal.moveToThread(&thread);
  thread.start();
  ASSERT_TRUE(server.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(server.registerService(kService));

  {
    // The inner scope destroys the source while the portal and the client connection still exist.
    PortalAppearanceSource source(client);
    EXPECT_FALSE(source.IsDark());
    // No signal is sent here, so the changed answer shows that IsDark does not hold on to an
    // earlier one.
    portal.scheme = 1;
    EXPECT_TRUE(source.IsDark());
    portal.scheme = 2;  // "prefer light"
    EXPECT_FALSE(source.IsDark());

    int changes = 0;
    QObject::connect(&source, &AppearanceSource::Changed, [&] { ++changes; });
    auto signal = [&](const QString& ns, const QString& key) {
      QDBusMessage message = QDBusMessage::createSignal(kPath, "org.freedesktop.portal.Settings", "SettingChanged");
      // The inner QDBusVariant makes the third argument travel as a D-Bus variant holding a
      // uint32, not as a bare number.
      message << ns << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
      server.send(message);
    };
    signal("org.freedesktop.appearance", "accent-color");  // another key: no change
    signal("org.freedesktop.appearance", "color-scheme");
    EXPECT_TRUE(WaitFor([&] { return changes >= 1; }));
    // A condition that never holds makes this a full two-second wait, so a late count from the
    // accent-color signal would show up below.
    WaitFor([] { return false; });  // let any extra signal arrive
    EXPECT_EQ(changes, 1);
  }

  server.unregisterObject(kPath);
  // The thread has to be finished before portal and thread go out of scope, since destroying a
  // running QThread aborts the program.
  thread.quit();
  thread.wait();
  QDBusConnection::disconnectFromBus("orvel-test-portal");
  QDBusConnection::disconnectFromBus("orvel-test-client");
}

}  // namespace

#include "SystemAppearanceTest.moc"
