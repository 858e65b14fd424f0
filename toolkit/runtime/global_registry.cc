// The process's global pointer registry: one doubly linked list of
// key/pointer entries kept in most-recently-used order.
#include <cstdlib>

#include "toolkit/runtime/runtime.h"

namespace {

GlobalPointer* registry_head = nullptr;

GlobalPointer* find_entry(void* key, GlobalPointer* head) {
    for (GlobalPointer* entry = head; entry != nullptr; entry = entry->next) {
        if (entry->key == key) return entry;
    }
    return nullptr;
}

void unlink_entry(GlobalPointer* entry) {
    if (entry->prev != nullptr) {
        entry->prev->next = entry->next;
    } else {
        registry_head = entry->next;
    }
    if (entry->next != nullptr) entry->next->prev = entry->prev;
    entry->prev = entry->next = nullptr;
}

void push_front(GlobalPointer* entry) {
    entry->prev = nullptr;
    entry->next = registry_head;
    if (registry_head != nullptr) registry_head->prev = entry;
    registry_head = entry;
}

void move_to_front(GlobalPointer* entry) {
    if (entry == registry_head) return;
    unlink_entry(entry);
    push_front(entry);
}

}  // namespace

GlobalPointer* _global_get_head() { return registry_head; }

void* global_register_pointer(void* key, void* pointer, GlobalDestructor destructor, void* data) {
    if (key == nullptr) return nullptr;
    GlobalPointer* entry = find_entry(key, registry_head);
    if (entry != nullptr) {
        // The destructor and its data stay those of the first registration.
        entry->pointer = pointer;
        move_to_front(entry);
        return key;
    }
    entry = static_cast<GlobalPointer*>(malloc(sizeof(GlobalPointer)));
    if (entry == nullptr) return nullptr;
    *entry = GlobalPointer{key, pointer, destructor, data, nullptr, nullptr};
    push_front(entry);
    return key;
}

void* global_lookup_pointer(void* key) {
    GlobalPointer* entry = find_entry(key, registry_head);
    if (entry == nullptr) return nullptr;
    move_to_front(entry);
    return entry->pointer;
}

void* psinfo_global_lookup_pointer(void* key, GlobalPointer* head) {
    GlobalPointer* entry = find_entry(key, head);
    return entry != nullptr ? entry->pointer : nullptr;
}

void* global_unregister_pointer(void* key) {
    GlobalPointer* entry = find_entry(key, registry_head);
    if (entry == nullptr) return nullptr;
    unlink_entry(entry);
    if (entry->destructor != nullptr) entry->destructor(entry->key, entry->pointer, entry->destructor_data);
    free(entry);
    return key;
}

void global_unregister_all_pointers() {
    // The list is detached first, so a destructor that registers or looks up
    // pointers works on a fresh registry, never on entries being freed.
    GlobalPointer* entry = registry_head;
    registry_head = nullptr;
    while (entry != nullptr) {
        GlobalPointer* next = entry->next;
        if (entry->destructor != nullptr) entry->destructor(entry->key, entry->pointer, entry->destructor_data);
        free(entry);
        entry = next;
    }
}
