// The relay loop between the pseudo-terminal and the terminal.
#pragma once

#include "shared/clients1/qorcon/node.h"

namespace qorcon {

// Set when the program has become a daemon: it then connects only when
// there is data and closes a connection that stays idle.
extern int daemon_mode;

// Relays until the program ends; never returns.
[[noreturn]] void doit(con_node* node);

}  // namespace qorcon
