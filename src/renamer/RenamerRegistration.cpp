#include "renamer/RenamerRegistration.h"

#include "renamer/Renamer.h"
#include "renamer/RenamerMng.h"

#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <memory>

namespace RenamerRegistration {
namespace {

class RenamerWindowsService : public RenamerService {
 public:
  bool IsAvailable() const override { return true; }
  // The job lives while its window is open. The window comes over the front window, the one
  // the command came from (a window just closed may still be the active one until it goes).
  void OpenRenamer(const std::vector<std::filesystem::path>& files) override {
    const auto job = std::make_shared<Renamer>(files);
    const std::vector<QWidget*> windows = WindowOrder::FrontToBack();
    job->OpenFileListWindow(windows.empty() ? nullptr : windows.front());
  }
  void InitRenamerMng() override { RenamerMng::InitRenamerMng(); }
  void SaveRenamerMng() override { RenamerMng::SaveRenamerMng(); }
};

}  // namespace

void Register() { RenamerService::Install(std::make_shared<RenamerWindowsService>()).KeepForRun(); }

}  // namespace RenamerRegistration
