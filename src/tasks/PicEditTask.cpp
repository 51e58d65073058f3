#include "tasks/PicEditTask.h"

bool PicEditTask::OpenSettingWindow(const QImage& /*picture*/) { return false; }
