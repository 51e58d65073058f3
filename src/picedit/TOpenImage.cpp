#include "picedit/TOpenImage.h"

#include "core/Dictionary.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "picwindows/PictureViewerMng.h"

namespace fs = std::filesystem;

namespace {

const Variant kClassKey("Class:TOpenImage");
const Variant kParamFKey("ParamF");

}  // namespace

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
    SetErrorCode(kNoFile);
    return Variant();
  }
  SetTaskInfo(MC::FillMsg(MC::Opening_r(), FileFacts::DisplayName(file)));
  const QImage picture = PictureViewerMng::OpenPicture(file);
  SetProgress(100);
  if (picture.isNull()) {
    SetErrorCode(kNoPicture);
    return Variant();
  }
  return PictureObject::ToVariant(picture);
}

std::shared_ptr<Dictionary> TOpenImage::ArchiveTask() {
  auto dict = Dictionary::Create();
  dict->SetValue(kClassKey, Variant(true));
  dict->SetValue(kParamFKey, Variant(QByteArray::fromStdString(ParamF().native())));
  return dict;
}

void TOpenImage::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  if (!dict || !dict->HasKey(kClassKey)) return;
  SetParamF(fs::path(dict->Value(kParamFKey).ToText().toStdString()));
}
