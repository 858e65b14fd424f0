#pragma once
// Which environment variables a TELNET client may set or remove on the
// host: only names on an allow-list of harmless variables, never anything
// the dynamic linker, the shells or terminal libraries act on.

#include <string_view>

namespace qorrunterm {

bool env_name_allowed(std::string_view name);

// A value the variable may take: no control characters; locale and time
// zone values must not name files (no '/' and no "..").
bool env_value_allowed(std::string_view name, std::string_view value);

// A user name from the client for login: not empty, not an option (no
// leading '-'), printable and without white space or '/'.
bool user_name_acceptable(std::string_view name);

// A terminal type: only lower-case letters, digits and "._+-", at most 40.
bool terminal_type_acceptable(std::string_view name);

}  // namespace qorrunterm
