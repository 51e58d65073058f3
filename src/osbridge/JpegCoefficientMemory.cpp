#include "osbridge/JpegCoefficientMemory.h"

#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <jerror.h>

namespace JpegCoefficientMemory {

// One requested array: the library's bookkeeping of a virtual block array, for arrays that are
// always held whole in memory (the library swaps to no backing store either).
struct Array {
  JBLOCKARRAY rows;  // null until realized
  JDIMENSION rowCount;
  JDIMENSION blocksPerRow;
  JDIMENSION maxAccess;
  JDIMENSION firstUndefinedRow;  // rows from here on were never written
  bool preZero;                  // rows never written read as zero
  bool zeroed;                   // the memory is a fresh mapping, zero already
  Array* next;
};

namespace {

// Below a huge page the library's pools, which reuse memory already mapped in, cost less.
constexpr size_t kHugePage = size_t{2} << 20;

Arrays& ArraysOf(j_common_ptr info) { return *static_cast<Arrays*>(info->client_data); }

void Unmap(Arrays& arrays) {
  if (arrays.mapping) munmap(arrays.mapping, arrays.mappedBytes);
  arrays.mapping = nullptr;
  arrays.mappedBytes = 0;
}

jvirt_barray_ptr RequestArray(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                              JDIMENSION rowCount, JDIMENSION maxAccess) {
  // As the library's own: whole-image arrays live as long as the image.
  if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
  auto* array = static_cast<Array*>(info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(Array)));
  *array = Array{nullptr, rowCount, blocksPerRow, maxAccess, 0, preZero != FALSE, false, ArraysOf(info).requested};
  ArraysOf(info).requested = array;
  // The library's type is opaque to its callers; only the methods below look inside.
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

size_t RowBytes(const Array& array) { return size_t{array.blocksPerRow} * sizeof(JBLOCK); }

void RealizeArrays(j_common_ptr info) {
  Arrays& arrays = ArraysOf(info);
  arrays.library.realize_virt_arrays(info);  // the sample arrays, which stay the library's
  size_t total = 0;
  for (const Array* array = arrays.requested; array; array = array->next)
    if (!array->rows) total += RowBytes(*array) * array->rowCount;
  if (total == 0) return;
  uint8_t* memory = nullptr;
  bool zeroed = false;
  if (total >= kHugePage && !arrays.mapping) {
    // Mapped a huge page longer and used from a huge page's boundary, so that the kernel can
    // back all of it with huge pages.
    const size_t bytes = (total + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
      arrays.mapping = mapping;
      arrays.mappedBytes = bytes;
      const auto address = reinterpret_cast<uintptr_t>(mapping);
      memory = reinterpret_cast<uint8_t*>((address + kHugePage - 1) / kHugePage * kHugePage);
      madvise(memory, bytes - kHugePage, MADV_HUGEPAGE);  // advice only; plain pages work as well
      zeroed = true;
    }
  }
  if (!memory) memory = static_cast<uint8_t*>(info->mem->alloc_large(info, JPOOL_IMAGE, total));
  for (Array* array = arrays.requested; array; array = array->next) {
    if (array->rows) continue;
    array->rows = static_cast<JBLOCKARRAY>(info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(JBLOCKROW) * array->rowCount));
    for (JDIMENSION row = 0; row < array->rowCount; ++row, memory += RowBytes(*array))
      array->rows[row] = reinterpret_cast<JBLOCKROW>(memory);
    array->zeroed = zeroed;
  }
}

// The library's rules: a writer takes the rows in order, a reader may look ahead at rows never
// written, which read as zero when the array was asked for that way.
JBLOCKARRAY AccessArray(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first, JDIMENSION count,
                        boolean writable) {
  auto* array = reinterpret_cast<Array*>(handle);
  const JDIMENSION end = first + count;
  if (!array->rows || end > array->rowCount || count > array->maxAccess || end < first)
    ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  if (array->firstUndefinedRow < end) {
    JDIMENSION undefined = array->firstUndefinedRow;
    if (undefined < first) {
      if (writable) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);  // a writer skipped rows
      undefined = first;
    }
    if (writable) array->firstUndefinedRow = end;
    if (!array->preZero) {
      if (!writable) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);  // a reader looking at nothing
    } else if (!array->zeroed) {
      for (; undefined < end; ++undefined) std::memset(array->rows[undefined], 0, RowBytes(*array));
    }
  }
  return array->rows + first;
}

// The end of a decode frees the image pool: the arrays' bookkeeping goes with it, the mapping
// here.
void FreePool(j_common_ptr info, int pool) {
  Arrays& arrays = ArraysOf(info);
  if (pool == JPOOL_IMAGE) {
    arrays.requested = nullptr;
    Unmap(arrays);
  }
  arrays.library.free_pool(info, pool);
}

}  // namespace

void Install(jpeg_decompress_struct& info, Arrays& arrays) {
  arrays = Arrays{*info.mem, nullptr, nullptr, 0};
  info.client_data = &arrays;
  info.mem->request_virt_barray = RequestArray;
  info.mem->realize_virt_arrays = RealizeArrays;
  info.mem->access_virt_barray = AccessArray;
  info.mem->free_pool = FreePool;
}

void Release(Arrays& arrays) {
  arrays.requested = nullptr;
  Unmap(arrays);
}

}  // namespace JpegCoefficientMemory
