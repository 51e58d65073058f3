#pragma once
// The question the copy and move engine asks for one collision: what to do with a source that
// meets an item of the same name at its destination. One injectable service, so that tests
// script the answers; the real one shows WinCopyMoveActionCollisionResolver. Main thread.
#include <QString>
#include <filesystem>
#include <memory>

struct CollisionAnswer {
  // False when the user cancelled; the caller then drops the other two answers.
  bool isOk = false;
  // "keepboth", "replace", "skip" or "merge" (folders only).
  QString method;
  // Whether the answer is to be used for the following collisions of the same kind.
  bool applyAll = false;
};

class CollisionQuestion {
 public:
  virtual ~CollisionQuestion() = default;

  // Asks about source meeting dest (both exist) in a copy (isCopy) or a move; returns when the
  // user has answered.
  virtual CollisionAnswer Ask(const std::filesystem::path& source, const std::filesystem::path& dest, bool isCopy) = 0;

  // The installed service; the real dialog unless a test installed its own.
  static std::shared_ptr<CollisionQuestion> Current();
  // Installs a service; nullptr restores the real dialog.
  static void Install(std::shared_ptr<CollisionQuestion> question);
};
