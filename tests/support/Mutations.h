#pragma once
// Damage for the tests that feed hostile bytes to a reader: one to four seeded edits of a valid
// sample (a bit flipped, an extreme byte, a 32-bit field set to a length no file holds, a cut, bytes
// inserted, a range deleted, a slice repeated), the same for the same generator's state.
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

namespace Mutations {

inline QByteArray Mutated(QByteArray bytes, std::mt19937& rng) {
  auto pick = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % uint32_t(n)); };
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 7) {
      case 0:  // flip one bit
        if (!bytes.isEmpty()) bytes[pick(bytes.size())] ^= char(1 << (rng() % 8));
        break;
      case 1:  // a random or extreme byte
        if (!bytes.isEmpty()) {
          const char values[] = {'\0', '\xff', '\x7f', '\x84', '\x03', char(rng())};
          bytes[pick(bytes.size())] = values[rng() % 6];
        }
        break;
      case 2:  // a random 32-bit field (length fields)
        if (bytes.size() >= 4) {
          const qsizetype at = pick(bytes.size() - 3);
          const uint32_t values[] = {0, 5, 6, 0xFFFFFFFFu, 0x7FFFFFFFu, uint32_t(rng())};
          const uint32_t v = values[rng() % 6];
          std::memcpy(bytes.data() + at, &v, 4);
        }
        break;
      case 3:  // truncate
        bytes.truncate(pick(bytes.size() + 1));
        break;
      case 4:  // insert random bytes
        bytes.insert(pick(bytes.size() + 1), QByteArray(1 + pick(8), char(rng())));
        break;
      case 5:  // delete a range
        if (!bytes.isEmpty()) {
          const qsizetype at = pick(bytes.size());
          bytes.remove(at, 1 + pick(std::min<qsizetype>(16, bytes.size() - at)));
        }
        break;
      case 6: {  // duplicate a slice
        if (!bytes.isEmpty()) {
          const qsizetype at = pick(bytes.size());
          bytes.insert(pick(bytes.size() + 1), bytes.mid(at, 1 + pick(32)));
        }
        break;
      }
    }
  }
  return bytes;
}

}  // namespace Mutations
