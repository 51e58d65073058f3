#include "export/ImgFormatExchanger.h"

#include "export/OrvelGraphicsExporter.h"
#include "export/TExchangeImgFormat.h"
#include "export/WinExchangeFormat.h"

#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "files/FList.h"
#include "files/FileTypeMng.h"
#include "files/PathIdentity.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/TaskMng.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/SavePictureStep.h"

namespace fs = std::filesystem;


ImgFormatExchanger::ImgFormatExchanger() : list_(std::make_shared<FList>()) { SetFormat(QStringLiteral("JPEG")); }

ImgFormatExchanger::~ImgFormatExchanger() {
  // Closing clears the dialog's reference to this exchanger before it goes.
  if (settingW_) {
    settingW_->close();
    delete settingW_.data();
  }
}

void ImgFormatExchanger::AddFile(const fs::path& item) {
  if (!BasicFileInfo::IsFolderItemExist(item) || !BasicFileInfo::FInfo_IsImageFile(item)) return;
  list_->Update();
  // Exact paths: on Linux "A.png" and "a.png" are two pictures.
  for (const fs::path& listed : list_->GetFiles())
    if (PathIdentity::Same(listed, item)) return;
  list_->AddFile(item);
  if (folder_.empty()) SetLocation(item.parent_path());
}

int64_t ImgFormatExchanger::Count() const { return list_->Count(); }

fs::path ImgFormatExchanger::GetFileAtIndex(int64_t index) const { return list_->GetFileAtIndex(index); }

void ImgFormatExchanger::SetFormat(const QString& format) {
  type_ = format;
  exporter_.reset();
  try {
    exporter_ = OrvelGraphicsExporter::GetOrvelGraphicsExporter(format);
    // The options sheet shows this quality when the exporter holds none; held here, it is the
    // one written whether or not the sheet is opened, never each source's own.
    exporter_->Quality = OSLib::CGImageDestination::kJpegQuality;
  } catch (const UnsupportedFormatException&) {
    // Told below; the job made without an exporter converts nothing.
  }
  SetExtension(FileTypeMng::GetImgExtensionForMacType(format));
  if (!exporter_)
    ModMessage::Msg_ShowMessage(MC::Msg_ExchangeFormat_CannotUseFormat(), MC::Msg_ExchangeFormat_CannotUseFormatDet(),
                                MC::OK(), QString(), ModMessage::kErrorIcon);
}

void ImgFormatExchanger::SetExtension(const QString& extension) { extension_ = extension; }

void ImgFormatExchanger::SetLocation(const fs::path& folder) {
  if (!BasicFileInfo::IsFolderItemExist(folder)) {
    folder_.clear();
    return;
  }
  if (WhyNotDestination(folder).isEmpty()) folder_ = folder;
}

QString ImgFormatExchanger::WhyNotDestination(const fs::path& folder) {
  if (TrashPlaces::TakesNoNewItem(folder)) return MC::Msg_Trash_NoNewItem();
  return SavePictureStep::WhyNotWritable(folder);
}

TaskOutcome ImgFormatExchanger::CheckDestination() {
  if (list_->Count() == 0) return TaskOutcome::NoInput();
  if (folder_.empty()) SetLocation(list_->GetFileAtIndex(0).parent_path());
  const fs::path folder = folder_.empty() ? list_->GetFileAtIndex(0).parent_path() : folder_;
  const QString why = WhyNotDestination(folder);
  return why.isEmpty() ? TaskOutcome::Done() : TaskOutcome::Failed(why, TextFileIO::PathText(folder));
}

bool ImgFormatExchanger::OpenSettingWindow(QWidget* parent) {
  if (!settingW_) {
    settingW_ = new WinExchangeFormat(parent);
    settingW_->SetParent(this);
  }
  return settingW_->ShowModalWithin(parent);
}

bool ImgFormatExchanger::OpenOptions() {
  if (!exporter_ || !exporter_->HasSettingsDialog()) return false;
  return exporter_->RequestSettings(QImage(), nullptr);
}

std::shared_ptr<Task> ImgFormatExchanger::DoExchange(std::shared_ptr<TaskMng> manager) {
  // Pictures of several pages going to a format of one: asked first, as a loss of bits is.
  if (!OrvelImgSaveMng::AgreesToFewerPages(list_->GetFiles(), type_, MC::ExportImg_r().remove(QStringLiteral("..."))))
    return nullptr;
  if (!manager) {
    manager = std::make_shared<TaskMng>(1, 5);
    manager->ShouldShowTaskViewer = true;
  }
  const auto job = MakeTask<TExchangeImgFormat>(list_, exporter_, folder_, extension_);
  manager->AddTask(job);
  return job;
}

WinExchangeFormat* ImgFormatExchanger::SettingWindow() const { return settingW_.data(); }
