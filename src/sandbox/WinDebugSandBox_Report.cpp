#include "sandbox/WinDebugSandBox_Report.h"

#include "core/Exceptions.h"

#include <QPushButton>

#include <cstdint>
#include <vector>

namespace {

// The element at index, tested against the bounds before it is touched.
template <class T>
T& CheckedElement(std::vector<T>& values, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(values.size()))
    throw OutOfBoundsException(QStringLiteral("index %1 outside 0..%2").arg(index).arg(int64_t(values.size()) - 1));
  return values[static_cast<size_t>(index)];
}

}  // namespace

WinDebugSandBox_Report::WinDebugSandBox_Report() : SandboxWindow({QStringLiteral("エラーレポート"), QSize(300, 300)}) {
  AddControls({
      {SandboxControlKind::PushButton, "PushButton1", QRect(106, 104, 89, 20), "Exception"},
  });
  // Let out on purpose: On's guard hands it to the unhandled-exception path.
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [] { ExceptionTest(); });
}

void WinDebugSandBox_Report::ExceptionTest() {
  std::vector<int64_t> values(1);
  CheckedElement(values, 1) = 1;
}
