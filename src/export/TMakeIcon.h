#pragma once
// Gives each of a list of files a custom icon drawn by an icon maker at 512 x 512, then shows
// the last file that existed in the file manager. Files that are gone are passed over, and so is
// a file without an icon drawn. Each icon the desktop refused (the maker logs each) is a failure
// of the run with its file and reason (AddFailure), which the task manager tells the user once at
// the end. No list: NoInput, no work. A cancel is seen before each file and stops the run,
// nothing revealed. The maker is held, not copied: settings changed
// while the task runs apply to the icons drawn afterwards. Leaves any picture it is given untouched (NOTAttachParam).
// Made on the main thread, run once on a worker; the reveal is handed to the main thread.
#include "picedit/NOTAttachParam.h"
#include "tasks/Task.h"

#include <memory>
#include <optional>
#include <vector>

class IconMaker;
class OrvelFile;

class TMakeIcon : public Task, public NOTAttachParam {
 public:
  using Files = std::vector<std::shared_ptr<OrvelFile>>;
  // No files (nullopt) gives NoInput at the run; no maker: a new one with the initial settings.
  explicit TMakeIcon(std::optional<Files> files = std::nullopt, std::shared_ptr<IconMaker> maker = nullptr);
  ~TMakeIcon() override;

  QString FullTypeName() const override { return QStringLiteral("TMakeIcon"); }

  std::optional<Files> ParamOF;
  std::shared_ptr<IconMaker> ParamMaker;
  bool ParamShowAtFin = true;

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
};
