#pragma once
// One-shot listeners by event name, owned by the object that announces the events. Firing a
// name calls every listener registered for it so far, once, and forgets them; a listener that
// wants the next event registers again (also from inside its own call).
//
// Names match without regard to letter case. Listeners may be added and removed from any
// thread; they run on the thread that fires, with no lock of the queue held, and a listener's
// failure is dropped so the others still run.
#include "core/BlockingList.h"
#include "core/MivoCallback.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class MivoEventQue {
 public:
  using ListenerList = BlockingList<MivoCallback>;

  MivoEventQue() = default;
  MivoEventQue(const MivoEventQue&) = delete;
  MivoEventQue& operator=(const MivoEventQue&) = delete;

  // Appends callback to the name's listeners (a callback may be registered more than once).
  // NilObjectException for a null callback.
  void AddEventListener(std::shared_ptr<MivoCallback> callback, const QString& name);
  // Removes the first registration of this very callback under name and gives it back; null
  // when it is not registered.
  std::shared_ptr<MivoCallback> RemoveEventListener(const std::shared_ptr<MivoCallback>& callback,
                                                    const QString& name);
  // Calls and forgets every listener registered under name, in the order of registration.
  // Whatever registers meanwhile waits for the next Fire of the name.
  void Fire(const QString& name);

  // The name's listener list. With create true a missing list is made; with create false a
  // name never used throws KeyNotFoundException. A list, once made, stays for the queue's life.
  std::shared_ptr<ListenerList> Listeners(const QString& name, bool create);

 private:
  std::mutex dicSem_;
  // Case-folded name -> listeners.
  QHash<QString, std::shared_ptr<ListenerList>> eventsDic_;
};
