/*
 * Forwards FileCellService calls to OrvelFileView through a stateless object. InstallServices ties
 * that object to a scope, and Register keeps the same scope for the run.
 */
#include "panels/PanelsRegistration.h"

#include "fileops/OrvelFileView.h"
#include "fileops/OrvelFileViewSettings.h"
#include "panels/OrvelFileViewCell.h"

#include <memory>

namespace PanelsRegistration {
namespace {

class PanelCell : public FileCellService {
 public:
  bool IsAvailable() const override { return true; }
  void PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow) override {
    OrvelFileView::PaintCell(picture, settings, item, loadNow);
  }
  int64_t TextSize(bool isPickup) const override { return OrvelFileView::StyleTextSize(isPickup); }
};

}  // namespace

ServiceScope InstallServices() {
  // Ended last, so that the workers' copy of the text size follows the service put back.
  ServiceScope scope([] { OrvelFileViewSettings::RefreshTextSize(); });
  scope.Join(FileCellService::Install(std::make_shared<PanelCell>()));
  // Refreshed only after the install, so that the size is read with the new service in place; the
  // scope's end action covers the way back.
  OrvelFileViewSettings::RefreshTextSize();
  return scope;
}

void Register() {
  InstallServices().KeepForRun();
  OrvelFileViewSettings::WatchScreenScale();
}

}  // namespace PanelsRegistration
