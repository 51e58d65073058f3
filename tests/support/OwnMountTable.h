#pragma once
// The mount table the code under test reads, written by the test: "/" and the test's own mounts,
// so that no result depends on what else the machine has mounted. The real table comes back
// when the object goes. For the test binaries of the libraries from osbridge up.
#include "osbridge/VolumeMng.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

class OwnMountTable {
 public:
  struct Mount {
    std::filesystem::path at;
    std::string type = "ext4";
    int id = 0;  // the table's id of the mount; 0: one after the mount before
  };
  explicit OwnMountTable(const std::vector<Mount>& mounts = {}) { Set(mounts); }
  ~OwnMountTable() { VolumeMng::SetMountTablePath({}); }
  OwnMountTable(const OwnMountTable&) = delete;
  OwnMountTable& operator=(const OwnMountTable&) = delete;

  // From now on these are mounted, and nothing else but "/".
  void Set(const std::vector<Mount>& mounts) {
    const std::filesystem::path table = folder_.Path() / "mountinfo";
    std::ofstream out(table, std::ios::binary | std::ios::trunc);
    out << "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 40;
    for (const Mount& mount : mounts) {
      id = mount.id ? mount.id : id + 1;
      const std::string n = std::to_string(id);
      out << n << " 27 8:" << n << " / " << mount.at.native() << " rw - " << mount.type << " /dev/sd" << n << " rw\n";
    }
    out.close();
    VolumeMng::SetMountTablePath(table);
  }

 private:
  ScopedTempDir folder_;
};

}  // namespace TestSupport
