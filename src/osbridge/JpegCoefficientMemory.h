#pragma once
// Memory for the coefficients that libjpeg keeps of a whole picture while it decodes a JPEG of
// several scans (a progressive one): two bytes a sample, about 60 MB for a 20-megapixel photo at
// 4:2:0, at any reduced scale. The library takes such blocks from malloc, which maps blocks that
// large afresh for every decode; they are then faulted in 4 KiB at a time and zeroed by the
// library on top, which on a virtual machine cost more than half of a cold thumbnail's CPU time.
// Installed on a decompressor, the arrays of one decode live instead in one mapping of their own,
// with the kernel asked for huge pages, left unzeroed (a fresh mapping reads as zero) and given
// back as soon as the decode ends: nothing is held between decodes. Small arrays stay in the
// library's pools. One Arrays per decompressor, on the decompressor's thread; plain C storage,
// as the library may jump out of any call.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace JpegCoefficientMemory {

struct Array;

struct Arrays {
  jpeg_memory_mgr library;  // the library's own methods, for what is not replaced
  Array* requested;         // this decode's arrays, in the image pool
  void* mapping;            // null when none is held
  size_t mappedBytes;
};

// After jpeg_create_decompress, before jpeg_start_decompress: the decompressor's block arrays
// come from arrays from now on. Takes the decompressor's client_data.
void Install(jpeg_decompress_struct& info, Arrays& arrays);

// Unmaps what arrays still holds; after jpeg_destroy_decompress, which frees the library's pools
// without telling (the end of a decode, jpeg_finish_decompress or jpeg_abort, does tell).
void Release(Arrays& arrays);

}  // namespace JpegCoefficientMemory
