#pragma once
// The components' steps of the application's start-up and of its settings save, as two tables
// of named slots in a fixed order. A library above the shell puts its function into its slot
// from its registration; the shell's start-up and save sequences run the slots in table order
// and skip an empty one. Main thread.
#include <QString>
#include <QStringList>

#include <functional>

namespace AppStepSlots {

using Step = std::function<void()>;

// The component steps of the start-up, in the order they run.
const QStringList& InitStepNames();
// The rows of the settings save, in the order they run.
const QStringList& SaveStepNames();

// Fills (nullptr empties) the slot of that name; KeyNotFoundException for a name that is not in
// the table, so a misspelt slot fails at registration instead of never running.
void SetInitStep(const QString& name, Step step);
void SetSaveStep(const QString& name, Step step);
// The slot's function; empty when nothing filled it. KeyNotFoundException for an unknown name.
Step InitStep(const QString& name);
Step SaveStep(const QString& name);

}  // namespace AppStepSlots
