#pragma once

namespace qorcon {
// The version text: an SCCS what-string with the release and program name.
extern const char* qorversion;
}  // namespace qorcon
