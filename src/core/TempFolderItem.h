#pragma once
// A fresh, empty temporary file in the program's private temporary folder, deleted when the
// item is destroyed. Share it through std::shared_ptr: the file lives as long as the last
// reference. Items may be made on any thread; two items never name the same file.
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

class TempFolderItem {
 public:
  // Creates "tmp" + WriterMark() + "_" + a number of up to seven digits, exclusively and
  // readable only by this user, inside the private temporary folder, or inside its subfolder
  // subfolderName when that
  // is (or can be made) a real folder. A file that cannot be created is logged under
  // "TempFolderItem" and the item still names it. Throws IOException when there is no private
  // temporary folder or the subfolder cannot be made (then carrying the system's error number).
  explicit TempFolderItem(const QString& subfolderName = {});
  // The same inside another private folder of the program (TempDir::Swap() for swap files).
  TempFolderItem(const std::filesystem::path& baseFolder, const QString& subfolderName);
  ~TempFolderItem();
  TempFolderItem(const TempFolderItem&) = delete;
  TempFolderItem& operator=(const TempFolderItem&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // The writer a temporary's name records: its process id, the process's start time (clock
  // ticks after boot, /proc/<pid>/stat) and the inode of its process-id namespace. A process id
  // alone says nothing of a writer in another namespace (a container on the same files), and a
  // number that was used again belongs to a process started later.
  struct Writer {
    long pid = 0;
    uint64_t start = 0;
    uint64_t pidNamespace = 0;
  };
  // This process (0 for a fact the system does not give).
  static Writer Self();
  // "<pid>.<start>.<namespace>", the part of a temporary's name that names its writer.
  static std::string WriterMark(const Writer& writer);
  // Whether the writer is known to have ended: it ran in this process's namespace and its
  // process id is free or taken by a process that started at another time. A writer of another
  // namespace, or one this process cannot tell about, may still be running.
  static bool HasEnded(const Writer& writer);

  // Removes the swap files that runs which have ended left in the program's own swap folder
  // (TempDir::Swap() and the folders directly inside it): items named "tmp<mark>_<digits>"
  // whose writer has ended (a run that was killed never deleted its swap files). Items of
  // running processes, those of the older form "tmp<pid>_<digits>" (their namespace unknown)
  // and every other name stay. Returns how many files went. Meant for start-up.
  static int64_t SweepStaleSwapFiles();

  // Removes from folder, a user's folder, what jobs of ended writers left (a job killed between
  // its write and its rename, a folder copy killed while it built its tree): only items of this
  // user whose name has exactly the form WriteTemporaryName (a regular file) or
  // CopyTreeFolderName (a real folder, removed with its contents) makes. Nothing else in a
  // user's folder is ever removed, whatever it is called; the older form without start time and
  // namespace stays too. Returns how many items went. Meant for a folder before a job writes
  // into it; the folder then counts as swept for SweepStaleWriteTemporariesOnce.
  static int64_t SweepStaleWriteTemporaries(const std::filesystem::path& folder);
  // The same at most once in this run for each folder: a folder already swept (by either call,
  // under the same path) is passed over and 0 returned. For writes of one
  // file at a time (a save, each picture of a conversion), which would otherwise list a folder
  // of a hundred thousand photos for every file they write. What a writer killed later in this
  // run leaves waits for the next run's sweep or a job's.
  static int64_t SweepStaleWriteTemporariesOnce(const std::filesystem::path& folder);

  // A hidden name ".orvel-<mark>_<16 hex digits of random>.tmp" for a file a job writes in a
  // user's folder before renaming it into place; the writer's mark lets a later sweep tell a
  // killed job's leftover from a running job's file.
  static std::string WriteTemporaryName(uint64_t random);
  // The same with ".copy" for the folder in which a copy builds a tree before renaming it into
  // place.
  static std::string CopyTreeFolderName(uint64_t random);

  // Replaces the function that deletes the file (tests inject failures); nullptr restores it.
  using Remover = std::function<void(const std::filesystem::path&)>;
  static void SetRemoverForTesting(Remover remover);

 private:
  std::filesystem::path path_;
};
