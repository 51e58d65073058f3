#pragma once
// The background job of a batch format conversion: writes a converted copy of each listed
// picture into the destination folder (into the picture's own folder once the destination has
// gone), named after the source with the new extension under a name not yet taken there
// ("_2", "_3" ...). Sources are never changed. The copy keeps its source's metadata where the
// new format can hold it; metadata the new format refuses is that picture's failure (no copy).
// Up to one picture per core is converted at a time (as many decoded at once, no more); the
// copies take their names in the list's order, as a run of one file after another would.
// Each copy is encoded in memory, written to a new private file with a random hidden name in the
// destination, given the usual permissions of a new file and renamed into place without
// replacing anything; any failure removes that file, and only that file.
// A file that cannot be opened or written is skipped with a log row and kept among the run's
// failures with the reason (the system's words for a failed write), named by the source when it
// cannot be read or encoded, by its copy's name when the copy cannot be written; the others are still
// converted, and the task manager tells the failures once at the end. A run first removes the
// write temporaries that killed conversions left in the destination (of ended processes only).
// Outcome: Done; Cancelled (seen before each file and before each copy takes its name: the
// files landed stay, copies written meanwhile go); NoInput: no list, no exporter, no destination,
// an extension holding "/" or NUL (such a job stays blank and unlisted), or no listed file left
// when it runs. A destination that cannot be written is no exception: each picture is then
// skipped with the system's reason.
// Made on the main thread, run once on a worker. The list and the exporter are shared with the
// exchanger, which changes neither once the job is posted.
#include "tasks/Task.h"
#include "tasks/TaskOutcome.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FList;
class OrvelGraphicsExporter;

class TExchangeImgFormat : public Task {
 public:
  TExchangeImgFormat(std::shared_ptr<FList> list = nullptr, std::shared_ptr<OrvelGraphicsExporter> exporter = nullptr,
                     std::filesystem::path folder = {}, QString extension = {});

  QString FullTypeName() const override { return QStringLiteral("TExchangeImgFormat"); }

  std::shared_ptr<FList> ParamFL;
  std::shared_ptr<OrvelGraphicsExporter> ParamQTEx;
  QString ParamExtension;
  std::filesystem::path ParamFolder;

  // Test seam: called with the written temporary file and the name it is about to take, in the
  // list's order, one at a time.
  std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& target)> BeforeRename;

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  // A converted copy written under a temporary name, waiting for its own name.
  struct Written {
    TaskOutcome outcome;             // failed: nothing was left behind
    std::filesystem::path dest;      // the folder it goes to
    std::string body;                // the source's name without its extension
    std::filesystem::path temporary; // the copy, when it was written
  };
  // Decodes file, encodes it and writes it under a temporary name in dest.
  Written Write(const std::filesystem::path& file, const std::filesystem::path& dest);
  // Renames the written copy to the first free name; the temporary goes whatever happens.
  TaskOutcome Land(Written& written);
  // Logs a picture not converted and keeps it among the run's failures (Failures, in the
  // list's order), which the task manager tells once at the end.
  void Skip(const TaskOutcome& outcome);


  bool initialised_ = false;
};
