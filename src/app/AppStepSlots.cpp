#include "app/AppStepSlots.h"

#include "core/Exceptions.h"

#include <QHash>

namespace AppStepSlots {
namespace {

struct SlotTable {
  const QStringList& names;
  QHash<QString, Step> steps;
};

SlotTable& InitSlots() {
  static SlotTable table{InitStepNames(), {}};
  return table;
}

SlotTable& SaveSlots() {
  static SlotTable table{SaveStepNames(), {}};
  return table;
}

void CheckSlotName(const SlotTable& table, const QString& name) {
  if (!table.names.contains(name))
    throw KeyNotFoundException(QStringLiteral("no step slot named ") + name);
}

void Fill(SlotTable& table, const QString& name, Step step) {
  CheckSlotName(table, name);
  table.steps.insert(name, std::move(step));
}

Step Find(const SlotTable& table, const QString& name) {
  CheckSlotName(table, name);
  return table.steps.value(name);
}

}  // namespace

const QStringList& InitStepNames() {
  static const QStringList names = {
      QStringLiteral("AppQuitLocker.Init"),        QStringLiteral("InitAppPref"),
      QStringLiteral("InitOrvelGCDMng"),           QStringLiteral("InitOrvelFolderMng"),
      QStringLiteral("InitLabelMenu"),             QStringLiteral("InitOrvelThemeMng"),
      QStringLiteral("InitFileInfoMng"),           QStringLiteral("InitFInfoViewer"),
      QStringLiteral("InitPicEditMng"),            QStringLiteral("InitRenamerMng"),
      QStringLiteral("InitFolderViewerMng"),       QStringLiteral("InitOrvelPickupMng"),
      QStringLiteral("InitPictureViewerSettings"), QStringLiteral("InitSystemReport"),
      QStringLiteral("InitVerCheckMng"),
  };
  return names;
}

const QStringList& SaveStepNames() {
  static const QStringList names = {
      QStringLiteral("SaveSystemRepoert"),   QStringLiteral("SaveVerCheckMng"),
      QStringLiteral("SavePictureViewerSettings"), QStringLiteral("SaveRenamerMng"),
      QStringLiteral("SavePicEditMng"),      QStringLiteral("SaveOrvelPickupMng"),
      QStringLiteral("SaveHistorySearch"),   QStringLiteral("SaveFolderViewerMng"),
      QStringLiteral("SaveOrvelFolderMng"),
  };
  return names;
}

void SetInitStep(const QString& name, Step step) { Fill(InitSlots(), name, std::move(step)); }
void SetSaveStep(const QString& name, Step step) { Fill(SaveSlots(), name, std::move(step)); }
Step InitStep(const QString& name) { return Find(InitSlots(), name); }
Step SaveStep(const QString& name) { return Find(SaveSlots(), name); }

}  // namespace AppStepSlots
