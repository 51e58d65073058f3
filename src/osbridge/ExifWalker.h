#pragma once
// An EXIF block read, and patched, where its values stand: a TIFF structure (byte order, first
// directory), with or without the "Exif\0\0" header that a JPEG's APP1 segment puts before it.
// The one reading of EXIF's directories that the program's own readers share (a PNG's
// orientation as the viewer applies it, the resolution a file states, a JPEG's layout) and that a
// write patches in place, so that what is shown and what is written are the same fields.
// A directory is read as far as its entries lie whole in the block: one cut short, without the
// offset of the next directory or with its last entries missing, holds the entries before the
// cut. An entry of a type TIFF does not define (BYTE 1 to DOUBLE 12, and IFD 13) is no entry: a
// tag's first entry of a defined type is the tag. A next directory that does not lie whole in the
// block is none. Mended gives the block as this walk reads it, for libexiv2 to read the same.
// Any thread; a value holding its own copy of the block (shared until patched).
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class ExifWalker {
 public:
  // One directory entry: its tag, type, count and where the entry stands in the TIFF structure.
  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    qsizetype at = 0;
  };
  struct Directory {
    std::vector<Entry> entries;
    uint32_t next = 0;  // the next directory's offset; 0 for none, or where the directory is cut short
    bool whole = false;  // whether every entry it claims, and the next offset, lie in the block

    // The first entry of tag of a type TIFF defines; null for none.
    const Entry* Find(uint16_t tag) const;
  };
  // A resolution as EXIF states it: x and y a unit, the unit as EXIF counts it (1 none, 2 inch,
  // 3 centimetre; 2 where the block does not say).
  struct Resolution {
    double x = 0;
    double y = 0;
    int unit = 2;
  };

  explicit ExifWalker(QByteArray block);

  // Whether the block starts as a TIFF structure does.
  bool IsValid() const { return valid_; }
  // The block, with every patch made.
  const QByteArray& Bytes() const { return block_; }

  // The first directory (IFD0); none when it does not lie in the block.
  std::optional<Directory> First() const;
  // The directory at offset in the TIFF structure; none when it does not lie in the block.
  std::optional<Directory> At(uint32_t offset) const;
  // The directory that entry points at (the photo directory from 0x8769); none for another entry.
  std::optional<Directory> Pointed(const Entry& entry) const;

  // One SHORT or LONG; none for any other entry.
  std::optional<uint32_t> Integer(const Entry& entry) const;
  // One unsigned RATIONAL with a denominator, as numerator and denominator.
  std::optional<std::pair<uint32_t, uint32_t>> Fraction(const Entry& entry) const;

  // The orientation tag of the first directory (1 to 8 and any other value as stated); none
  // where it is not one SHORT or LONG.
  std::optional<uint32_t> Orientation() const;
  // The first directory's resolution, both of x and y positive; none otherwise.
  std::optional<Resolution> StatedResolution() const;

  // The block as this walk reads it: where the first directory is cut short, holds entries of a
  // type TIFF does not define or names a next directory that does not lie whole, its whole entries
  // of the defined types, with no next directory where that one does not lie whole, are written
  // anew at the block's end and the header points at them (every value stays where it stands).
  // Empty where the block holds no first directory; the block as it is where it reads as it is
  // (or is no TIFF structure).
  QByteArray Mended() const;

  // Sets one SHORT (value up to 65535) or LONG in place; false, the block as it was, otherwise.
  bool SetInteger(const Entry& entry, uint32_t value);
  // Sets one RATIONAL in place (where its value lies in the block); false otherwise.
  bool SetFraction(const Entry& entry, std::pair<uint32_t, uint32_t> value);

 private:
  bool Fits(qint64 at, qint64 bytes) const;
  // Whether the entries of a directory at offset lie whole in the block.
  bool LiesWhole(uint32_t offset) const;
  uint32_t Read16(qint64 at) const;
  uint32_t Read32(qint64 at) const;
  void Write16(qint64 at, uint32_t value);
  void Write32(qint64 at, uint32_t value);

  QByteArray block_;
  qsizetype base_ = 0;  // where the TIFF structure starts
  bool little_ = false;
  bool valid_ = false;
};
