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
  // Creates "tmp" + the process id + "_" + a number of up to seven digits, exclusively and
  // readable only by this user, inside the private temporary folder, or inside its subfolder
  // subfolderName when that
  // is (or can be made) a real folder. A file that cannot be created is logged under
  // "TempFolderItem" and the item still names it. Throws IOException when there is no private
  // temporary folder or the subfolder cannot be made.
  explicit TempFolderItem(const QString& subfolderName = {});
  // The same inside another private folder of the program (TempDir::Swap() for swap files).
  TempFolderItem(const std::filesystem::path& baseFolder, const QString& subfolderName);
  ~TempFolderItem();
  TempFolderItem(const TempFolderItem&) = delete;
  TempFolderItem& operator=(const TempFolderItem&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Removes the swap files that runs which have ended left in the program's own swap folder
  // (TempDir::Swap() and the folders directly inside it): items named "tmp<pid>_<digits>" whose
  // process is gone (a run that was killed never deleted its swap files). Items of running
  // processes and every other name stay. Returns how many files went. Meant for start-up.
  static int64_t SweepStaleSwapFiles();

  // Removes from folder, a user's folder, the write temporaries that jobs of ended processes
  // left (a job killed between its write and its rename): only regular files of this user whose
  // name has exactly the form WriteTemporaryName makes. Nothing else in a user's folder is ever
  // removed, whatever it is called. Returns how many files went. Meant for a folder before a
  // job writes into it.
  static int64_t SweepStaleWriteTemporaries(const std::filesystem::path& folder);

  // A hidden name ".orvel-<pid>_<16 hex digits of random>.tmp" for a file a job writes in a
  // user's folder before renaming it into place; the process id lets a later sweep tell a
  // killed job's leftover from a running job's file.
  static std::string WriteTemporaryName(uint64_t random);

  // Replaces the function that deletes the file (tests inject failures); nullptr restores it.
  using Remover = std::function<void(const std::filesystem::path&)>;
  static void SetRemoverForTesting(Remover remover);

 private:
  std::filesystem::path path_;
};
