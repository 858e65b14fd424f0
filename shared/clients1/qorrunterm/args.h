#pragma once
// The runner's command line in the style of the terminal emulator and
// xterm, turned into the remote shell's argument vector.

#include <cstdio>

namespace qorrunterm {

extern const char qorversion[];

void qorrunterm_args(int argc, char** argv);
// A -D word (report, exercise, netdata, ptydata, options) into the trace
// bits; false for any other word.
bool set_trace_word(const char* word);
void xrm_arg(const char* option, const char* name, const char* value);
void xrm_fixup();
FILE* open_dbgerr(const char* name);
[[noreturn]] void help(int status);
[[noreturn]] void not_implemented(const char* word);
[[noreturn]] void not_meaningful(const char* word);

// Where -dbg files are made ("/tmp").
extern const char* dbg_dir;

}  // namespace qorrunterm
