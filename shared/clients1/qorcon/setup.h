// Checks of the command line and the relay record built from it.
#pragma once

#include "shared/clients1/qorcon/node.h"
#include "shared/clients1/qorcon/options.h"

namespace qorcon {

// Answers -v and -h, checks the operands, starts the system log, builds
// the relay record and applies -s; ends the program on an error.
con_node* process_opts(con_opts* opts);
// The relay record: buffers, the pseudo-terminal on descriptor 0 and the
// terminal's address.
con_node* make_node(con_opts* opts);

}  // namespace qorcon
