#pragma once
// A holder for an object kept for the whole run whose destructor still does work: saves a file,
// logs, joins a worker thread. Destroyed during static destruction it would use modules already
// gone (a crash at exit), so the holder never destroys it; `release` empties it instead when the
// application object goes (Qt calls its post routines from QCoreApplication's destructor). Without
// an application object the content stays until the process ends. Make it a function-local
// static; main thread only.
#include <QCoreApplication>

template <class T>
class KeptForRun {
 public:
  explicit KeptForRun(void (*release)()) : value_(new T()) { qAddPostRoutine(release); }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  T* value_;  // deliberately never deleted, see above
};
