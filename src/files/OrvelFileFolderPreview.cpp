// The composite preview of a folder: up to four of its items as a fanned stack, pictures as
// white-framed photographs with a soft shadow, other items as their icons, and the folder's own
// icon in front. Runs on workers as well as on the main thread: QImage and QPainter only.
#include "files/OrvelFile.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "core/GraphicsUtil.h"
#include "core/MPicMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kStackSize = 4;
constexpr double kDegreesPerLayer = 20.0;

// The folder's children as listed (links as themselves), by name bytes, without the invisible
// ones: ".name" and the names in the folder's ".hidden".
std::vector<fs::path> VisibleChildren(const fs::path& folder) {
  std::vector<fs::path> children;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec))
    children.push_back(it->path());
  std::sort(children.begin(), children.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  const std::vector<std::string> hidden = FileFacts::HiddenNames(folder);
  std::erase_if(children, [&](const fs::path& child) {
    const std::string name = child.filename().native();
    return name.starts_with('.') || std::find(hidden.begin(), hidden.end(), name) != hidden.end();
  });
  return children;
}

// The stack, first entry on top: the first four pictures, topped up with the first other items.
std::vector<fs::path> StackOf(const fs::path& folder) {
  std::vector<fs::path> pictures;
  std::vector<fs::path> others;
  for (const fs::path& child : VisibleChildren(folder)) {
    if (BasicFileInfo::FInfo_IsImageFile(child)) {
      pictures.push_back(child);
      if (pictures.size() == kStackSize) break;
    } else if (others.size() < kStackSize) {
      others.push_back(child);
    }
  }
  for (size_t i = 0; i < others.size() && pictures.size() < kStackSize; ++i) pictures.push_back(others[i]);
  return pictures;
}

// A picture layer: the thumbnail on white, over a slightly larger white frame that casts the
// shadow, both centred on g and turned by degrees. False when there is no thumbnail.
bool DrawPhotoLayer(Graphics& g, OrvelFile& entry, int width, int height, double degrees) {
  const QImage thumbnail = entry.Preview(static_cast<int>(width * 0.7), static_cast<int>(height * 0.7), false);
  if (thumbnail.isNull()) return false;
  QImage onWhite = MPicMng::NewMPicture(thumbnail.width(), thumbnail.height(), 32, 1, 1);  // opaque white
  {
    QPainter p(&onWhite);
    p.drawImage(0, 0, thumbnail);
  }
  const double border = std::min(width, height) * 0.02;
  const double w = onWhite.width();
  const double h = onWhite.height();

  QPainter& painter = g.Painter();
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(width * 0.5, height * 0.5);
  painter.rotate(degrees);  // clockwise on screen
  g.SetForeColor(Qt::white);
  GraphicsUtil::SetShadow(g, 0, -1, 20);
  g.FillRect(QRectF(-(w + border) * 0.5, -(h + border) * 0.5, w + border, h + border));
  GraphicsUtil::DisableShadow(g);
  g.DrawPicture(onWhite, QRectF(-w * 0.5, -h * 0.5, w, h), QRectF(0, 0, w, h));
  painter.restore();
  return true;
}

}  // namespace

QImage OrvelFile::PreviewFolder(int size, bool store) {
  if (!Exists()) return {};
  const uint64_t changes = Changes();
  QImage picture = PreviewFolder(size, size);
  if (!picture.isNull() && store) KeepPreviewMadeAt(picture, changes);
  return picture;
}

QImage OrvelFile::PreviewFolder(int width, int height) {
  const Path folder = FolderItem();
  // Every directory counts as a folder; a link to one is a link.
  if (folder.empty() || !FileFacts::IsDirectory(folder)) return {};
  QImage result;
  try {
    result = MPicMng::NewMPicture(width, height, 32, 1, 1, true);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.PreviewFolder"), QStringLiteral("failed to create Picture:") + Exceptions::Message(e));
    return {};
  }
  try {
    const std::vector<Path> stack = StackOf(folder);
    Graphics g(&result);
    // From the bottom up; each layer keeps the angle of its place, also when one is left out.
    for (size_t n = stack.size(); n-- > 0;) {
      const std::shared_ptr<OrvelFile> entry = MakeFile<OrvelFile>(stack[n]);
      const double degrees = static_cast<double>(n) * kDegreesPerLayer;
      if (BasicFileInfo::FInfo_IsImageFile(stack[n])) {
        DrawPhotoLayer(g, *entry, width, height, degrees);
      } else {
        const int side = static_cast<int>(std::min(width, height) * 0.7);
        entry->PlotIcon(g, static_cast<int>((width - side) * 0.5), static_cast<int>((height - side) * 0.5), side,
                        static_cast<int>(degrees));
      }
    }
    PlotIcon(g, static_cast<int>(width * 0.1), static_cast<int>(height * 0.5), static_cast<int>(width * 0.4), 0);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("OrvelFile.PreviewFolder"), ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
  return result;
}
