#pragma once
// Quit-lock tokens: while any token is alive, quitting the application waits (a bounded time)
// so that outstanding background requests can finish. A token is released by dropping the last
// reference to it. Any thread.
#include <QString>

#include <memory>

class AppQuitLocker {
 public:
  // A new token with an empty name, entered in the shared table by a weak reference.
  static std::shared_ptr<AppQuitLocker> Create();
  // The number of tokens alive now.
  static int Count();

  AppQuitLocker() = default;
  ~AppQuitLocker();
  AppQuitLocker(const AppQuitLocker&) = delete;
  AppQuitLocker& operator=(const AppQuitLocker&) = delete;

  QString Name;
};
