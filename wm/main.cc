// qorwm: the window manager of the terminal's display.
#include "wm/lifecycle/wm.h"

int main(int argc, char** argv) { wm_main(argc, argv); }
