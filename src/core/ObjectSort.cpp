#include "core/ObjectSort.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/StringUtil.h"
#include "messages/MC.h"

#include "core/LogMng.h"

#include <atomic>
#include <cmath>
#include <string>

namespace {

const QString kSortSender = QStringLiteral("ObjectSort");

void DefaultTimeLogger(const QString& sender, const QString& message) {
  LogMng::AddToLog(sender, message);
}

std::atomic<ObjectSort::TimeLogger> gTimeLogger{&DefaultTimeLogger};

// Comparison keys are made once per sort: converting a key gives the same order every time, and
// a partition pass compares every position with the pivot.

// Kinds 2, 3 and 5 compare as doubles; NaN after every other number, as Variant::Compare does.
struct DoubleKeys {
  std::vector<double> keys;
  int Compare(size_t a, size_t b) const {
    const double x = keys[a], y = keys[b];
    if (x < y) return -1;
    if (x > y) return 1;
    const bool xNan = std::isnan(x), yNan = std::isnan(y);
    return int(xNan) - int(yNan);
  }
};

// Texts compare by the case-folded code points of their UTF-8 decoding (the order of
// Variant::Compare), folded once per key into a key that compares byte by byte.
struct TextKeys {
  std::vector<std::string> keys;
  int Compare(size_t a, size_t b) const {
    const int c = keys[a].compare(keys[b]);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
};

// Any other kind: the general comparison of variant values.
struct VariantKeys {
  const Variant* keys;
  int Compare(size_t a, size_t b) const { return Variant::Compare(keys[a], keys[b]); }
};

// The stable three-way partition sort on a permutation of the positions 0 .. n-1: sorts
// perm[lo, end). Every pass keeps the scan order within the less, equal and greater groups,
// which is what makes the sort stable. The smaller outer group is sorted by a nested call and
// the larger by the loop, so the nesting stays below log2(n) whatever the keys.
template <class Keys>
void SortRange(const Keys& keys, std::vector<size_t>& perm, size_t lo, size_t end,
               std::vector<size_t>& equal, std::vector<size_t>& greater) {
  while (end - lo > 1) {
    bool uniform = true;
    for (size_t i = lo + 1; i < end; ++i) {
      if (keys.Compare(perm[i - 1], perm[i]) != 0) {
        uniform = false;
        break;
      }
    }
    if (uniform) return;

    const size_t pivot = perm[lo + (end - 1 - lo) / 2];
    equal.clear();
    greater.clear();
    size_t nLess = 0;
    for (size_t i = lo; i < end; ++i) {
      const size_t p = perm[i];
      const int c = keys.Compare(p, pivot);
      if (c < 0)
        perm[lo + nLess++] = p;  // never overtakes i, so nothing unread is overwritten
      else if (c == 0)
        equal.push_back(p);
      else
        greater.push_back(p);
    }
    std::copy(equal.begin(), equal.end(), perm.begin() + std::ptrdiff_t(lo + nLess));
    std::copy(greater.begin(), greater.end(),
              perm.begin() + std::ptrdiff_t(lo + nLess + equal.size()));

    const size_t lessEnd = lo + nLess;
    const size_t greaterStart = lessEnd + equal.size();
    if (nLess < end - greaterStart) {
      SortRange(keys, perm, lo, lessEnd, equal, greater);
      lo = greaterStart;
    } else {
      SortRange(keys, perm, greaterStart, end, equal, greater);
      end = lessEnd;
    }
  }
}

}  // namespace

ObjectSort::ObjectSort(int64_t keyKind) : varTypeOfKey_(keyKind) {}

void ObjectSort::SetTimeLogger(TimeLogger logger) {
  gTimeLogger.store(logger ? logger : &DefaultTimeLogger);
}

void ObjectSort::AddObjWithKey(const Variant& obj, const Variant& key) {
  const int kind = key.KindNumber();
  if (kind == varTypeOfKey_ ||
      (varTypeOfKey_ == int64_t(VarKind::Double) && kind == int(VarKind::Int32))) {
    listKey_.push_back(key);
    listObj_.push_back(obj);
    return;
  }
  ErrMng::LogError(kSortSender, MC::FillMsg(MC::Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType(),
                                        QString::number(varTypeOfKey_), QString::number(kind)));
}

void ObjectSort::Sort() {
  const int64_t start = Clock::Microseconds();
  Sort(0, Count() - 1);
  const double ms = double(Clock::Microseconds() - start) / 1000.0;
  gTimeLogger.load()(kSortSender, Numbers::Format(ms, QStringLiteral("#####.0")) + QStringLiteral("ms"));
}

void ObjectSort::Sort(int64_t first, int64_t last) {
  if (last <= first) return;
  if (first < 0 || last >= Count())
    throw OutOfBoundsException(QStringLiteral("Sort range %1 to %2 outside 0 to %3")
                                   .arg(first)
                                   .arg(last)
                                   .arg(Count() - 1));
  const size_t n = size_t(last - first + 1);
  const auto base = size_t(first);

  std::vector<size_t> perm(n);
  for (size_t i = 0; i < n; ++i) perm[i] = i;
  std::vector<size_t> equal, greater;
  const auto run = [&](const auto& keys) { SortRange(keys, perm, 0, n, equal, greater); };

  switch (varTypeOfKey_) {
    case int64_t(VarKind::Int32):
    case int64_t(VarKind::Int64):
    case int64_t(VarKind::Double): {
      DoubleKeys keys;
      keys.keys.reserve(n);
      for (size_t i = 0; i < n; ++i) keys.keys.push_back(listKey_[base + i].ToDouble());
      run(keys);
      break;
    }
    case int64_t(VarKind::Text): {
      TextKeys keys;
      keys.keys.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        const QByteArray text = listKey_[base + i].ToText();
        keys.keys.push_back(StringUtil::CaseFoldedKey(std::string_view(text.constData(), size_t(text.size()))));
      }
      run(keys);
      break;
    }
    default:
      run(VariantKeys{listKey_.data() + base});
      break;
  }

  bool moved = false;
  for (size_t i = 0; i < n && !moved; ++i) moved = perm[i] != i;
  if (!moved) return;
  std::vector<Variant> objs(n), keys(n);
  for (size_t i = 0; i < n; ++i) {
    objs[i] = std::move(listObj_[base + perm[i]]);
    keys[i] = std::move(listKey_[base + perm[i]]);
  }
  std::move(objs.begin(), objs.end(), listObj_.begin() + std::ptrdiff_t(base));
  std::move(keys.begin(), keys.end(), listKey_.begin() + std::ptrdiff_t(base));
}

Variant ObjectSort::GetObjAtIndex(int64_t index) const {
  if (index < 0 || index >= Count()) return {};
  return listObj_[size_t(index)];
}

Variant ObjectSort::GetKeyAtIndex(int64_t index) const {
  if (index < 0 || index >= Count()) return {};
  return listKey_[size_t(index)];
}
