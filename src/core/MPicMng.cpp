/*
 * Makes 32-bit premultiplied pictures and keeps the registry of picture records. Both public
 * makers go through NewPicture, which sees that the registry's dictionary exists, lets MakePicture
 * check, allocate and fill, and wraps failures in one exception naming the requested size. Records
 * leave the live dictionary through Released, which keeps them in a second one only in debug mode.
 * Update polls the live records so that those whose pictures are gone report themselves. One mutex
 * guards both dictionaries, and the lists handed out are copies.
 */
#include "core/MPicMng.h"

#include "core/Exceptions.h"
#include "core/MPictureRef.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include <sys/mman.h>

namespace MPicMng {
namespace {

using Records = std::map<int64_t, std::shared_ptr<MPictureRef>>;

// The mutex guards the two dictionaries; the atomics can be read without it. An empty optional
// means the dictionary has not been made yet, which differs from one that holds no records.
struct Registry {
  std::mutex mutex;
  std::atomic<bool> instancesMade{false};
  std::optional<Records> instances;
  std::optional<Records> releasedInst;
  std::atomic<bool> isDebug{false};
};

Registry& State() {
  static Registry registry;
  return registry;
}

// Makes the registry's dictionary once; after that only an atomic read, so allocation stays
// free of locks.
void EnsureInstances() {
  Registry& r = State();
  // The acquire pairs with the release store below: a thread that reads true also sees the
  // finished dictionary.
  if (r.instancesMade.load(std::memory_order_acquire)) return;
  std::lock_guard lock(r.mutex);
  // Checked again under the lock, since two threads can both get past the first test.
  if (!r.instances) r.instances.emplace();
  r.instancesMade.store(true, std::memory_order_release);
}

// Copies the shared pointers in ascending id order, so the caller can use the records after
// dropping the lock.
std::vector<std::shared_ptr<MPictureRef>> Values(const Records& records) {
  std::vector<std::shared_ptr<MPictureRef>> out;
  out.reserve(records.size());
  for (const auto& entry : records) out.push_back(entry.second);
  return out;
}

// Pictures from a 256 x 256 preview up are mapped each on its own and unmapped when the last
// copy goes: a grid's previews are made on loader threads, held for a while, released by the
// preview ledger and made again, and in the allocator's arenas they would leave what they freed
// behind for their own thread's reuse, beside the decoders' buffers, never back to the system.
constexpr qsizetype kMappedThreshold = qsizetype{256} << 10;
// Large pictures live in memory that the kernel may back with huge pages: touching a fresh
// 100 MB buffer page by page can cost more than decoding a photo into it.
constexpr qsizetype kHugePageThreshold = qsizetype{8} << 20;

// munmap needs the length as well as the address, but a QImage cleanup function receives a single
// pointer.
struct Mapping {
  void* address;
  size_t bytes;
};

// Called by QImage when the last copy sharing the pixels goes.
void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->address, mapping->bytes);
  delete mapping;
}

QImage Allocate(int width, int height) {
  // Four bytes per pixel keep every row 32-bit aligned, as QImage requires, without padding.
  const qsizetype bytesPerLine = qsizetype{width} * 4;
  const auto bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
  // 255 x 256 pixels take 261120 bytes and come from QImage itself; 256 x 256 take 262144, exactly
  // the threshold, and are mapped.
  if (bytes < static_cast<size_t>(kMappedThreshold)) return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A null picture is the failure signal, which MakePicture turns into an exception.
  if (address == MAP_FAILED) return {};
  // Advice only; plain pages work as well.
  if (bytes >= static_cast<size_t>(kHugePageThreshold)) madvise(address, bytes, MADV_HUGEPAGE);
  auto mapping = std::make_unique<Mapping>(Mapping{address, bytes});
  QImage picture(static_cast<uchar*>(address), width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                 Unmap, mapping.get());
  // A null picture has not taken over the pages, so they are unmapped here, and the unique_ptr
  // frees the Mapping.
  if (picture.isNull()) {
    munmap(address, bytes);
    return {};
  }
  mapping.release();  // the picture's cleanup owns it now
  return picture;
}

// Factor 1 stands for 72 dots per inch: 72 / 0.0254 rounds to 2835 dots per metre, and factor 2
// gives 5669.
int DotsPerMeter(int64_t factor) { return static_cast<int>(std::lround(72.0 * static_cast<double>(factor) / 0.0254)); }

// None leaves the pixels as Allocate delivers them: zero in a mapped picture, undefined in a small
// one.
enum class Fill { White, Transparent, None };

QImage MakePicture(int64_t width, int64_t height, int64_t depth, int64_t hFactor, int64_t vFactor, Fill fill) {
  if (width < 1 || height < 1) throw UnsupportedOperationException(QStringLiteral("A side below 1 pixel"));
  if (depth != 32) throw UnsupportedOperationException(QStringLiteral("Only 32-bit pictures are made"));
  // Dividing the limit instead of multiplying the sides cannot overflow. With 1 GiB and a height
  // of 16384 the widest picture is 16384. Past this test both sides also fit the int casts below.
  if (width > kMaxPictureBytes / 4 / height) {
    throw UnsupportedOperationException(QStringLiteral("The picture would take more than 1 GiB"));
  }
  QImage picture = Allocate(static_cast<int>(width), static_cast<int>(height));
  if (picture.isNull()) throw OutOfMemoryException(QStringLiteral("No memory for the picture"));
  if (fill != Fill::None) picture.fill(fill == Fill::Transparent ? Qt::transparent : Qt::white);
  picture.setDotsPerMeterX(DotsPerMeter(hFactor));
  picture.setDotsPerMeterY(DotsPerMeter(vFactor));
  return picture;
}

