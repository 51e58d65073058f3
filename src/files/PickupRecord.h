#pragma once
// One entry of a pickup as its file records it: the entry's path, fixed when the save began. A
// file item archives a target that is gone as "", so the path is kept here instead; an
// unplugged drive must not empty a pickup. The pickup's dictionary in memory keeps the live
// entry. Never changed once made, so a later save may use it again.
//
// ForEntries computes a save's records from the entries, the records the last save left and
// where each entry's file is; it touches no file. Main thread only, as the pickup.
#include "files/OrvelFile.h"

#include <memory>
#include <string>
#include <vector>

class PickupRecord final : public OrvelFile {
 public:
  PickupRecord(std::shared_ptr<OrvelFile> entry, const std::string& path);

  QByteArray Archive() override { return path_; }
  const std::shared_ptr<OrvelFile>& Entry() const { return entry_; }
  bool HasPath(const std::string& path) const;

  // An entry at the time of a save.
  struct Saving {
    std::shared_ptr<OrvelFile> entry;
    std::string stored;    // the path the entry holds
    bool inPlace = false;  // its file is there
    std::string found;     // where its file is now when not in place; "" when it cannot be found
  };
  // The records of the entries, in their order. An entry in place, or one whose file cannot be
  // found, is recorded under its stored path; one found elsewhere under the new path. A
  // record of previous (null where a position holds no record) is used again when it names the
  // same entry and path; it is looked for a few positions after the last one used, so that the
  // usual saves (one removal, additions at the end) make no new records. A matching entry
  // recorded under another path gets a new record.
  static std::vector<std::shared_ptr<PickupRecord>> ForEntries(
      const std::vector<Saving>& entries, const std::vector<std::shared_ptr<PickupRecord>>& previous);

 private:
  std::shared_ptr<OrvelFile> entry_;
  QByteArray path_;
};
