// zqsh's messages on standard error: plain lines, and the framed
// "Fatal error!" and "Warning!" forms.
#pragma once

#include <string_view>

namespace rex {

// Writes the whole text to standard error.
void PrintError(std::string_view text);
// "\nWarning!\n", the text, "\n".
void Warning(std::string_view text);
// "\nFatal error!\n", the text, "\n"; exits with errno's value, or 1 when
// errno is 0 (a fatal error never exits 0).
[[noreturn]] void FatalError(std::string_view text);

}  // namespace rex
