#pragma once
// Trace printers of -D: option and command names, subnegotiations and data
// dumps, all queued into the network output for the client to see.

#include <string>

namespace qorrunterm {

struct Connection;

extern const char* const telopts[40];
extern const char* const telcmds[20];  // 236 to 255
extern const char* const slc_names[19];

void printoption(Connection& conn, const char* label, int code);
void printsub(Connection& conn, char direction, const unsigned char* pointer, int length);
void printdata(Connection& conn, const char* tag, const unsigned char* bytes, int count);

// The text of a subnegotiation trace (without the network), for printsub.
std::string format_sub(char direction, const unsigned char* pointer, int length);
std::string format_data(const char* tag, const unsigned char* bytes, int count);

}  // namespace qorrunterm
