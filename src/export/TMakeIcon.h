#pragma once
// Gives each of a list of files a custom icon drawn by an icon maker at 512 x 512, then shows
// the last file that existed in the file manager. Files that are gone are passed over, and so is
// a file without an icon drawn. Icons the desktop refused (the maker logs each) are told to the
// user at the end in one alert, each file with the reason, and the run ends Failed with the
// first one's reason and file. No list: code 4, no work. A cancel is seen before each file and
// stops the run with code 2, nothing revealed. The maker is held, not copied: settings changed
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
  static constexpr int kNoFiles = 4;

  using Files = std::vector<std::shared_ptr<OrvelFile>>;
  // No files (nullopt) gives code 4 at the run; no maker: a new one with the initial settings.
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
