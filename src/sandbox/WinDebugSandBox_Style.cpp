/*
 * Draws a set of package paths in the current style, one on each canvas and three on the tab
 * canvas. The constructor hands the canvases their paint functions, which run when a canvas
 * repaints and end in PaintForPkg, with the drawing object for the path taken from GraphicsFor.
 * Loading and repainting are separate steps: one button loads a style and refreshes its name, the
 * other asks the canvases to draw again.
 */
#include "sandbox/WinDebugSandBox_Style.h"

#include "core/DialogService.h"
#include "messages/MC.h"
#include "sandbox/SandboxCanvas.h"
#include "themes/OrvelStyleGraphics.h"
#include "themes/OrvelStyleMng.h"

#include <QPainter>
#include <QPushButton>
#include <QLabel>

#include <filesystem>
#include <system_error>

namespace {


// The current style's name, "(none)" while there is none.
QString StyleNameText() {
  const QString name = OrvelStyleMng::GetStyleName();
  return name.isEmpty() ? QStringLiteral("(none)") : name;
}

}  // namespace

WinDebugSandBox_Style::WinDebugSandBox_Style()
    : SandboxWindow({QStringLiteral("Test for OrvelStyle"), QSize(377, 466), QSize(64, 64), QSize(32000, 32000), true}) {
  AddControls({
      {SandboxControlKind::PushButton, "PBOpenStyle", QRect(20, 14, 80, 20), QStringLiteral("Select")},
      {SandboxControlKind::Label, "STStyleName", QRect(111, 17, 158, 20), QStringLiteral("(none)")},
      {SandboxControlKind::PushButton, "PBPaint", QRect(266, 41, 80, 20), QStringLiteral("Paint")},
      {SandboxControlKind::Label, "StaticText1", QRect(32, 73, 76, 20), QStringLiteral("app")},
      {SandboxControlKind::Canvas, "ViewApp", QRect(32, 92, 147, 62), QString()},
      {SandboxControlKind::Label, "StaticText2", QRect(199, 73, 76, 20), QStringLiteral("tool")},
      {SandboxControlKind::Canvas, "ViewTool", QRect(199, 92, 147, 62), QString()},
      {SandboxControlKind::Label, "StaticText3", QRect(32, 166, 76, 20), QStringLiteral("tab")},
      {SandboxControlKind::Canvas, "ViewTab", QRect(32, 185, 314, 62), QString()},
      {SandboxControlKind::Label, "StaticText4", QRect(32, 259, 76, 20), QStringLiteral("dir")},
      {SandboxControlKind::Canvas, "ViewDir", QRect(32, 278, 147, 62), QString()},
      {SandboxControlKind::Label, "StaticText5", QRect(199, 259, 76, 20), QStringLiteral("panel")},
      {SandboxControlKind::Canvas, "ViewPanel", QRect(199, 278, 147, 155), QString()},
      {SandboxControlKind::Label, "StaticText6", QRect(32, 352, 76, 20), QStringLiteral("preview")},
      {SandboxControlKind::Canvas, "ViewPreview", QRect(32, 371, 147, 62), QString()},
  });
  On(Control<QPushButton>("PBOpenStyle"), &QPushButton::clicked, [this] { PBOpenStyle_Action(); });
  On(Control<QPushButton>("PBPaint"), &QPushButton::clicked, [this] { PBPaint_Action(); });
  PaintsPackage("ViewApp", QStringLiteral("app"));
  PaintsPackage("ViewTool", QStringLiteral("app.folderView.tool"));
  PaintsPackage("ViewDir", QStringLiteral("app.folderView.dirList"));
  PaintsPackage("ViewPanel", QStringLiteral("app.folderView.panel"));
  PaintsPackage("ViewPreview", QStringLiteral("app.folderView.preview"));
  Control<SandboxCanvas>("ViewTab")->SetPaint([this](QPainter& g) { ViewTab_Paint(g); });
}

WinDebugSandBox_Style::~WinDebugSandBox_Style() = default;

