// The rc file the launcher benchmarks read: menus of 20 items each, with a
// root button binding to the first menu.
#pragma once

#include <string>

namespace qorbench {

// Items in each menu of rc_file_text, as the store counts them: the title
// with the separator it brings, 17 commands and a cascade to the next menu.
constexpr int kRcItemsPerMenu = 20;

// The text of an rc file of `menus` menus M0, M1, ... of kRcItemsPerMenu
// items; the last menu cascades back to the first.
std::string rc_file_text(int menus);

}  // namespace qorbench
