/*
 * Serves label colours and names by index from tables copied once from the shared workspace, and
 * turns the kernel release into a three-number version. The platform tests are constants.
 */
#include "osbridge/MacSysInfoMng.h"

#include "osbridge/NSWorkSpace.h"

#include <QRegularExpression>

#include <sys/utsname.h>

#include <vector>

namespace MacSysInfoMng {
namespace {

// The table never changes during a run, and the thumbnail grid asks for a colour per cell.
const std::vector<QColor>& LabelColors() {
  // A function-local static is initialised once even when several threads arrive together, and
  // later calls return the same vector without copying it.
  static const std::vector<QColor> colors =
      CocoaLibMod::NSWorkSpace::sharedWorkspace()->fileLabelColors();
  return colors;
}

const std::vector<QString>& LabelStrs() {
  static const std::vector<QString> names =
      CocoaLibMod::NSWorkSpace::sharedWorkspace()->fileLabels();
  return names;
}

}  // namespace

QColor MacSys_GetLabelColorAtIndex(int64_t i) {
  const auto& colors = LabelColors();
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
  if (i < 0 || i >= static_cast<int64_t>(colors.size())) return QColor(Qt::black);
  return colors[static_cast<size_t>(i)];
}

QString MacSys_GetLabelStrAtIndex(int64_t i) {
  const auto& names = LabelStrs();
  if (i < 0 || i >= static_cast<int64_t>(names.size())) return {};
  return names[static_cast<size_t>(i)];
}

QString MacSys_GetSysVersion() {
  struct utsname name {};
  // When uname fails, the empty release matches nothing and yields "0.0.0".
  if (uname(&name) != 0) return SysVersionOfRelease({});
  return SysVersionOfRelease(QString::fromLatin1(name.release));
}

QString SysVersionOfRelease(const QString& release) {
  static const QRegularExpression kLeading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const auto match = kLeading.match(release);
  QStringList parts;
  for (int group = 1; group <= 3; ++group) {
    // A group that did not take part captures an empty text and becomes "0": "6.1-rc2" gives 6, 1
    // and nothing, hence "6.1.0".
    const QString number = match.hasMatch() ? match.captured(group) : QString();
    parts << (number.isEmpty() ? QStringLiteral("0") : number);
  }
  return parts.join(QLatin1Char('.'));
}

bool MacSys_IsRunningOnMacOSX() { return true; }

bool MacSys_IsOS10_6After() { return true; }

}  // namespace MacSysInfoMng
