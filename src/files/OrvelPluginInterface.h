#pragma once
// The C interface between the program and its thumbnail plug-in library (libOrvelGCD.so).
// Plain C types only, so that either side can be built on its own; images cross as heap
// QImage objects (ARGB32 premultiplied) passed as void*, owned by whoever receives them.
#include <stdint.h>

extern "C" {

// The host's resolver: turns a host entry name into that entry's address, null for none.
typedef void* (*OrvelHostResolver)(const char* name);

// Host entry "RegisterPluginVersion".
typedef void (*OrvelRegisterPluginVersionFn)(int32_t version);

struct OrvelPluginMethodDefinition {
  void* function;
  void* setter;             // always null here
  const char* declaration;  // the text the host matches, e.g. "name( a as Ptr )"
  uint32_t flags;
  const char* attributes;  // always null here
};

// Every member list besides the methods is empty in the modules this program uses; the counts
// keep the layout open for modules that have them.
struct OrvelPluginModuleDefinition {
  int32_t version;
  const char* name;
  const OrvelPluginMethodDefinition* methods;
  uint32_t methodCount;
  const void* constants;
  uint32_t constantCount;
  const void* properties;
  uint32_t propertyCount;
  const void* structures;
  uint32_t structureCount;
  const void* enums;
  uint32_t enumCount;
};

// Host entry "PluginRegisterModule"; the definition is read during the call only.
typedef void (*OrvelPluginRegisterModuleFn)(const OrvelPluginModuleDefinition* module);

// The thumbnail callback: the request id and a heap QImage* (null for none) that the receiver
// deletes.
typedef void (*OrvelThumbnailCallback)(int32_t id, void* image);

// "bgQLThumbnailImageCreateWithCb": returns at once; later calls back once, on a plug-in thread.
// The path (absolute, NUL-terminated bytes) is copied before the call returns.
typedef void (*OrvelThumbnailCreateWithCbFn)(const char* path, int32_t width, int32_t height, int32_t id,
                                            OrvelThumbnailCallback callback);
// "bgQLThumbnailCancel": the request id is not wanted any more: its job is dropped while it
// waits, or its decode stopped at its next row while it runs. A callback may still come for it,
// with or without an image, or none at all.
typedef void (*OrvelThumbnailCancelFn)(int32_t id);
// "bgQLThumbnailImageCreate": blocks; a heap QImage* within size x size, or null.
typedef void* (*OrvelThumbnailCreateFn)(const char* path, int32_t size);

// The library's exports.
typedef void (*OrvelPluginMainFn)(OrvelHostResolver resolver);
typedef void (*OrvelPluginShutdownFn)(void);

}  // extern "C"

namespace OrvelPluginInterface {
constexpr int32_t kVersion = 14;
constexpr uint32_t kMethodFlags = 16;
}  // namespace OrvelPluginInterface
