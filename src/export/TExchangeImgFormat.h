#pragma once
// The background job of a batch format conversion: writes a converted copy of each listed
// picture into the destination folder (into the picture's own folder once the destination has
// gone), named after the source with the new extension under a name not yet taken there
// ("_2", "_3" ...). Sources are never changed. The copy keeps its source's metadata where the
// new format can hold it.
// Each copy is encoded in memory, written to a new private file with a random hidden name in the
// destination, given the usual permissions of a new file and renamed into place without
// replacing anything; any failure removes that file, and only that file.
// A file that cannot be opened or written is skipped with a log row; the code stays 0.
// Outcome in ErrorCode: 0 done; 2 cancelled (seen before each file: the files done stay);
// 4 nothing to work on: no list, no exporter, a destination missing or not writable when the
// job was made, an extension holding "/" or NUL (such a job stays blank and unlisted), or no
// listed file left when it runs.
// Made on the main thread, run once on a worker. The list and the exporter are shared with the
// exchanger, which changes neither once the job is posted.
#include "tasks/Task.h"

#include <filesystem>
#include <functional>
#include <memory>

class FList;
class OrvelGraphicsExporter;

class TExchangeImgFormat : public Task {
 public:
  static constexpr int kNothingToConvert = 4;

  TExchangeImgFormat(std::shared_ptr<FList> list = nullptr, std::shared_ptr<OrvelGraphicsExporter> exporter = nullptr,
                     std::filesystem::path folder = {}, QString extension = {});

  QString FullTypeName() const override { return QStringLiteral("TExchangeImgFormat"); }

  std::shared_ptr<FList> ParamFL;
  std::shared_ptr<OrvelGraphicsExporter> ParamQTEx;
  QString ParamExtension;
  std::filesystem::path ParamFolder;

  // Test seam: called with the written temporary file and the name it is about to take.
  std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& target)> BeforeRename;

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  // Writes the converted copy of file into dest; false when it was skipped.
  bool Convert(const std::filesystem::path& file, const std::filesystem::path& dest);

  bool initialised_ = false;
};
