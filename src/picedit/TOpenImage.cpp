#include "picedit/TOpenImage.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureWithForm.h"
#include "picwindows/PictureViewerMng.h"

namespace fs = std::filesystem;

const TaskParamTable<TOpenImage>& TOpenImage::Params() {
  static const TaskParamTable<TOpenImage> table = [] {
    using Table = TaskParamTable<TOpenImage>;
    // "ParamF" holds the path's bytes as they are (never transcoded); "" stands for no file.
    const Table::Codec pathBytes{
        [](const Variant& item) { return Variant(QByteArray::fromStdString(FolderItemObject::FromVariant(item).native())); },
        [](const Variant& bytes) { return FolderItemObject::ToVariant(fs::path(bytes.ToText().toStdString())); },
    };
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TOpenImage"));
    rows.Add("ParamF", VarKind::Text, [](const TOpenImage& task) { return FolderItemObject::ToVariant(task.ParamF()); },
             [](TOpenImage& task, const Variant& item) { task.SetParamF(FolderItemObject::FromVariant(item)); },
             std::nullopt, pathBytes);
    return rows;
  }();
  return table;
}

TOpenImage::TOpenImage(fs::path file) : paramF_(std::move(file)) {}

fs::path TOpenImage::ParamF() const {
  std::lock_guard lock(mutex_);
  return paramF_;
}

void TOpenImage::SetParamF(fs::path file) {
  std::lock_guard lock(mutex_);
  paramF_ = std::move(file);
}

void TOpenImage::Open() {
  SetTaskName(MC::Act_OpenFile());
  SetTaskInfo(MC::Waiting_r());
}

Variant TOpenImage::RunTask(const Variant& param) {
  fs::path file = ParamF();
  if (!BasicFileInfo::IsFolderItemExist(file)) {
    const fs::path handed = FolderItemObject::FromVariant(param);
    if (!handed.empty()) {
      file = handed;
      SetParamF(file);
    }
  }
  if (!BasicFileInfo::IsFolderItemExist(file)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(file)));
    return Variant();
  }
  SetTaskInfo(MC::FillMsg(MC::Opening_r(), FileFacts::DisplayName(file)));
  const QImage picture = PictureViewerMng::OpenPicture(file);
  SetProgress(100);
  if (picture.isNull()) {
    // Told as every open of a picture tells it: a picture too large with its size and the limit.
    SetOutcome(TaskOutcome::Failed(OSLib::WhyNotOpened(file), TextFileIO::PathText(file)));
    return Variant();
  }
  // Read with the picture, the form of its file goes with it to the write at the job's end.
  return PictureWithForm::ToVariant(picture, PictureForm::OfUpright(file));
}

std::shared_ptr<Dictionary> TOpenImage::ArchiveTask() { return Params().Write(*this); }

void TOpenImage::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
