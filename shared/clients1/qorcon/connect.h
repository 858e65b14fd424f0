// The terminal's address and the connection to it, with retries.
#pragma once

#include <netinet/in.h>

#include "shared/clients1/qorcon/node.h"

namespace qorcon {

// A dotted IPv4 address, else the first address of a host-name lookup;
// an unknown name is fatal.
in_addr resolve_host(const char* name);
// A decimal port (1 to 65535 digits' worth, at most 65535) or a TCP service
// name; anything else is fatal. Host order.
unsigned short resolve_port(const char* text);

// Connects, retrying as the record allows: 2 connected, 0 retry budget
// already spent (not connected), -1 failed for good.
int makecon(con_node* node);
// A fresh socket on descriptor 1 with TCP_NODELAY: 0, or -1.
int makesocket(con_node* node);
// Closes the connection; /dev/null holds descriptor 1 until the next one.
void close_connection(con_node* node);

}  // namespace qorcon
