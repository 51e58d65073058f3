#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
#include <QString>

#include <functional>
#include <memory>

class OrvelGraphicsExporterIF;
class ViewerBaseWindow;

namespace ViewerHooks {

// Makes a viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
using WindowFactory = std::function<ViewerBaseWindow*()>;
// Null restores the default.
void SetWindowFactory(WindowFactory factory);
ViewerBaseWindow* NewViewerWindow();

// Makes an exporter from a format name or a settings text (OrvelGraphicsExporterIF::
// SettingsDescription); throws UnsupportedFormatException for text it cannot read. Default:
// DefaultGraphicsExporter.
using ExporterFactory = std::function<std::shared_ptr<OrvelGraphicsExporterIF>(const QString& text)>;
// Null restores the default.
void SetExporterFactory(ExporterFactory factory);
std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text);

}  // namespace ViewerHooks
