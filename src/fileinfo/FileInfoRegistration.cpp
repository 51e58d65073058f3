#include "fileinfo/FileInfoRegistration.h"

#include "fileinfo/FileInfoMng.h"

#include "viewer/ViewerServices.h"

#include <memory>

namespace FileInfoRegistration {
namespace {

// The file information service as far as this library goes so far: its start-up step. The
// window and the quick preview are not here yet, so the service stays unavailable and their
// menu items stay off.
class FileInfoLibraryService : public FileInfoService {
 public:
  void InitFileInfoMng() override { FileInfoMng::InitFileInfoMng(); }
};

}  // namespace

void Register() { FileInfoService::Install(std::make_shared<FileInfoLibraryService>()).KeepForRun(); }

}  // namespace FileInfoRegistration
