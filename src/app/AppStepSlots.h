#pragma once
// The components' steps of the application's start-up and of its settings save, as two tables
// of named rows in a fixed order; the shell's start-up and save sequences run the rows in table
// order and skip an empty one. A row belongs either to a service of a library built later (its
// step is that service's member, there while a library has installed the service: "InitRenamerMng" is
// RenamerService::InitRenamerMng) or to the shell, whose registration fills its own rows (the
// libraries below it: "InitAppPref", "InitOrvelThemeMng", ...). Main thread.
#include "core/ServiceSlot.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace AppStepSlots {

using Step = std::function<void()>;

// The component steps of the start-up, in the order they run.
const QStringList& InitStepNames();
// The rows of the settings save, in the order they run.
const QStringList& SaveStepNames();

// Fills (nullptr empties) one of the shell's own rows until the scope ends; KeyNotFoundException
// for a name that is not in the table or whose row a service supplies, so a misspelt row fails
// at registration instead of never running.
[[nodiscard]] ServiceScope SetInitStep(const QString& name, Step step);
[[nodiscard]] ServiceScope SetSaveStep(const QString& name, Step step);
// The row's step; empty when nothing filled it or no library installed its service.
// KeyNotFoundException for an unknown name.
Step InitStep(const QString& name);
Step SaveStep(const QString& name);

}  // namespace AppStepSlots
