#pragma once
// Connects the picture writing to the layers below it: every exporter the program makes
// (PictureOutputService::MakeExporter, ExporterFor) becomes an OrvelGraphicsExporter, so that the
// save step of picture jobs (SavePictureStep) and Save As (OrvelImgSaveMng) write with it; the web
// gallery task, the icon dialog and the icon task become this library's (TMakeIcon registered by
// name for archives), the export command runs the batch format conversion (ImgFormatExchanger, its
// job on the shared background manager), and the clipboard command shows the clipboard window
// (WinClipboard) in front; the rest of the picture output service stays as installed before.
// Called once at start-up (and by tests) on the main thread; calling it again changes nothing.
namespace ExportRegistration {

void Register();

}  // namespace ExportRegistration
