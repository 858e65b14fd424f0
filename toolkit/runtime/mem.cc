// Allocation wrappers: every toolkit and window-manager record is allocated
// here, and a failure is reported to one hook before null is returned.
#include "toolkit/runtime/runtime.h"

#include <cstdlib>

void MemFailureHook(const char* /*function*/, size_t /*size*/) {}

void* MemCalloc(size_t size) {
    void* block = calloc(size, 1);
    if (block == nullptr) MemFailureHook("MemCalloc", size);
    return block;
}

void* MemMalloc(size_t size) {
    void* block = malloc(size);
    if (block == nullptr) MemFailureHook("MemMalloc", size);
    return block;
}

void* MemRealloc(void* block, size_t size) {
    if (block == nullptr) return MemMalloc(size);
    // realloc(block, 0) may free the block and return null, which a caller
    // would take for a failure with the old block still valid; asking for
    // one byte keeps "null means untouched" true.
    void* grown = realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) MemFailureHook("MemRealloc", size);
    return grown;
}

void MemFree(void* block) { free(block); }
