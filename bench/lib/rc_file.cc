/*
 * Builds the rc text in order: the root button binding, then each menu's title, its commands and a
 * cascade entry.
 */
#include "bench/lib/rc_file.h"

namespace qorbench {

std::string rc_file_text(int menus) {
    constexpr int kCommands = kRcItemsPerMenu - 3;  // the title, its separator and the cascade
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu M0\n}\n";
    for (int i = 0; i < menus; ++i) {
        rc += "Menu M" + std::to_string(i) + "\n{\n \"Menu " + std::to_string(i) + "\" f.title\n";
        for (int j = 0; j < kCommands; ++j)
            rc += " \"Command " + std::to_string(j) + "\" f.exec \"xterm -T c" + std::to_string(j) + " &\"\n";
        // The cascade wraps around: with 3 menus, M2 points to (2 + 1) % 3, which is M0.
        rc += " \"Next\" f.menu M" + std::to_string((i + 1) % menus) + "\n}\n";
    }
    return rc;
}

}  // namespace qorbench
