// Build settings of the relay: host paths and times, whose defaults are the
// program's own; tests build a variant with shorter times.
#pragma once

namespace qorcon {

// The file log that SIGUSR1 starts.
extern const char* const kRunFile;
// Seconds a daemon's connection may stay idle before it is closed.
extern const int kIdleSeconds;

}  // namespace qorcon
