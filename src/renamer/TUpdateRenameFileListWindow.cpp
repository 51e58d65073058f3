#include "renamer/TUpdateRenameFileListWindow.h"

#include "renamer/RenamerUI_FileListWindow.h"

void TUpdateRenameFileListWindow::Open() {
  SetTaskName(QStringLiteral("ファイル名の一括編集：リストの更新"));
  SetTelling(Telling::Quiet);  // a refresh of the list the window shows
}

Variant TUpdateRenameFileListWindow::RunTask(const Variant&) {
  if (ParamTarget) ParamTarget->UpdateList();
  return {};
}
