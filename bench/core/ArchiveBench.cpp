// The archive format against QDataStream on the same entries: (a) a dictionary of 10,000
// text-keyed integer, double and text entries, (b) a nested dictionary of about 1 MB.
// QDataStream writes and reads the entries as QList<QPair<QByteArray, QVariant>>, a nested
// level as such a list inside the QVariant.
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace {

using Entries = QList<QPair<QByteArray, QVariant>>;

// Cycles through the three leaf kinds by i, so a third of the entries are of each. The widening to
// int64_t comes before the multiplication, which keeps the product out of int range limits. Text
// is one letter repeated textSize times: i = 29 gives 29 % 3 = 2, then 29 % 26 = 3, so a run of
// 'd'.
Variant LeafValue(int i, int textSize) {
  switch (i % 3) {
    case 0: return Variant(int64_t(i) * 7919);
    case 1: return Variant(i * 0.37);
    default: return Variant(QByteArray(textSize, char('a' + i % 26)));
  }
}

// Recurses on dictionaries and turns leaves into plain QVariants. Entries keep the dictionary's
// own index order. Kinds other than Int64 and Double go through ToText, so a new leaf kind in
// LeafValue needs its own case here to keep its type.
QVariant ToQVariant(const Variant& v) {
  if (auto d = v.ToDictionary()) {
    Entries nested;
    for (int64_t i = 0; i < d->Count(); ++i) nested.append({d->Key(i).ToText(), ToQVariant(d->ValueAt(i))});
    return QVariant::fromValue(nested);
  }
  switch (v.Kind()) {
    case VarKind::Int64: return QVariant(qlonglong(v.ToInt64()));
    case VarKind::Double: return QVariant(v.ToDouble());
    default: return QVariant(v.ToText());
  }
}

// Wrapping the dictionary in a Variant sends the top level through the same recursion as the
// nested ones; value() then takes the list back out.
Entries ToEntries(const std::shared_ptr<Dictionary>& d) {
  return ToQVariant(Variant(d)).value<Entries>();
}

std::shared_ptr<Dictionary> FlatDictionary() {
  auto d = Dictionary::Create();
  // Padding to five digits makes each key 8 bytes long, from key00000 to key09999.
  for (int i = 0; i < 10000; ++i)
    d->SetValue(QByteArray("key") + QByteArray::number(i).rightJustified(5, '0'), LeafValue(i, 16));
  return d;
}

// Three levels: 10 x 10 dictionaries of 100 leaves each.
std::shared_ptr<Dictionary> NestedDictionary() {
  auto top = Dictionary::Create();
  // n runs on across the leaf dictionaries, so a = 1, b = 2 starts at 1200. Of the 10,000 leaves
  // 3,333 are texts of 220 bytes, about 733 KB of the total.
  int n = 0;
  for (int a = 0; a < 10; ++a) {
    auto middle = Dictionary::Create();
    for (int b = 0; b < 10; ++b) {
      auto leaf = Dictionary::Create();
      for (int c = 0; c < 100; ++c, ++n) leaf->SetValue(QByteArray("leaf") + QByteArray::number(c), LeafValue(n, 220));
      middle->SetValue(QByteArray("level2-") + QByteArray::number(b), leaf);
    }
    top->SetValue(QByteArray("level1-") + QByteArray::number(a), middle);
  }
  return top;
}

// The first call builds both dictionaries, whichever is asked for. Callers fetch the sample before
// their timed loop, so that building is never measured.
const std::shared_ptr<Dictionary>& Sample(int which) {
  static const std::shared_ptr<Dictionary> flat = FlatDictionary();
  static const std::shared_ptr<Dictionary> nested = NestedDictionary();
  return which == 0 ? flat : nested;
}

void BM_Archive_Write(benchmark::State& state) {
  const auto& d = Sample(int(state.range(0)));
  QByteArray bytes;
  for (auto _ : state) {
    bytes = DictionaryServices::Dictionary_Description(d);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
  // The rate counts this format's own encoded size, so compare the two formats by time rather than
  // by bytes per second.
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Archive_Read(benchmark::State& state) {
  const QByteArray bytes = DictionaryServices::Dictionary_Description(Sample(int(state.range(0))));
  for (auto _ : state) {
    // The decoded dictionary is released at the end of each pass, inside the timing.
    auto d = DictionaryServices::Dictionary_InitDictWithArchive(bytes);
    benchmark::DoNotOptimize(d.get());
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_QDataStream_Write(benchmark::State& state) {
  qRegisterMetaType<Entries>();
  // The conversion to a list happens before the loop, leaving only the streaming timed.
  const Entries entries = ToEntries(Sample(int(state.range(0))));
  QByteArray bytes;
  for (auto _ : state) {
    // Drops the last pass's buffer, so each pass pays for growing a new one.
    bytes.clear();
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << entries;
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_QDataStream_Read(benchmark::State& state) {
  // A nested list is stored in its QVariant under its type name, and reading looks that name up,
  // so the type must be registered first.
  qRegisterMetaType<Entries>();
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ToEntries(Sample(int(state.range(0))));
  }
  for (auto _ : state) {
    QDataStream in(bytes);
    Entries entries;
    in >> entries;
    // QDataStream reports bad input through its status, not by an exception.
    if (in.status() != QDataStream::Ok) state.SkipWithError("QDataStream read failed");
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Argument 0: the flat dictionary of 10,000 entries; 1: the nested dictionary of about 1 MB.
BENCHMARK(BM_Archive_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QDataStream_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Archive_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QDataStream_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
