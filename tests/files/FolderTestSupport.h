#pragma once
// Listener and folder probes shared by the folder tests.
#include "core/CallbackTarget.h"
#include "core/MivoCallback.h"
#include "files/OrvelFolder.h"

#include <memory>

namespace FilesTest {

// Counts the calls of its "Hit" method: a one-shot "ContentsChanged" listener.
class Counter : public CallbackTarget {
 public:
  int hits = 0;
  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"Hit", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         ++Self<Counter>(t).hits;
                                         return {};
                                       }}};
    return table;
  }
  std::shared_ptr<MivoCallback> Listener(const std::shared_ptr<Counter>& self) { return MivoCallback::Create(self, "Hit"); }
};

// Counts the subclass hook raised by every contents replacement.
class HookedFolder : public OrvelFolder {
 public:
  using OrvelFolder::OrvelFolder;
  int changed = 0;

 protected:
  void FolderChanged() override { ++changed; }
};

}  // namespace FilesTest
