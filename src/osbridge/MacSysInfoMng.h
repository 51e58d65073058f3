#pragma once
// The running system: label names and colours (the workspace's table, read once), the system
// version and two platform tests that callers still branch on. Any thread.
#include <QColor>
#include <QString>
#include <cstdint>

namespace MacSysInfoMng {

// Entry i of the label colours (0 none, 1-7 the labels); black outside the table.
QColor MacSys_GetLabelColorAtIndex(int64_t i);
// Entry i of the label names; "" outside the table.
QString MacSys_GetLabelStrAtIndex(int64_t i);

// The leading "n.n.n" of the kernel release, padded with ".0" to three numbers.
QString MacSys_GetSysVersion();
// The same for a given release text such as "6.1.0-13-amd64" ("0.0.0" when it starts with
// no number).
QString SysVersionOfRelease(const QString& release);

// Always true: the callers' other branches are for systems this program does not run on.
bool MacSys_IsRunningOnMacOSX();
bool MacSys_IsOS10_6After();

}  // namespace MacSysInfoMng
