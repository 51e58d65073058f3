/*
 * Passes application-wide questions and requests on to the classes that answer them. The only
 * state held here is the quit procedure: AppLifeCycle installs its own RequestQuit there, and the
 * one below runs it.
 */
#include "app/App.h"

#include "app/AppLifeCycle.h"
#include "app/OrvelApp.h"
#include "core/LiveObjects.h"
#include "tasks/TaskMng.h"

#include <QCoreApplication>

namespace App {
namespace {

// A local static, so it exists at its first use, even during static initialisation.
std::function<void()>& QuitProcedure() {
  static std::function<void()> procedure;
  return procedure;
}

}  // namespace

OrvelApp* Instance() { return OrvelApp::Running(); }

void RequestQuit() {
  // A copy: the procedure may replace itself while it runs.
  const std::function<void()> procedure = QuitProcedure();
  if (procedure)
    procedure();
  else
    QCoreApplication::exit(0);
}

void SetQuitProcedure(std::function<void()> procedure) { QuitProcedure() = std::move(procedure); }

int64_t ObjectCount() { return LiveObjects::Total(); }

std::shared_ptr<TaskMng> BackGround() { return TaskMng::BackGround(); }
bool States_IsApplicationActive() { return AppLifeCycle::IsActive(); }
bool PrIsInited() { return AppLifeCycle::PrIsInited(); }

}  // namespace App
