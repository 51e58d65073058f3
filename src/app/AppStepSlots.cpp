/*
 * Keeps two fixed, ordered tables of named steps, one for start-up and one for saving. A row
 * either asks a service for its step at each lookup or holds what was filled in through
 * SetInitStep or SetSaveStep, never both. Callers walk the names in table order and fetch each
 * step by name; a row with nothing behind it yields an empty step, which must be tested before it
 * is called.
 */
#include "app/AppStepSlots.h"

#include "app/AppServices.h"

#include "core/Exceptions.h"
#include "viewer/ViewerServices.h"

#include <QHash>

#include <memory>
#include <utility>
#include <vector>

namespace AppStepSlots {
namespace {

// A row's step as it stands now: a service's member while a library has installed that service
// (available or not: its steps may come before its windows), or what the shell filled in (an
// empty supplier).
using Supplier = std::function<Step()>;

struct Row {
  QString name;
  Supplier supplier;
};

// The check for an installed service runs at each lookup, not when the table is built, so a
// library may install its service after the first use of the table. The returned step shares
// ownership of the service and keeps it alive until the step is dropped.
template <class S>
Supplier Of(void (S::*member)()) {
  return [member]() -> Step {
    if (!S::IsInstalled()) return {};
    const std::shared_ptr<S> service = S::Get();
    return [service, member] { (service.get()->*member)(); };
  };
}

// Here the member is a stored function object, not a method, so it is copied out rather than
// called. One that was never set gives an empty step.
Supplier OfPictureEdit(std::function<void()> PictureEditService::*member) {
  return [member]() -> Step { return PictureEditService::Get().get()->*member; };
}

struct StepTable {
  std::vector<Row> rows;
  QStringList names;
  QHash<QString, Step> own;

  // The names are taken from the member rows because the parameter has already been moved from.
  explicit StepTable(std::vector<Row> table) : rows(std::move(table)) {
    for (const Row& row : rows) names << row.name;
  }
  const Row& Find(const QString& name) const {
    for (const Row& row : rows)
      if (row.name == name) return row;
    throw KeyNotFoundException(QStringLiteral("no step slot named ") + name);
  }
};

// The table is built on first use and lives until the program ends, which the undo functions made
// by Fill rely on, since they hold a reference to it.
StepTable& InitTable() {
  static StepTable table({
      {QStringLiteral("AppQuitLocker.Init"), {}},
      {QStringLiteral("InitAppPref"), {}},
      {QStringLiteral("InitOrvelGCDMng"), {}},
      {QStringLiteral("InitOrvelFolderMng"), {}},
      {QStringLiteral("InitLabelMenu"), {}},
      {QStringLiteral("InitOrvelThemeMng"), {}},
      {QStringLiteral("InitFileInfoMng"), Of(&FileInfoService::InitFileInfoMng)},
      {QStringLiteral("InitFInfoViewer"), Of(&FileInfoService::InitFInfoViewer)},
      {QStringLiteral("InitPicEditMng"), OfPictureEdit(&PictureEditService::InitPicEditMng)},
      {QStringLiteral("InitRenamerMng"), Of(&RenamerService::InitRenamerMng)},
      {QStringLiteral("InitFolderViewerMng"), {}},
      {QStringLiteral("InitOrvelPickupMng"), {}},
      {QStringLiteral("InitPictureViewerSettings"), Of(&PictureWindowsService::InitPictureViewerSettings)},
      {QStringLiteral("InitSystemReport"), Of(&ReportsService::InitSystemReport)},
      {QStringLiteral("InitVerCheckMng"), Of(&ReportsService::InitVerCheckMng)},
  });
  return table;
}

StepTable& SaveTable() {
  static StepTable table({
      {QStringLiteral("SaveSystemRepoert"), Of(&ReportsService::SaveSystemRepoert)},
      {QStringLiteral("SaveVerCheckMng"), Of(&ReportsService::SaveVerCheckMng)},
      {QStringLiteral("SavePictureViewerSettings"), Of(&PictureWindowsService::SavePictureViewerSettings)},
      {QStringLiteral("SaveRenamerMng"), Of(&RenamerService::SaveRenamerMng)},
      {QStringLiteral("SavePicEditMng"), OfPictureEdit(&PictureEditService::SavePicEditMng)},
      {QStringLiteral("SaveOrvelPickupMng"), {}},
      {QStringLiteral("SaveHistorySearch"), Of(&SearchService::SaveHistorySearch)},
      {QStringLiteral("SaveFolderViewerMng"), {}},
      {QStringLiteral("SaveOrvelFolderMng"), {}},
  });
  return table;
}

// An unknown name or a row owned by a service throws before anything changes. The undo puts back
// what this call replaced, so overlapping fills of one name must be undone last first: after A
// then B, undoing B restores A, and undoing A empties the slot.
ServiceScope Fill(StepTable& table, const QString& name, Step step) {
  if (table.Find(name).supplier)
    throw KeyNotFoundException(QStringLiteral("the step ") + name + QStringLiteral(" comes from its service"));
  // Remembered separately because an empty step can be stored too, and value() would return the
  // same for that as for no entry.
  const bool had = table.own.contains(name);
  Step previous = table.own.value(name);
  table.own.insert(name, std::move(step));
  return ServiceScope([&table, name, had, previous = std::move(previous)] {
    if (had)
      table.own.insert(name, previous);
    else
      table.own.remove(name);
  });
}

Step Find(const StepTable& table, const QString& name) {
  const Row& row = table.Find(name);
  return row.supplier ? row.supplier() : table.own.value(name);
}

}  // namespace

const QStringList& InitStepNames() { return InitTable().names; }
const QStringList& SaveStepNames() { return SaveTable().names; }

ServiceScope SetInitStep(const QString& name, Step step) { return Fill(InitTable(), name, std::move(step)); }
ServiceScope SetSaveStep(const QString& name, Step step) { return Fill(SaveTable(), name, std::move(step)); }
Step InitStep(const QString& name) { return Find(InitTable(), name); }
Step SaveStep(const QString& name) { return Find(SaveTable(), name); }

}  // namespace AppStepSlots
