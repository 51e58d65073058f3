#include "fileinfo/FileInfoRegistration.h"

#include "fileinfo/FileInfoMng.h"

#include "app/AppStepSlots.h"

namespace FileInfoRegistration {

void Register() { AppStepSlots::SetInitStep(QStringLiteral("InitFileInfoMng"), &FileInfoMng::InitFileInfoMng); }

}  // namespace FileInfoRegistration
