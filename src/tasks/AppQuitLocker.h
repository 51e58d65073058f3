#pragma once
// Quit-lock tokens: while any token is alive, quitting the application waits (a bounded time)
// so that outstanding background requests can finish. A token is released by dropping the last
// reference to it.
//
// The registry holds the tokens weakly and finds a token by its identity, so every live token
// counts once, however close together two tokens were made. It exists from program start:
// Create and Count work before Init. Any thread; one mutex guards the registry.
#include <QString>

#include <cstdint>
#include <memory>

class AppQuitLocker {
 public:
  // Start-up's first basic step. The registry already exists, so this does nothing and cannot
  // fail; calling it again keeps the live tokens counted.
  static void Init();
  // A new token labelled `name` (nothing reads the label), entered in the registry.
  static std::shared_ptr<AppQuitLocker> Create(const QString& name = {});
  // The number of tokens alive now.
  static int64_t Count();

  // Tokens are made by Create only, so that each one is in the registry.
  class Made {
    friend class AppQuitLocker;
    Made() = default;
  };
  AppQuitLocker(Made, const QString& name) : Name(name) {}
  ~AppQuitLocker();
  AppQuitLocker(const AppQuitLocker&) = delete;
  AppQuitLocker& operator=(const AppQuitLocker&) = delete;

  const QString Name;
};
