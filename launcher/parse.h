// The rc-file reader: finds the rc file and fills the store from its
// mwmrc-notation menus and bindings.
#pragma once

#include <cstdio>
#include <string_view>

// The program named in the reader's messages.
extern const char* rc_program_name;

// Reads the named file, or the first of the user's and the system rc files
// that opens when no name is given or the named one does not open.
void ParseLrc(const char* name);
// Reads one open rc file into the store.
void ReadMwmrc(FILE* file);

// Function code of an rc function name (without "f."), compared without
// regard to the case of its ASCII letters; -1 when the name is not in the
// table. `warn` is set for names accepted but not carried out.
int launch_function_code(std::string_view name, bool* warn);
