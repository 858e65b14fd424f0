// qorlaunch: the launcher peer program.
#include "launcher/peer.h"

int main(int argc, char** argv) { launcher_main(argc, argv); }
