#pragma once
// The follow-up of the commands that make items (new folder, paste, duplicate, files dropped on
// a tab): once the viewer's folder has reloaded ("ContentsChanged"), selects the new items by
// name and, for a new folder, opens its rename sheet.
// Each callback holds its object, and the object its viewer, until the callback has run.
// Main thread.
#include "core/CallbackTarget.h"
#include "core/Object.h"

#include <QString>
#include <QStringList>

#include <memory>

class MivoCallback;
class ViewerInterface;

class ViewerOFICallbacks : public Object, public CallbackTarget {
 public:
  explicit ViewerOFICallbacks(std::shared_ptr<ViewerInterface> viewer) : VIF(std::move(viewer)) {}

  QString FullTypeName() const override { return QStringLiteral("ViewerOptionalFuncsInterface.ViewerOFICallbacks"); }
  const MethodTable& CallbackMethods() const override;

  // Selects the item of that name in the viewer's current folder (nothing when not found).
  void PasteImg(const QString& name);
  // The same, then the rename sheet on it with an empty head line.
  void CreateFolder(const QString& name);
  // Selects the items of those names alone, the first one focused; names not found are passed
  // over, and when none is found the selection stays as it was.
  void SelectMade(const QStringList& names);

  // Callbacks on a new object for the viewer, holding it strongly, with the name as argument.
  static std::shared_ptr<MivoCallback> CreateCallback_PasteImg(const std::shared_ptr<ViewerInterface>& viewer,
                                                               const QString& name);
  static std::shared_ptr<MivoCallback> CreateCallback_CreateFolder(const std::shared_ptr<ViewerInterface>& viewer,
                                                                   const QString& name);
  static std::shared_ptr<MivoCallback> CreateCallback_SelectMade(const std::shared_ptr<ViewerInterface>& viewer,
                                                                 const QStringList& names);

  std::shared_ptr<ViewerInterface> VIF;

 private:
  // The item's position in the viewer's current folder, selected alone and focused; 0 when not
  // found.
  int64_t SelectByName(const QString& name);
};
