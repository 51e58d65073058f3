/*
 * Loads one preview picture off the main thread and hands it back by posting a call to itself. The
 * request number is compared with the shared counter before loading and again on delivery, so a
 * picture overtaken by a newer request is dropped at either point.
 */
#include "widgets/BallonPreviewLoad.h"

#include "core/MivoCallback.h"
#include "files/OrvelFile.h"
#include "tasks/MainThreadCallbackExecutor.h"
#include "widgets/BallonViewer.h"

#include <cmath>
#include <filesystem>
#include <system_error>

// The object must already be owned by a shared_ptr when PrLoadPreview runs, because that calls
// shared_from_this().
BallonPreviewLoad::BallonPreviewLoad(BallonViewer* viewer, std::shared_ptr<OrvelFile> target, double scaleFactor,
                                     uint64_t generation, std::shared_ptr<std::atomic<uint64_t>> current)
    : viewer_(viewer),
      target_(std::move(target)),
      scaleFactor_(scaleFactor),
      generation_(generation),
      current_(std::move(current)) {}

const CallbackTarget::MethodTable& BallonPreviewLoad::CallbackMethods() const {
  // Callbacks find these methods by name, so the strings must match those given to MivoCallback.
  static const MethodTable table = {
      {"PrLoadPreview", 1,
       [](CallbackTarget& target, const VariantArray& args) -> Variant {
         Self<BallonPreviewLoad>(target).PrLoadPreview(Int32Arg(args[0]));
         return {};
       }},
      {"Deliver", 0, [](CallbackTarget& target, const VariantArray&) -> Variant {
         Self<BallonPreviewLoad>(target).Deliver();
         return {};
       }}};
  return table;
}

bool BallonPreviewLoad::IsStale() const { return current_->load() != generation_; }

void BallonPreviewLoad::PrLoadPreview(int size) {
  if (IsStale()) return;
  // When this test fails the null picture is still delivered, since the balloon's hide countdown
  // waits for the end of the load.
  if (target_ && size > 0 && target_->Exists()) {
    QImage picture;
    std::error_code error;
    // The error_code overload does not throw; a failed query counts as not a folder.
    if (std::filesystem::is_directory(target_->FolderItem(), error)) picture = target_->PreviewFolder(size, size);
    if (picture.isNull()) picture = target_->Preview(size, size, true);
    // size already includes the scale factor: 402 at factor 2 asks for an icon of 804.
    if (picture.isNull()) picture = target_->Icon(int(std::trunc(scaleFactor_ * size)), true);
    picture_ = std::move(picture);
  }
  // Held strongly by the posted call: the picture travels with it.
  MainThreadCallbackExecutor::Execute(
      std::make_shared<MivoCallback>(shared_from_this(), QStringLiteral("Deliver"), nullptr, false));
}

void BallonPreviewLoad::Deliver() {
  if (viewer_ && !IsStale()) viewer_->SetPreview(picture_, generation_);
}
