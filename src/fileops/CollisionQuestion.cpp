/*
 * Puts a collision question to the user through a modal-style window and hands the choice back as
 * a plain value; one mutex-guarded pointer decides which service answers.
 */
#include "fileops/CollisionQuestion.h"

#include "fileops/WinCopyMoveActionCollisionResolver.h"

#include <QApplication>
#include <QPointer>
#include <mutex>

namespace {

// Shows the dialog, reads the three answers and closes it again.
class DialogQuestion : public CollisionQuestion {
 public:
  CollisionAnswer Ask(const std::filesystem::path& source, const std::filesystem::path& dest, bool isCopy) override {
    // The guarded pointer turns null if the window is destroyed, for instance along with its
    // parent, while ShowWithCollision runs.
    QPointer<WinCopyMoveActionCollisionResolver> window =
        new WinCopyMoveActionCollisionResolver(QApplication::activeWindow());
    window->ShowWithCollision(source, dest, isCopy);
    CollisionAnswer answer;
    if (!window) return answer;  // destroyed while it was open: nothing was chosen
    answer.isOk = window->AnsIsOk();
    answer.method = window->AnsMethod();
    answer.applyAll = window->AnsIsApplyAll();
    delete window.data();
    return answer;
  }
};

std::mutex g_mutex;
std::shared_ptr<CollisionQuestion> g_installed;

}  // namespace

std::shared_ptr<CollisionQuestion> CollisionQuestion::Current() {
  static const std::shared_ptr<CollisionQuestion> real = std::make_shared<DialogQuestion>();
  std::lock_guard lock(g_mutex);
  // Returns a shared reference, so a service replaced during its Ask lives until that caller lets
  // go.
  return g_installed ? g_installed : real;
}

void CollisionQuestion::Install(std::shared_ptr<CollisionQuestion> question) {
  std::lock_guard lock(g_mutex);
  // The previous service may be destroyed here under the lock, so its destructor must not call
  // Current or Install.
  g_installed = std::move(question);
}
