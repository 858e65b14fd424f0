// The store's index from a menu name to the newest menu of that name: one
// flat table of (hash, menu) slots, searched by linear probing. Its keys are
// the menus' own names, so it holds no copies and no key outlives its menu.
#pragma once

#include <cstddef>
#include <vector>

struct LaunchMenu;

class MenuNameIndex {
public:
    // The menu indexed under that name, or null.
    LaunchMenu* find(const char* name) const;
    // Indexes a named menu under its name, in place of any menu of that name.
    void set(LaunchMenu* menu);
    // Takes the slot of the menu's name out when it holds this menu; true then.
    bool remove(const LaunchMenu* menu);

private:
    struct Slot {
        size_t hash;
        LaunchMenu* menu;  // null: empty
    };
    // The slot holding the name, or the empty slot where it would go.
    size_t position(const char* name, size_t hash) const;
    void grow();

    std::vector<Slot> slots_;  // a power of two long, at most half full
    size_t count_ = 0;
};
