// The launcher peer: reads an rc file into its own store, sends the store to
// the window manager of a display over the launcher protocol, and runs the
// functions whose ids the window manager reports back.
#pragma once

// The peer program: options "-f file", "-d display", "-h host". Never returns.
[[noreturn]] void launcher_main(int argc, char** argv);
// Connects to the host's window manager, sends the store and serves ids.
[[noreturn]] void dump_stream(const char* host);
// Runs a function on the peer's side; 1.
int execute_function(int function, const char* argument);
// Starts the peer again with the arguments it was started with.
[[noreturn]] void restart_launcher();
void close_connection();
// A connected socket to the host's listener, or -1 with the reason printed.
int lp_open_connection(const char* host);
// Runs the function of the binding or item with this id.
void lp_dispatch_id(int id);
