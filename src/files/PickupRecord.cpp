/*
 * Builds a save's records in one forward pass over the entries and the previous records together,
 * sharing an old record when both its entry and its path still agree.
 */
#include "files/PickupRecord.h"

#include <algorithm>
#include <string_view>

PickupRecord::PickupRecord(std::shared_ptr<OrvelFile> entry, const std::string& path)
    : entry_(std::move(entry)), path_(QByteArray::fromStdString(path)) {}

bool PickupRecord::HasPath(const std::string& path) const {
  return std::string_view(path_.constData(), size_t(path_.size())) == path;
}

std::vector<std::shared_ptr<PickupRecord>> PickupRecord::ForEntries(
    const std::vector<Saving>& entries, const std::vector<std::shared_ptr<PickupRecord>>& previous) {
  constexpr size_t kLookAhead = 8;  // old positions searched for an entry's record
  std::vector<std::shared_ptr<PickupRecord>> records;
  records.reserve(entries.size());
  size_t next = 0;  // the old position following the last record that matched an entry
  for (const Saving& saving : entries) {
    const std::string& path = saving.inPlace || saving.found.empty() ? saving.stored : saving.found;
    std::shared_ptr<PickupRecord> record;
    // With A, B, C before and A, C now, A leaves next at 1 and C is found at 2, past B. An
    // unmatched entry leaves next alone, so an insertion does not shift the search for later
    // entries.
    for (size_t k = next; k < std::min(previous.size(), next + kLookAhead); ++k) {
      const std::shared_ptr<PickupRecord>& old = previous[k];
      if (old && old->Entry() == saving.entry) {
        if (old->HasPath(path)) record = old;
        // Advances even when the path differs: the entry's old position is known either way.
        next = k + 1;
        break;
      }
    }
    records.push_back(record ? std::move(record) : std::make_shared<PickupRecord>(saving.entry, path));
  }
  return records;
}
