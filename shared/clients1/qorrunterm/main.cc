// qorrunterm: the terminal runner, and under any other name (telrund) a
// TELNET daemon started on an accepted connection.
#include "shared/clients1/qorrunterm/startup.h"

int main(int argc, char** argv) { return qorrunterm::qorrunterm_main(argc, argv); }
