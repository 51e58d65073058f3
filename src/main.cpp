// The orvel executable. Until the application shell's start-up sequence exists, it brings Qt up
// with the display rule below and leaves the event loop at once.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

namespace {
// X11 (also under XWayland) is the target: prefer xcb whenever a DISPLAY is there and the
// user has not chosen a platform.
void ChooseDisplayPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
}
}  // namespace

int main(int argc, char* argv[]) {
  ChooseDisplayPlatform();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvel"));
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return app.exec();
}
