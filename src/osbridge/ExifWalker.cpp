/*
 * Walks the directories of a TIFF structure held in a byte array and patches values where they
 * stand. The constructor settles the structure's start, byte order and validity, and every offset
 * afterwards counts from that start. Directories come from At, which checks bounds and hands out
 * entries with their positions; the value readers and setters use those positions, so an entry
 * belongs to the walker, or an unshortened copy of it, that produced it.
 */
#include "osbridge/ExifWalker.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
constexpr uint16_t kOrientation = 0x0112, kXResolution = 0x011A, kYResolution = 0x011B, kResolutionUnit = 0x0128;
constexpr uint16_t kExifDirectory = 0x8769, kGpsDirectory = 0x8825, kInteroperability = 0xA005;
// Tag 2 bytes, type 2, count 4, then 4 for the value or its offset, which is why values are read
// at entry.at + 8.
constexpr qint64 kEntry = 12;

// BYTE 1 to DOUBLE 12, and IFD 13.
bool IsDefinedType(uint16_t type) { return type >= 1 && type <= 13; }

}  // namespace

const ExifWalker::Entry* ExifWalker::Directory::Find(uint16_t tag) const {
  for (const Entry& entry : entries)
    if (entry.tag == tag && IsDefinedType(entry.type)) return &entry;
  return nullptr;
}

// The shortest accepted structure is 8 bytes: byte order mark, the number 42 and the first
// directory's offset. With the Exif header base_ is 6, so offset 8 in the structure is byte 14 of
// the block.
ExifWalker::ExifWalker(QByteArray block) : block_(std::move(block)) {
  if (block_.startsWith(QByteArray("Exif\0\0", 6))) base_ = 6;
  if (block_.size() - base_ < 8) return;
  little_ = block_.mid(base_, 2) == "II";
  if (!little_ && block_.mid(base_, 2) != "MM") return;
  valid_ = Read16(2) == 42;
}

// Computed in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass. Read and
// write helpers do no check of their own; callers ask here first.
bool ExifWalker::Fits(qint64 at, qint64 bytes) const {
  return at >= 0 && bytes >= 0 && base_ + at + bytes <= block_.size();
}

uint32_t ExifWalker::Read16(qint64 at) const {
  const char* p = block_.constData() + base_ + at;
  return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}

