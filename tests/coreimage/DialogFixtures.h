#pragma once
// What the filter dialogs' tests share: filters that record the numbers their setters pass, a
// callback target that counts previews, and a way to let queued window events arrive.
#include "core/CallbackTarget.h"
#include "core/MivoCallback.h"
#include "coreimage/RbCIFilterClasses.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace DialogFixtures {

using Log = std::vector<std::pair<QString, double>>;

// F whose number setter logs each key and value before passing it on.
template <class F>
class Recording : public F {
 public:
  using F::SetValueForKey;
  void SetValueForKey(double value, const QString& key) override {
    log.emplace_back(key, value);
    F::SetValueForKey(value, key);
  }
  Log log;
};

// Counts the previews a dialog reports.
class PreviewCounter : public CallbackTarget {
 public:
  int previews = 0;
  std::function<void()> onPreview;

  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"OnPreview", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         PreviewCounter& self = Self<PreviewCounter>(t);
                                         ++self.previews;
                                         if (self.onPreview) self.onPreview();
                                         return {};
                                       }}};
    return table;
  }

  std::shared_ptr<MivoCallback> Callback(const std::shared_ptr<PreviewCounter>& self) {
    return MivoCallback::Create(self, QStringLiteral("OnPreview"));
  }
};

// Delivers queued events until done() holds, at most a bounded number of rounds.
inline bool Settle(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace DialogFixtures
