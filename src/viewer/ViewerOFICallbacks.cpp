/*
 * Turns a command's follow-up into a callback that carries a method name and one text, and later
 * finds the new items by name in the folder the viewer then shows. The factories build the
 * callback through NewFollowUp; when it runs, the method table unpacks the text and calls the
 * matching method. Selecting and scrolling are left to the viewer's SelectAtNum.
 */
#include "viewer/ViewerOFICallbacks.h"

#include "viewer/ViewerInterface.h"

#include "core/MivoCallback.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "files/OrvelFolder.h"

namespace {

// The names of SelectMade travel as one text: "/" is in no file name.
constexpr QChar kNameSeparator = QLatin1Char('/');

// The method text must match an entry of the table in CallbackMethods, and the array holds exactly
// the one argument those entries read.
std::shared_ptr<MivoCallback> NewFollowUp(const std::shared_ptr<ViewerInterface>& viewer, const QString& method,
                                          const QString& name) {
  auto params = std::make_shared<VariantArray>(VariantArray{Variant(name)});
  return std::make_shared<MivoCallback>(std::make_shared<ViewerOFICallbacks>(viewer), method, params, false);
}

}  // namespace

const CallbackTarget::MethodTable& ViewerOFICallbacks::CallbackMethods() const {
  static const MethodTable table = {
      {"PasteImg", 1,
       [](CallbackTarget& t, const VariantArray& args) -> Variant {
         Self<ViewerOFICallbacks>(t).PasteImg(StringArg(args[0]));
         return {};
       }},
      {"CreateFolder", 1,
       [](CallbackTarget& t, const VariantArray& args) -> Variant {
         Self<ViewerOFICallbacks>(t).CreateFolder(StringArg(args[0]));
         return {};
       }},
      {"SelectMade", 1,
       [](CallbackTarget& t, const VariantArray& args) -> Variant {
         // Undoes the join in CreateCallback_SelectMade: "a.txt/b.txt" gives two names. Skipping
         // empty parts makes an empty list come back empty instead of as one blank name.
         Self<ViewerOFICallbacks>(t).SelectMade(StringArg(args[0]).split(kNameSeparator, Qt::SkipEmptyParts));
         return {};
       }},
  };
  return table;
}

int64_t ViewerOFICallbacks::SelectByName(const QString& name) {
  if (!VIF || name.isEmpty())
    return 0;
  // Item positions start at 1, which leaves 0 free to mean no viewer or no name.
  const int64_t position = VIF->Folder()->GetItemNum(name, 1);
  if (position > 0)
    VIF->SelectAtNum(position, false, true);
  return position;
}

void ViewerOFICallbacks::PasteImg(const QString& name) { SelectByName(name); }

void ViewerOFICallbacks::SelectMade(const QStringList& names) {
  if (!VIF) return;
  const std::shared_ptr<OrvelFolder> folder = VIF->Folder();
  bool first = true;
  for (const QString& name : names) {
    const int64_t position = folder->GetItemNum(name, 1);
    if (position < 1) continue;
    // The first name found is passed without extend and with focus, the later ones the other way
    // round. If A is missing from A, B, C, then B takes the first role and C is added to it.
    VIF->SelectAtNum(position, !first, first);
    first = false;
  }
}

void ViewerOFICallbacks::CreateFolder(const QString& name) {
  const int64_t position = SelectByName(name);
  // This also covers a missing viewer, for which SelectByName gives 0, so VIF can be used below.
  if (position == 0)
    return;
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(VIF, VIF->Folder()->GetContentsAtNum(position), QString());
}

std::shared_ptr<MivoCallback> ViewerOFICallbacks::CreateCallback_PasteImg(const std::shared_ptr<ViewerInterface>& viewer,
                                                                         const QString& name) {
  return NewFollowUp(viewer, QStringLiteral("PasteImg"), name);
}

std::shared_ptr<MivoCallback> ViewerOFICallbacks::CreateCallback_CreateFolder(
    const std::shared_ptr<ViewerInterface>& viewer, const QString& name) {
  return NewFollowUp(viewer, QStringLiteral("CreateFolder"), name);
}

std::shared_ptr<MivoCallback> ViewerOFICallbacks::CreateCallback_SelectMade(const std::shared_ptr<ViewerInterface>& viewer,
                                                                          const QStringList& names) {
  return NewFollowUp(viewer, QStringLiteral("SelectMade"), names.join(kNameSeparator));
}
