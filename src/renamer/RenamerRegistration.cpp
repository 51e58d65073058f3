#include "renamer/RenamerRegistration.h"

#include "renamer/RenamerMng.h"

#include "viewer/ViewerServices.h"

#include <memory>

namespace RenamerRegistration {
namespace {

// The renamer service as far as this library goes so far: the library file's start-up and quit
// steps. The renamer windows are not here yet, so the service stays unavailable and its menu
// item stays off.
class RenamerLibraryService : public RenamerService {
 public:
  void InitRenamerMng() override { RenamerMng::InitRenamerMng(); }
  void SaveRenamerMng() override { RenamerMng::SaveRenamerMng(); }
};

}  // namespace

void Register() { RenamerService::Install(std::make_shared<RenamerLibraryService>()).KeepForRun(); }

}  // namespace RenamerRegistration
