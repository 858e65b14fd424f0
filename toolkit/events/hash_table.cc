// The window table: window id -> record, with a type tag per entry.
#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"

namespace {

// Maps 29-bit window ids to pointers in a chained hash table, with a 3-bit tag in the top bits of
// each stored key word. Callers pass a handle to adding, because adding may swap in a table with
// twice the buckets. New entries go to the end of their chain, so a key may be added twice and
// lookup and removal reach its oldest entry first. Freeing the table runs the class destroy of
// each object-tagged entry.
constexpr int kDefaultBuckets = 128;

// One allocation holds the header and the bucket heads behind it.
MLHashTable* allocate_table(uint32_t bucket_count) {
    auto* table = static_cast<MLHashTable*>(MemCalloc(sizeof(MLHashTable) + bucket_count * sizeof(MLHashEntry*)));
    if (!table) return nullptr;
    table->bucket_count = bucket_count;
    table->buckets = reinterpret_cast<MLHashEntry**>(table + 1);
    return table;
}

// The bucket index needs a power of two: round a count up to one.
uint32_t power_of_two_at_least(uint32_t n) {
    // The loop stops at 2^31 so the shift never wraps to 0; for example, n = 100 gives 128.
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

void append_entry(MLHashTable* table, MLHashEntry* entry) {
    MLHashEntry** link = &table->buckets[(entry->key & MLHashKeyMask) & (table->bucket_count - 1)];
    while (*link) link = &(*link)->next;
    entry->next = nullptr;
    *link = entry;
    table->entry_count++;
}

// Doubles the table behind the handle; on failure the old table stays in use.
void expand_table(MLHashTable** handle) {
    MLHashTable* old = *handle;
    uint32_t doubled = old->bucket_count * 2;
    // When bucket_count is already 2^31, the doubling wraps to 0, so nothing is allocated and the
    // table keeps its size.
    MLHashTable* bigger = doubled ? allocate_table(doubled) : nullptr;
    if (!bigger) {
        fprintf(stderr, "expand_table:  unable to allocate %d entries\n", static_cast<int>(doubled));
        return;
    }
    // Entries move bucket by bucket, in chain order, so a shadowed key stays
    // behind the entry that shadows it.
    for (uint32_t i = 0; i < old->bucket_count; ++i) {
        MLHashEntry* entry = old->buckets[i];
        while (entry) {
            MLHashEntry* next = entry->next;
            append_entry(bigger, entry);
            entry = next;
        }
    }
    MemFree(old);
    *handle = bigger;
}

}  // namespace

MLHashTable* MLCreateHashTable(int bucket_count) {
    // A zero or negative count falls back to 128 buckets.
    if (bucket_count < 1) bucket_count = kDefaultBuckets;
    return allocate_table(power_of_two_at_least(static_cast<uint32_t>(bucket_count)));
}

void MLFreeHashTable(MLHashTable* table) {
    if (!table) return;
    for (uint32_t i = 0; i < table->bucket_count; ++i) {
        MLHashEntry* entry = table->buckets[i];
        table->buckets[i] = nullptr;
        while (entry) {
            MLHashEntry* next = entry->next;
            // Only tag-0 entries treat their value as an MLObject; entries with other tags are
            // freed without touching their value.
            if ((entry->key >> MLHashTagShift) == MLHashTypeObject && entry->value) {
                auto* object = static_cast<MLObject*>(entry->value);
                if (object->class_rec && object->class_rec->destroy) object->class_rec->destroy(object, 0);
            }
            MemFree(entry);
            entry = next;
        }
    }
    MemFree(table);
}

MLHashTable** MLAddHashTable(MLHashTable** handle, unsigned long key, void* value, int tag) {
    if (!handle || !*handle) return handle;
    MLHashTable* table = *handle;
    // The table grows once the entry count reaches about 80% of the bucket count: with 128
    // buckets, 103 entries give 103 + 25 = 128, so the table doubles before the 104th entry is
    // added.
    if (table->entry_count + table->entry_count / 4 >= table->bucket_count) expand_table(handle);
    auto* entry = static_cast<MLHashEntry*>(MemCalloc(sizeof(MLHashEntry)));
    // If the entry can't be allocated, the handle comes back unchanged and the caller has no sign
    // that nothing was added.
    if (!entry) return handle;
    entry->key = static_cast<uint32_t>(key & MLHashKeyMask) | (static_cast<uint32_t>(tag & 7) << MLHashTagShift);
    entry->value = value;
    append_entry(*handle, entry);
    return handle;
}

int MLRemoveHashTable(MLHashTable* table, unsigned long key) {
    if (!table) return 0;
    // Only the first, oldest match is unlinked; a later entry with the same key then becomes the
    // one that lookups find.
    MLHashEntry** link = &table->buckets[key & (table->bucket_count - 1)];
    for (; *link; link = &(*link)->next) {
        if (((*link)->key & MLHashKeyMask) == key) {
            MLHashEntry* entry = *link;
            *link = entry->next;
            MemFree(entry);
            table->entry_count--;
            return 1;
        }
    }
    return 0;
}

void* MLLookupHashTable(MLHashTable* table, unsigned long key, int* tag) {
    if (!table) return nullptr;
    for (MLHashEntry* entry = table->buckets[key & (table->bucket_count - 1)]; entry; entry = entry->next) {
        if ((entry->key & MLHashKeyMask) == key) {
            if (tag) *tag = static_cast<int>(entry->key >> MLHashTagShift);
            return entry->value;
        }
    }
    return nullptr;
}
