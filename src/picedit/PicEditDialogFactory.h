#pragma once
// The slot that holds the maker of a settings dialog built in a later library (the colour change
// and custom filter dialogs): a service whose default makes nothing. Main thread only.
#include "core/ServiceSlot.h"

#include <functional>
#include <memory>
#include <utility>

class QWidget;

template <class Dialog>
class PicEditDialogFactory : public InstallableService<PicEditDialogFactory<Dialog>> {
 public:
  using Maker = std::function<std::unique_ptr<Dialog>(QWidget* parent)>;

  bool IsAvailable() const { return bool(maker_); }

  static ServiceScope Set(Maker maker) {
    auto factory = std::make_shared<PicEditDialogFactory>();
    factory->maker_ = std::move(maker);
    return PicEditDialogFactory::Install(std::move(factory));
  }
  static std::unique_ptr<Dialog> Make(QWidget* parent) {
    const auto factory = PicEditDialogFactory::Get();
    return factory->maker_ ? factory->maker_(parent) : nullptr;
  }

 private:
  Maker maker_;
};
