#pragma once
// The login banner: the host name as shown, and the expansion of the
// banner's escapes (%t terminal, %h host, %d date, %% percent).

#include <cstddef>

namespace qorrunterm {

extern char editedhost[32];

void edithost(const char* pattern, const char* host);

// Expands `format` into `destination` (at most `size` - 1 characters; the
// destination must be zero-filled by the caller, nothing is terminated);
// `line` is the slave's path that %t shows.
void putf(const char* format, const char* line, char* destination, std::size_t size);

}  // namespace qorrunterm
