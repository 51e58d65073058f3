#include "core/PrefMng_OutLink.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"

namespace PrefMng_OutLink {

void PrefMng_Error(const QString& message, bool fatal) {
  if (fatal)
    ErrMng::Error(message);
  else
    ErrMng::LogError(QStringLiteral("PrefM"), message);
}

void PrefMng_Log(const QString& message) { LogMng::AddToLog(QStringLiteral("PrefM"), message); }

}  // namespace PrefMng_OutLink
