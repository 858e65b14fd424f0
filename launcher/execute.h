// Starting a command for f.exec, on the window manager's side and the
// peer's alike.
#pragma once

#include <string>

// The display commands are started on ("-display" of the window manager,
// "-d" of the peer), or null for $DISPLAY; read when the first command starts.
extern const char* ll_command_display;

// Starts the command through the shell with DISPLAY set for the store's
// screen; the caller does not wait for it.
void execute(const char* command);
// The DISPLAY entry a command gets: "DISPLAY=" and the display name with its
// screen number replaced by `screen`; empty for a name without a colon.
std::string ll_display_entry(const char* display_name, int screen);
