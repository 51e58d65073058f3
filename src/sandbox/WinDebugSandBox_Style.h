#pragma once
// The developer's style test window: loads a theme's "style.ppref" by hand as the application's
// current style, shows the current style's name, and on "Paint" repaints six canvases, each
// drawing one style package of the folder window: its fill, outline, diagonal and its path as
// text. Loading changes the style of the whole application, not only of this window. The views
// are not repainted by a load; "Paint" does that. Writes nothing.
//
// Main thread only.
#include "sandbox/SandboxWindow.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class OrvelStyleGraphics;
class QPainter;
class SandboxCanvas;

class WinDebugSandBox_Style : public SandboxWindow {
  Q_OBJECT
 public:
  // The drawing objects by package path, in the order first painted.
  using StyleGraphicsDictionary = std::vector<std::pair<QString, std::shared_ptr<OrvelStyleGraphics>>>;

  WinDebugSandBox_Style();
  ~WinDebugSandBox_Style() override;

  static WinDebugSandBox_Style* Instance() { return SandboxInstance<WinDebugSandBox_Style>(); }

  // Absent until the first paint.
  const std::optional<StyleGraphicsDictionary>& SGDic() const { return sgDic_; }

  // Paints the package's fill, outline, diagonal and path onto the size x size area at the
  // painter's origin.
  void PaintForPkg(const QString& pkg, QPainter& g, QSize size);

 private:
  void PBOpenStyle_Action();
  void PBPaint_Action();
  void ViewTab_Paint(QPainter& g);
  // The package's drawing object, made and kept at its first use.
  std::shared_ptr<OrvelStyleGraphics> GraphicsFor(const QString& pkg);
  // The canvas of that name, painting one package over its whole area.
  void PaintsPackage(const char* canvasName, const QString& pkg);

  std::optional<StyleGraphicsDictionary> sgDic_;
};
