/*
 * Wraps the installed picture output service in one that answers with this library's exporter,
 * printing, conversion, web page, clipboard window and icon classes. Register reads the current
 * service first and hands it to the wrapper, which keeps it for the run and still sends
 * availability questions and background posts to it. Icon requests come in two steps: AskIconMaker
 * gives the maker the user settled on, and MakeIconTask takes that maker back with the files.
 */
#include "export/ExportRegistration.h"

#include "export/IconMaker.h"
#include "export/ImgFormatExchanger.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/TMakeIcon.h"
#include "export/TOrvelFolderHTMLPage.h"
#include "export/WinClipboard.h"
#include "export/WinCreateIcon.h"
#include "export/orvelPrintingMng.h"

#include "core/ClassRegistry.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <QPointer>

#include <memory>

namespace ExportRegistration {
namespace {

// The output service installed before, with the exporter of this library in place of its own.
class ExportOutputService : public PictureOutputService {
 public:
  // previous must not be null: the forwarding methods call it unchecked.
  explicit ExportOutputService(std::shared_ptr<PictureOutputService> previous) : previous_(std::move(previous)) {}

  bool IsAvailable() const override { return previous_->IsAvailable(); }
  // Every output command works with this library.
  bool CommandAvailable(Command) const override { return true; }
  std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text) override {
    return OrvelGraphicsExporter::GetOrvelGraphicsExporter(text);
  }
  void PostToBackground(const std::shared_ptr<Task>& task) override { previous_->PostToBackground(task); }
  // The exchanger drops missing files, files that are no pictures and paths listed twice. It may
  // end with this call although the job runs later, since the job shares its list and exporter. A
  // dialog left without Execute posts nothing.
  void ExportPictures(const std::vector<std::filesystem::path>& files) override {
    ImgFormatExchanger exchanger;
    for (const std::filesystem::path& file : files) exchanger.AddFile(file);
    if (exchanger.OpenSettingWindow(nullptr)) exchanger.DoExchange(TaskMng::BackGround());
  }
  void PrintOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, int64_t iconSize) override {
    orvelPrintingMng::PrintOrvelFolder(folder, iconSize);
  }
  void PrintImgFiles(const FList& files) override { orvelPrintingMng::PrintImgFiles(files); }
  void PrintPicture(const QImage& picture) override { orvelPrintingMng::PrintPicture(picture); }
  void ShowPageSetup() override { orvelPrintingMng::OpenPrinterSetup(); }
  void ShowClipboardWindow() override { WindowOrder::ShowInFront(WinClipboard::Instance()); }
  std::shared_ptr<Task> MakeHTMLPage(const std::filesystem::path& destination,
                                     const std::shared_ptr<OrvelFolder>& folder) override {
    return MakeTask<TOrvelFolderHTMLPage>(destination, folder);
  }
  std::shared_ptr<Object> AskIconMaker(QWidget* parent, const std::vector<std::shared_ptr<OrvelFile>>& files) override {
    // A window per request, gone once answered (its parent may take it first).
    QPointer<WinCreateIcon> window = new WinCreateIcon(parent);
    std::shared_ptr<Object> maker = window->ShowWithParentAndFiles(parent, files, nullptr);
    // QPointer reads null once the parent has destroyed the window, and deleting null does
    // nothing; a plain pointer would be deleted twice.
    delete window.data();
    return maker;
  }
  std::shared_ptr<Task> MakeIconTask(const std::vector<std::shared_ptr<OrvelFile>>& files,
                                     const std::shared_ptr<Object>& maker) override {
    // A maker of another class, or null, reaches the task as a null IconMaker.
    return MakeTask<TMakeIcon>(files, std::dynamic_pointer_cast<IconMaker>(maker));
  }

 private:
  const std::shared_ptr<PictureOutputService> previous_;
};

}  // namespace

void Register() {
  ClassRegistry::RegisterNamedClass(QStringLiteral("TMakeIcon"), TaskFactory<TMakeIcon>());
  const std::shared_ptr<PictureOutputService> current = PictureOutputService::Get();
  // Registering twice must not wrap the service in itself.
  if (std::dynamic_pointer_cast<ExportOutputService>(current)) return;
  PictureOutputService::Install(std::make_shared<ExportOutputService>(current)).KeepForRun();
}

}  // namespace ExportRegistration
