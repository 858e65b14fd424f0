// The terminal's request operations, performed on this host.
#pragma once

#include <cstdint>

#include "winshell/rex/rex_env.h"
#include "winshell/rex/rex_wire.h"

namespace rex {

constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusFailed = 255;

// The wire error number for a Windows runtime error number; Win32 codes
// and anything unknown give 91.
uint32_t RexErrnoToWire(int error);

// The 5-byte error reply for a runtime error number.
Bytes RexErrorReply(int error);

// Performs one request (operation byte and arguments) and gives the reply
// (status byte and data). `env` is the program's environment, given to the
// processes it starts and read for the home directory.
Bytes RexDispatch(const Bytes& request, const Environment& env);

}  // namespace rex
