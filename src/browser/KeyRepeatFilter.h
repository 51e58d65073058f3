#pragma once
// Keeps a held key from flooding a panel with commands: a key equal to the last one passed on
// (letter case ignored) within 60 ms of it is swallowed; anything else is passed on and becomes
// the new last key. The time counts from the last key passed on, not from the last swallowed,
// so a held key gives at most one command per 60 ms. Times come from Clock (microseconds).
//
// Every folder window shares one filter (Shared), so a key passed on in one window swallows
// the same key in another. Main thread only.
#include <QString>

#include <cstdint>

class KeyRepeatFilter {
 public:
  static constexpr int64_t kRepeatMicros = 60'000;

  // True when the key repeats the last key passed on within 60 ms.
  bool Swallows(const QString& key) const;
  // Remembers the key as passed on now.
  void Passed(const QString& key);

  // The filter of the folder windows.
  static KeyRepeatFilter& Shared();

 private:
  QString LastKey;
  int64_t LastTimeMs = 0;  // microseconds, despite the name
};