uint32_t ExifWalker::Read32(qint64 at) const {
  const char* p = block_.constData() + base_ + at;
  return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

void ExifWalker::Write16(qint64 at, uint32_t value) {
  // data() detaches from other holders of the block, so a patch shows only in this walker.
  char* p = block_.data() + base_ + at;
  if (little_)
    qToLittleEndian<quint16>(quint16(value), p);
  else
    qToBigEndian<quint16>(quint16(value), p);
}

void ExifWalker::Write32(qint64 at, uint32_t value) {
  char* p = block_.data() + base_ + at;
  if (little_)
    qToLittleEndian<quint32>(value, p);
  else
    qToBigEndian<quint32>(value, p);
}

std::optional<ExifWalker::Directory> ExifWalker::First() const {
  if (!valid_) return std::nullopt;
  return At(Read32(4));
}

// Offsets below 8 would fall inside the header and are refused.
std::optional<ExifWalker::Directory> ExifWalker::At(uint32_t offset) const {
  if (!valid_ || offset < 8 || !Fits(offset, 2)) return std::nullopt;
  Directory directory;
  const uint32_t count = Read16(offset);
  qint64 at = qint64(offset) + 2;
  // The count is only a claim of up to 65535 entries; the block's end stops the loop, and whole
  // records whether the claim held.
  for (uint32_t i = 0; i < count && Fits(at, kEntry); ++i, at += kEntry)
    directory.entries.push_back({uint16_t(Read16(at)), uint16_t(Read16(at + 2)), Read32(at + 4), qsizetype(at)});
  directory.whole = directory.entries.size() == count && Fits(at, 4);
  if (directory.whole) directory.next = Read32(at);
  // A directory naming itself as next would keep a caller following the chain for ever.
  if (directory.next != 0 && (directory.next == offset || !LiesWhole(directory.next))) directory.next = 0;
  return directory;
}

// Asks for the count and entries but not the 4 bytes of a next offset after them, since At still
// reads such a directory.
bool ExifWalker::LiesWhole(uint32_t offset) const {
  return offset >= 8 && Fits(offset, 2) && Fits(qint64(offset) + 2, kEntry * Read16(offset));
}

// Appends rather than rewrites: offsets held in entries count from the structure's start, so they
// stay right only if nothing before them moves. Two kept entries, for example, add 2 + 24 + 4 = 30
// bytes.
QByteArray ExifWalker::Mended() const {
  if (!valid_) return block_;
  const uint32_t offset = Read32(4);
  const std::optional<Directory> first = At(offset);
  if (!first) return {};
  std::vector<Entry> kept;
  for (const Entry& entry : first->entries)
    if (IsDefinedType(entry.type)) kept.push_back(entry);
  // first->next is already cleared where unusable, so comparing it with the stored offset reveals
  // a bad one. whole is tested first because it proves those 4 bytes can be read.
  if (first->whole && kept.size() == first->entries.size() && Read32(qint64(offset) + 2 + kEntry * Read16(offset)) == first->next)
    return block_;
  ExifWalker mended(*this);
  // A directory starts on a word boundary.
  if ((mended.block_.size() - base_) % 2 != 0) mended.block_.append('\0');
  const qint64 at = mended.block_.size() - base_;
  mended.block_.append(QByteArray(2 + kEntry * qsizetype(kept.size()) + 4, '\0'));
  mended.Write16(at, uint32_t(kept.size()));
  // Entries are copied as raw bytes, already in the block's byte order, with their value fields
  // unchanged.
  for (size_t i = 0; i < kept.size(); ++i)
    std::memcpy(mended.block_.data() + base_ + at + 2 + kEntry * qint64(i), block_.constData() + base_ + kept[i].at, kEntry);
  mended.Write32(at + 2 + kEntry * qint64(kept.size()), first->next);
  // The header is switched to the new directory; the old one's bytes stay behind, unreferenced.
  mended.Write32(4, uint32_t(at));
  return mended.block_;
}

std::optional<ExifWalker::Directory> ExifWalker::Pointed(const Entry& entry) const {
  if (entry.tag != kExifDirectory && entry.tag != kGpsDirectory && entry.tag != kInteroperability) return std::nullopt;
  const std::optional<uint32_t> offset = Integer(entry);
  if (!offset) return std::nullopt;
  return At(*offset);
}

// A SHORT fills the first two of the four value bytes in either byte order, so it is read as 16
// bits; reading 32 would give 65536 for a big-endian 1.
std::optional<uint32_t> ExifWalker::Integer(const Entry& entry) const {
  if (entry.count != 1) return std::nullopt;
  // 13 is a directory offset (IFD), stored as a LONG.
  if (entry.type == kShort) return Read16(entry.at + 8);
  if (entry.type == kLong || entry.type == 13) return Read32(entry.at + 8);
  return std::nullopt;
}

std::optional<std::pair<uint32_t, uint32_t>> ExifWalker::Fraction(const Entry& entry) const {
  if (entry.count != 1 || entry.type != kRational) return std::nullopt;
  const uint32_t at = Read32(entry.at + 8);
  // Refusing a zero denominator here lets StatedResolution divide unchecked.
  if (!Fits(at, 8) || Read32(qint64(at) + 4) == 0) return std::nullopt;
  return std::pair(Read32(at), Read32(qint64(at) + 4));
}

std::optional<uint32_t> ExifWalker::Orientation() const {
  const std::optional<Directory> first = First();
  if (!first) return std::nullopt;
  const Entry* entry = first->Find(kOrientation);
  return entry ? Integer(*entry) : std::nullopt;
}

std::optional<ExifWalker::Resolution> ExifWalker::StatedResolution() const {
  const std::optional<Directory> first = First();
  if (!first) return std::nullopt;
  const Entry* x = first->Find(kXResolution);
  const Entry* y = first->Find(kYResolution);
  const auto fx = x ? Fraction(*x) : std::nullopt, fy = y ? Fraction(*y) : std::nullopt;
  if (!fx || !fy || fx->first == 0 || fy->first == 0) return std::nullopt;
  // Unit 2 stands unless the tag holds a readable integer; 300/1 by 300/1 without one gives 300 by
  // 300 per inch.
  Resolution resolution{double(fx->first) / fx->second, double(fy->first) / fy->second, 2};
  if (const Entry* unit = first->Find(kResolutionUnit))
    if (const std::optional<uint32_t> stated = Integer(*unit)) resolution.unit = int(*stated);
  return resolution;
}

bool ExifWalker::SetInteger(const Entry& entry, uint32_t value) {
  if (entry.count != 1 || !Fits(entry.at, 12)) return false;
  if (entry.type == kShort && value <= 0xFFFF) {
    Write16(entry.at + 8, value);
    return true;
  }
  if (entry.type == kLong) {
    Write32(entry.at + 8, value);
    return true;
  }
  return false;
}

// The eight bytes patched lie outside the entry, so another entry pointing at the same offset
// changes with it.
bool ExifWalker::SetFraction(const Entry& entry, std::pair<uint32_t, uint32_t> value) {
  if (entry.count != 1 || entry.type != kRational || !Fits(entry.at, 12)) return false;
  const uint32_t at = Read32(entry.at + 8);
  if (!Fits(at, 8)) return false;
  Write32(at, value.first);
  Write32(qint64(at) + 4, value.second);
  return true;
}
