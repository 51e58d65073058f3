#include "core/MivoEventQue.h"

#include "core/Exceptions.h"

void MivoEventQue::AddEventListener(std::shared_ptr<MivoCallback> callback, const QString& name) {
  if (!callback) throw NilObjectException();
  Listeners(name, true)->Append(std::move(callback));
}

std::shared_ptr<MivoCallback> MivoEventQue::RemoveEventListener(
    const std::shared_ptr<MivoCallback>& callback, const QString& name) {
  return Listeners(name, true)->Remove(callback);
}

void MivoEventQue::Fire(const QString& name) {
  // Taking the whole list in one step means a registration made during this fire is either
  // taken now or kept for the next fire, never lost or called twice.
  const std::shared_ptr<ListenerList> taken = Listeners(name, true)->CloneAndClear();
  while (std::shared_ptr<MivoCallback> listener = taken->Shift()) listener->Execute(false);
}

std::shared_ptr<MivoEventQue::ListenerList> MivoEventQue::Listeners(const QString& name,
                                                                    bool create) {
  const QString key = name.toCaseFolded();
  std::lock_guard lock(dicSem_);
  auto it = eventsDic_.find(key);
  if (it == eventsDic_.end()) {
    if (!create) throw KeyNotFoundException();
    it = eventsDic_.insert(key, std::make_shared<ListenerList>());
  }
  return it.value();
}
