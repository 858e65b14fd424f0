// The floor client of the menu benchmarks as a program of its own: answers
// each press on the root with one ready-made write of a menu post (see
// post_floor.h), on the display DISPLAY names. Prints "ready WIDTHxHEIGHT"
// once it waits for presses.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lib/post_floor.h"

int main(int argc, char** argv) {
    menu_timing::FloorWork work = menu_timing::FloorWork::CompleteMenu;
    menu_timing::FloorMenu menu;
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (!menu_timing::parse_floor_arguments(words, &work, &menu)) {
        std::fprintf(stderr,
                     "usage: menu_floor [-work fill|menu] [-font F] [-shadow N] [-margin N] [-indicator N]\n"
                     "       [-at X Y] [-title T] {-entry LABEL | -cascade LABEL | -separator}...\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    menu_timing::FloorClient floor(display ? display : "", work, menu);
    if (!floor.ready()) return 1;
    std::printf("ready %dx%d\n", floor.width(), floor.height());
    std::fflush(stdout);
    floor.run();
    return 0;
}
