#include "fileops/VolumeWrite.h"

#include "core/TextFileIO.h"
#include "tasks/AppQuitLocker.h"
#include "tasks/JobFailures.h"
#include "tasks/TaskOutcome.h"

#include <cerrno>

namespace VolumeWrite {

std::shared_ptr<AppQuitLocker> HoldQuit(const QString& job) { return AppQuitLocker::Create(job); }

void TellNotAnswered(const QString& job, const std::filesystem::path& item) {
  JobFailures::Tell(job, {TaskOutcome::SystemError(ETIMEDOUT, TextFileIO::PathText(item))});
}

}  // namespace VolumeWrite
