/*
 * Compares a key with the last one recorded; Swallows records nothing, so the caller must follow
 * each key it lets through with Passed.
 */
#include "browser/KeyRepeatFilter.h"

#include "core/Clock.h"

bool KeyRepeatFilter::Swallows(const QString& key) const {
  return key.compare(LastKey, Qt::CaseInsensitive) == 0 && Clock::Microseconds() - LastTimeMs < kRepeatMicros;
}

void KeyRepeatFilter::Passed(const QString& key) {
  LastKey = key;
  LastTimeMs = Clock::Microseconds();
}

KeyRepeatFilter& KeyRepeatFilter::Shared() {
  static KeyRepeatFilter filter;
  return filter;
}
