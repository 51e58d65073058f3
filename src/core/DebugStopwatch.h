#pragma once
// A developer instrument that times named sections of code: bracket a section with CheckEnter
// and CheckExit under a name; StopAndReport shows the mean time and the number of passes per
// name. Callable from any thread. Overlapping sections of one name (nested, or on two threads)
// share one open measurement: the second enter is ignored, the first exit closes it.
#include <QString>

namespace DebugStopwatch {

// Shows "DebugStopwatch : Start Profiling" and drops the open measurements; finished ones stay
// for the next report.
void Start();
void CheckEnter(const QString& name);
// Closes the open measurement of name; nothing when none is open.
void CheckExit(const QString& name);
// Shows the report (TakeReport) in a message with one button and waits until it is closed.
void StopAndReport();

// The report: one line per name in order of first finishing, "name : 750.00microsec (4times)",
// lines joined by carriage returns; empties all state.
QString TakeReport();

}  // namespace DebugStopwatch
