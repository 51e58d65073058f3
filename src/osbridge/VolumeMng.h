#pragma once
// The volumes the user sees, read anew from the mount table at every call (nothing is cached,
// so every call sees what is mounted at that moment). Any thread.
//
// Kept: "/" (always first), then in table order the mounts below /media, /run/media/<user>,
// /mnt and the home folder. Pseudo file systems and every other place are left out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace VolumeMng {

int64_t VolumeCount();
// The mount point of volume i (from 0); nil (empty) when i is out of range.
std::filesystem::path Volume(int64_t i);
// Every volume in order.
std::vector<std::filesystem::path> Volumes();

// The mount point of every file system that can hold the user's files, wherever it is mounted:
// "/" first, then in table order every mount but those of the kernel's own file systems (proc,
// sysfs, cgroups, device nodes...); memory file systems (tmpfs) count, as a user can keep files
// and trash them there. Each mount point once. Read anew at every call.
std::vector<std::filesystem::path> FileSystems();

// Every mount of the table, in its order, with its file system's type as the table names it
// ("ext4", "fuse.sshfs"), and its id, which tells a volume mounted again at the same place
// from the one before. Read from the table alone: no mounted file system is asked.
struct Mount {
  std::filesystem::path mountPoint;  // lexically normal
  std::string type;
  int64_t id = 0;
};
std::vector<Mount> Mounts();

// The volume that holds item: the longest of volumes that is a whole-component prefix of item,
// both taken in their lexically normal absolute form (links are not resolved); the result is
// in that form. Nil when none holds it.
std::filesystem::path RootOf(const std::filesystem::path& item, const std::vector<std::filesystem::path>& volumes);

// The mount table to read (mountinfo format); an empty path restores /proc/self/mountinfo.
void SetMountTablePath(const std::filesystem::path& path);
// The table SetMountTablePath set; empty while the system's is read.
std::filesystem::path MountTableOverride();

}  // namespace VolumeMng
