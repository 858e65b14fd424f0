// Decoders of the variable data in setup extension replies. They work on
// data already read from one reply and never look past its end.
#pragma once

#include <cstddef>

#include "toolkit/setup_ext/setup_ext.h"

namespace setup_decode {

// Decodes `count` address entries (byte 0 family, byte 1 unused, bytes 2-3
// length, the address bytes padded to a multiple of 4) from `data`, which
// holds `bytes` bytes; the addresses point into `data`. False when an entry
// runs past the end.
bool addresses(char* data, std::size_t bytes, std::size_t count, XQORSetupAddress* out);

// Turns `count` names, each a length byte and its characters, into
// NUL-terminated strings in place (each name moves one byte toward the
// start) and points `out` at them; the first begins at `data`. False when a
// name runs past `bytes`.
bool counted_names(char* data, std::size_t bytes, std::size_t count, char** out);

}  // namespace setup_decode
