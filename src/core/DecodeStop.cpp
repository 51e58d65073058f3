/*
 * Holds one stop-flag pointer per thread; a Scope restores the outer pointer when it ends, so
 * scopes must nest strictly.
 */
#include "core/DecodeStop.h"

namespace DecodeStop {
namespace {

thread_local const std::atomic<bool>* current = nullptr;

}  // namespace

Scope::Scope(const std::atomic<bool>& flag) : outer_(current) { current = &flag; }

Scope::~Scope() { current = outer_; }

bool Armed() { return current != nullptr; }

bool Requested() { return current && current->load(std::memory_order_relaxed); }

}  // namespace DecodeStop
