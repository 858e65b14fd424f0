#pragma once
// The TELNET protocol engine: the receive state machine, the option
// negotiation of both sides (RFC 855), subnegotiations, STATUS,
// flow-control reports, client settings applied to the pseudo-terminal and
// the special characters. Each step reads and changes the connection's
// record it is given.

#include "shared/clients1/qorrunterm/connection.h"

namespace qorrunterm {

void telrcv(Connection& conn);
void send_do(Connection& conn, int option, int init);
void send_dont(Connection& conn, int option, int init);
void send_will(Connection& conn, int option, int init);
void send_wont(Connection& conn, int option, int init);
void willoption(Connection& conn, int option);
void wontoption(Connection& conn, int option);
void dooption(Connection& conn, int option);
void dontoption(Connection& conn, int option);
void suboption(Connection& conn, const unsigned char* data, int length);
void send_status(Connection& conn);
void flowstat(Connection& conn);
void clientstat(Connection& conn, int code, int parm1, int parm2);
void get_slc_defaults(Connection& conn);

// Parses a run of leading decimal digits, saturating at INT32_MAX.
int saturating_number(const unsigned char*& p, const unsigned char* end);

}  // namespace qorrunterm
