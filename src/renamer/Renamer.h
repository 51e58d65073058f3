#pragma once
// A batch rename job: one entry per file, in the order the files were added. Assigning a script
// compiles it once, runs it for every entry in order (so a sequence number follows the job's
// order), repairs each new name (the file's own extension, ":", "/" and NUL, names taken in
// the folder) and validates it; every repair and problem stays on the entry as a diagnostic.
// Execute renames every file whose entry has no type 3 diagnostic and never replaces an item.
//
// Names compare exactly: "photo.JPG" and "photo.jpg" are two names. Only the extension
// protection ignores letter case, so that lower-casing an extension is not undone.
//
// The hooks are tasks run with Task::Run on the calling thread, inside the assignment.
//
// The job opens its two windows (the file list and the script editor), each modal; a window
// holds the job while it is open, the job holds its windows only weakly, and a window that has
// closed counts as none. A job that opens windows lives in a std::shared_ptr.
// Main thread only.
#include "renamer/RenamerEntry.h"
#include "tasks/TaskOutcome.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class RenamerError;
class RenamerUI_Editor;
class RenamerUI_FileListWindow;
class Task;

class Renamer : public std::enable_shared_from_this<Renamer> {
 public:
  Renamer() = default;
  explicit Renamer(const std::vector<std::filesystem::path>& files);

  // An empty path is ignored; the same file added twice gets two entries.
  void AddFile(const std::filesystem::path& file);
  int64_t Count() const { return static_cast<int64_t>(Entries.size()); }
  // Null out of range.
  std::shared_ptr<RenamerEntry> GetEntryAtIndex(int64_t index) const;

  const QString& Script() const { return LastScript; }
  // Nothing when the text is the last script; an empty text only becomes the last script (the
  // entries stay). Otherwise every entry is recomputed; a script that does not compile leaves
  // every entry with "スクリプトがありません" and runs OnCompileErr with the error (a dictionary
  // of "Type", "Position" and "Msg"). OnFinish runs at the end either way.
  void SetScript(const QString& text);

  // A rename that failed: its entry, and why (the system's text, with the file's path).
  struct Failure {
    std::shared_ptr<RenamerEntry> entry;
    TaskOutcome outcome;
  };
  // Renames, in order, every entry's file that is not blocked and whose new name differs from
  // its present one. A rename that fails (the name was taken since, the file went away, the
  // name is not one path component) is logged under "Renamer" and skipped; those are returned.
  // Nothing when no script was assigned.
  std::vector<Failure> Execute();

  // The file list window of the job, over parent: brought to the front when it is open, else
  // made and shown modally; returns when the new window has closed.
  void OpenFileListWindow(QWidget* parent = nullptr);
  // The script editor of the job over the file list window, the same way.
  void OpenEditorWindow();
  // Forget the window, then close it; nothing when it is not open.
  void CloseEditorWindow();
  void CloseFileListWindow();

  // Keep the present name's extension when the script changes it.
  bool ShouldSaveExtension = true;
  // Optional hooks: OnUpdate with each recomputed entry, OnCompileErr with the compile error,
  // OnFinish with nothing when an assignment has finished.
  std::shared_ptr<Task> OnUpdate;
  std::shared_ptr<Task> OnFinish;
  std::shared_ptr<Task> OnCompileErr;

 private:
  void PrSetValidFileName(RenamerEntry& entry) const;
  static std::optional<RenamerError> PrDoNamingValidation(const QString& name);
  void PrBlockSameNames();

  std::vector<std::shared_ptr<RenamerEntry>> Entries;
  QString LastScript;
  QPointer<RenamerUI_FileListWindow> FLWindow;
  QPointer<RenamerUI_Editor> EditorWindow;
};