// The path is captured by copy because the argument is a temporary, gone once the constructor's
// statement ends. The size is read at each paint, so the drawing fits the canvas as it is then.
void WinDebugSandBox_Style::PaintsPackage(const char* canvasName, const QString& pkg) {
  SandboxCanvas* canvas = Control<SandboxCanvas>(QString::fromLatin1(canvasName));
  canvas->SetPaint([this, canvas, pkg](QPainter& g) { PaintForPkg(pkg, g, canvas->size()); });
}

void WinDebugSandBox_Style::PBOpenStyle_Action() {
  const std::filesystem::path folder = DialogService::Current()->AskFolder({}, this);
  if (folder.empty()) return;
  const std::filesystem::path file = folder / "style.ppref";
  std::error_code error;
  // With an error code, exists answers false rather than throwing when the path cannot be
  // examined, so that case gives the same message as a missing file.
  if (!std::filesystem::exists(file, error)) {
    ShowSandboxMessage(QStringLiteral("style.pprefが見つかりません"));
    return;
  }
  if (OrvelStyleMng::LoadStyle(file)) ShowSandboxMessage(QStringLiteral("スタイルが変更されました"));
  // Refreshed whether or not the load succeeded, so the label names the style then in force.
  Control<QLabel>("STStyleName")->setText(StyleNameText());
}

// update() only queues the repaints; the paint functions run once control is back in the event
// loop. A canvas added to the window needs its name in this list too.
void WinDebugSandBox_Style::PBPaint_Action() {
  for (const char* name : {"ViewApp", "ViewTool", "ViewTab", "ViewDir", "ViewPreview", "ViewPanel"})
    Control<SandboxCanvas>(QString::fromLatin1(name))->update();
}

// At the canvas's given size of 314 by 62, the tabs span y 39 to 59 and the bar 59 to 62, so the
// tabs stand on the bar. The first tab ends at x 140, one pixel short of the second.
void WinDebugSandBox_Style::ViewTab_Paint(QPainter& g) {
  const QSize canvas = Control<SandboxCanvas>("ViewTab")->size();
  const int w = canvas.width();
  const int h = canvas.height();
  struct Strip {
    QRect area;
    QString pkg;
  };
  // Two tabs side by side over a bar along the bottom that runs out past the right edge.
  const Strip strips[] = {
      {QRect(20, h - 23, 120, 20), QStringLiteral("app.folderView.tab.active")},
      {QRect(141, h - 23, 120, 20), QStringLiteral("app.folderView.tab.inactive")},
      {QRect(20, h - 3, w, 3), QStringLiteral("app.folderView.tab.bar")},
  };
  for (const Strip& strip : strips) {
    g.save();
    // The clip comes before the move because the area is in canvas coordinates; after the move
    // PaintForPkg can draw from (0, 0). Without the restore, the next strip would be shifted and
    // clipped by this one as well.
    g.setClipRect(strip.area, Qt::IntersectClip);
    g.translate(strip.area.topLeft());
    PaintForPkg(strip.pkg, g, strip.area.size());
    g.restore();
  }
}

// Makes the object for a path at its first request and hands the same one to later paints. The
// search is linear, over the eight paths this window paints.
std::shared_ptr<OrvelStyleGraphics> WinDebugSandBox_Style::GraphicsFor(const QString& pkg) {
  if (!sgDic_) sgDic_.emplace();
  for (const auto& [path, graphics] : *sgDic_)
    if (path == pkg) return graphics;
  auto graphics = std::make_shared<OrvelStyleGraphics>(pkg);
  sgDic_->emplace_back(pkg, graphics);
  return graphics;
}

void WinDebugSandBox_Style::PaintForPkg(const QString& pkg, QPainter& g, QSize size) {
  const std::shared_ptr<OrvelStyleGraphics> graphics = GraphicsFor(pkg);
  const int w = size.width();
  const int h = size.height();
  g.save();
  // Starts from the painter's background, so a part the style leaves undrawn shows that
  // background.
  g.eraseRect(0, 0, w, h);
  // The fill lies under the outline, the diagonal and the text.
  graphics->FillRect(g, 0, 0, w, h);
  graphics->DrawRect(g, 0, 0, w, h);
  graphics->DrawLine(g, 0, 0, w, h);
  graphics->DrawString(g, pkg, 10, 20, w - 20, true);
  g.restore();
}
