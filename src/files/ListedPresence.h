#pragma once
// Which of a set of paths certainly exist, found by reading their folders instead of looking
// each path up: a pickup checks every entry at every save, and its entries mostly share a few
// folders. Only a folder holding several of the paths is read, and only until their names are
// found or a budget in proportion to them is spent.
//
// The names found in a folder are remembered with the folder's identity and change times, and
// used again while those are unchanged: any entry made, removed or renamed in a folder, or a
// change of its permissions, changes its change time. A folder changed shortly before it was
// read is not remembered, since a later change within the same clock step (or file-system
// time step) would keep its times.
//
// A name is reported present only when it was listed by a folder that this process has shown
// it may search; anything else (a name not found, a folder that cannot be read) is left false
// for the caller's own check. The time of a reading is the wall clock of the injectable Clock.
//
// The other answer, Missing, is which paths are certainly not there and why, for a hand-over of
// many thousands of names: a folder is opened once for all its names, and where its file system
// looks names up exactly as it lists them (so that a name it does not list is not there) it is
// read once instead of a lookup per name.
// One thread at a time (Missing, which remembers nothing, on any thread).
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ListedPresence {
 public:
  // settle: how long before its reading a folder's last change must lie for its listing to be
  // remembered; it covers file systems whose times step by up to that much.
  explicit ListedPresence(std::chrono::nanoseconds settle = std::chrono::seconds(2)) : settle_(settle) {}

  // One answer per item, a native path.
  std::vector<bool> Present(const std::vector<std::string>& items);

  // One answer per item, a native path: the error a lookup of the item (following links) would
  // give where that is certain from its folder (ENOENT for a name the folder does not hold; the
  // folder's own error, such as ENOENT, ENOTDIR or EACCES, for a folder that cannot be reached);
  // 0 for every other item (there, or not known), which the caller looks up itself.
  static std::vector<int> Missing(const std::vector<std::string>& items);

  // How many folders were read (not answered from memory) so far.
  int FoldersRead() const { return foldersRead_; }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using Names = std::unordered_set<std::string, NameHash, std::equal_to<>>;

  // One name sought in a folder: a view into the caller's item, and the item's position.
  struct Sought {
    std::string_view name;
    size_t index;
  };
  // The items by folder (views into the items); items without a folder and name are left out.
  using Groups = std::unordered_map<std::string_view, std::vector<Sought>>;
  static Groups GroupByFolder(const std::vector<std::string>& items);

  // Answers every name sought from the folder's remembered listing when the folder is
  // unchanged and the listing holds them all; else forgets the listing and answers nothing.
  bool AnswerFromMemory(const std::string& folder, const std::vector<Sought>& sought, std::vector<bool>& present);
  // Reads the folder until the names sought are found or the budget is spent, marks those
  // found, and remembers the listing when the folder had settled before the reading.
  void ReadListing(const std::string& folder, const std::vector<Sought>& sought, std::vector<bool>& present);

  struct Listing {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    Names names;  // the names found that were sought
  };

  std::chrono::nanoseconds settle_;
  std::unordered_map<std::string, Listing> listings_;  // by folder path
  int foldersRead_ = 0;
};
