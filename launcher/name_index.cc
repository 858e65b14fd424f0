// The menu name index: linear probing over a power-of-two table kept at most
// half full, a removal shifting the slots after it back so probing needs no
// markers.
#include "launcher/name_index.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "launcher/screens.h"

namespace {

size_t hash_name(const char* name) { return std::hash<std::string_view>{}(name); }

}  // namespace

size_t MenuNameIndex::position(const char* name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].menu && (slots_[i].hash != hash || std::strcmp(slots_[i].menu->name, name) != 0))
        i = (i + 1) & mask;
    return i;
}

LaunchMenu* MenuNameIndex::find(const char* name) const {
    if (slots_.empty() || !name) return nullptr;
    return slots_[position(name, hash_name(name))].menu;
}

void MenuNameIndex::set(LaunchMenu* menu) {
    if (!menu->name) return;
    if (2 * (count_ + 1) > slots_.size()) grow();
    const size_t hash = hash_name(menu->name);
    Slot& slot = slots_[position(menu->name, hash)];
    if (!slot.menu) ++count_;
    slot = Slot{hash, menu};
}

bool MenuNameIndex::remove(const LaunchMenu* menu) {
    if (slots_.empty() || !menu->name) return false;
    const size_t mask = slots_.size() - 1;
    size_t hole = position(menu->name, hash_name(menu->name));
    if (slots_[hole].menu != menu) return false;
    // Each later slot of the run moves into the hole unless its own place
    // lies cyclically after the hole, up to it.
    for (size_t next = (hole + 1) & mask; slots_[next].menu; next = (next + 1) & mask) {
        const size_t home = slots_[next].hash & mask;
        const bool stays = hole < next ? hole < home && home <= next : hole < home || home <= next;
        if (stays) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = Slot{};
    --count_;
    return true;
}

void MenuNameIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.menu) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].menu) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}