QImage NewPicture(int64_t width, int64_t height, int64_t depth, int64_t hFactor, int64_t vFactor, Fill fill) {
  EnsureInstances();
  try {
    return MakePicture(width, height, depth, hFactor, vFactor, fill);
  } catch (const std::exception& e) {
    // The original failure travels along as the cause; a bad_alloc is first replaced by the
    // program's own OutOfMemoryException.
    std::exception_ptr cause = std::current_exception();
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
      cause = std::make_exception_ptr(OutOfMemoryException(QStringLiteral("No memory for the picture")));
    }
    throw ErrMng::OrvelException(QStringLiteral("Cant create new picture: Width=%1,Height=%2,Depth=%3")
                                     .arg(width)
                                     .arg(height)
                                     .arg(depth),
                                 0, cause);
  }
}

}  // namespace

QImage NewMPicture(int64_t width, int64_t height, int64_t depth, int64_t hFactor, int64_t vFactor,
                   bool transparent) {
  return NewPicture(width, height, depth, hFactor, vFactor, transparent ? Fill::Transparent : Fill::White);
}

// The caller must write every pixel, since nothing is filled in. The resolution is 72 dots per
// inch both ways.
QImage NewMPictureToOverwrite(int64_t width, int64_t height) { return NewPicture(width, height, 32, 1, 1, Fill::None); }

// Scans the pixels and stops at the first one that is not fully opaque. A format without an alpha
// channel needs no scan.
bool IsOpaque(const QImage& picture) {
  if (!picture.hasAlphaChannel()) return true;
  const int width = picture.width(), height = picture.height();
  // These formats use 8 bytes per pixel, so their rows cannot be read as QRgb.
  if (picture.format() == QImage::Format_RGBA64 || picture.format() == QImage::Format_RGBA64_Premultiplied) {
    for (int y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
      for (int x = 0; x < width; ++x)
        if (!line[x].isOpaque()) return false;
    }
    return true;
  }
  // Other formats with alpha are reported as not opaque without a look at their pixels, so false
  // does not prove that a transparent pixel exists.
  if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_ARGB32) return false;
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < width; ++x)
      if (qAlpha(line[x]) != 255) return false;
  }
  return true;
}

// Takes a record out of the live dictionary; an id that is not there is ignored, so a repeated
// call does no harm.
void Released(int64_t id) {
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  if (!r.instances) return;
  auto found = r.instances->find(id);
  if (found == r.instances->end()) return;
  std::shared_ptr<MPictureRef> record = std::move(found->second);
  r.instances->erase(found);
  if (!r.releasedInst) r.releasedInst.emplace();
  // With debug off, the registry's reference to the record simply ends here. The dictionary of
  // released records is made either way.
  if (r.isDebug.load()) (*r.releasedInst)[id] = std::move(record);
}

void Update() {
  std::vector<std::shared_ptr<MPictureRef>> snapshot;
  {
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    if (!r.instances) return;
    snapshot = Values(*r.instances);
  }
  // Outside the lock: a freed picture's record calls Released, which takes it.
  for (const auto& record : snapshot) {
    // Called for its side effect; the answer is not needed.
    if (record) record->IsAlive();
  }
}

std::vector<std::shared_ptr<MPictureRef>> GetPictures() {
  // The dictionary must exist before it is dereferenced below.
  EnsureInstances();
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  return Values(*r.instances);
}

std::vector<std::shared_ptr<MPictureRef>> GetReleased() {
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  // Asking is enough to make the dictionary, so ReleasedInstExistsForTesting answers true
  // afterwards.
  if (!r.releasedInst) r.releasedInst.emplace();
  return Values(*r.releasedInst);
}

std::vector<std::shared_ptr<MPictureRef>> ToRefArray(const VariantArray& values) {
  std::vector<std::shared_ptr<MPictureRef>> out;
  out.reserve(values.size());
  for (const Variant& value : values) {
    // Nil becomes a null entry, so positions in the result match those in values.
    if (value.IsNil()) {
      out.push_back(nullptr);
      continue;
    }
    auto record = value.ToObjectAs<MPictureRef>();
    if (!record) throw TypeMismatchException(QStringLiteral("Not a picture record"));
    out.push_back(std::move(record));
  }
  return out;
}

// Affects only later releases: switching it off keeps the records already collected.
void SetIsDebug(bool on) { State().isDebug.store(on); }

bool IsDebug() { return State().isDebug.load(); }

bool ReleasedInstExistsForTesting() {
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  return r.releasedInst.has_value();
}

// A record already held under the same id is replaced.
void RegisterForTesting(const std::shared_ptr<MPictureRef>& ref) {
  EnsureInstances();
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  (*r.instances)[ref->GetId()] = ref;
}

void ResetForTesting() {
  Registry& r = State();
  {
    std::lock_guard lock(r.mutex);
    r.instances.reset();
    r.releasedInst.reset();
    // Without this, EnsureInstances would take its quick way out and never make the dictionary
    // again.
    r.instancesMade.store(false);
    r.isDebug.store(false);
  }
  // Ids can start over because both dictionaries are now empty and hold no old record to clash
  // with.
  MPictureRef::ResetIdsForTesting();
}

}  // namespace MPicMng
