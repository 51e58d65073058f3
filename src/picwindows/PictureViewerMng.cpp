#include "picwindows/PictureViewerMng.h"

#include "picwindows/PictureViewerSettings.h"

#include "core/ErrMng.h"
#include "osbridge/OSLib.h"

#include <exception>

namespace PictureViewerMng {

QImage OpenPicture(const std::filesystem::path& item) {
  try {
    if (PictureViewerSettings::ShouldUseDefaultOpenAsPicture)
      return OSLib::OpenAsPictureByFramework(item);
    return OSLib::OpenAsPictureByCoreGraphics(item);
  } catch (const std::exception& e) {
    // An outside file that cannot be had (no memory for it) gives the tab no picture.
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), e);
    return {};
  }
}

}  // namespace PictureViewerMng
