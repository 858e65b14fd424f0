// The window manager's side of the launcher protocol: a listener on TCP
// port 12345 that takes one peer's menus and bindings into the store, watches
// the connection and reports the id of every function run. qorwm itself
// starts no listener; a program that wants a peer calls these.
#pragma once

#include <cstddef>

struct MLConnection;
struct MLInputRec;

struct LaunchListenSettings {
    const char* address;  // the address listened on: loopback unless opened further
    int deadline_ms;      // the whole stream, handshake and records, must arrive within this
    size_t byte_budget;   // and be no longer than this
};
extern LaunchListenSettings ll_listen_settings;

// The connected peer, or -1.
extern int ll_sockfd;

// Makes the listening socket (close-on-exec) into *listening and sets *peer
// to -1; returns the socket, or -1 with the reason on standard error.
int ll_listen(int* listening, int* peer);
// Accepts a peer (close-on-exec); -1 on failure.
int ll_accept_connection();
// Accepts a peer on the listening socket and reads its stream into the
// store: 1 and the connection watched, or -1 and the connection closed.
int ll_read_user_config(MLConnection* conn, int listening);
// Reads a peer's handshake and records from a connected socket: 1 at the end
// record, -1 on anything that ends the stream early (with its message).
int ll_read_stream(int fd);
// Watches the peer's connection: stray bytes are dropped; at its end the
// store is torn down and read again from the rc file. Always 0.
int ll_got_unexpected_data(MLConnection* conn, MLInputRec* input);
// Sends the peer its restart id.
void ll_restart();
// Reports the id of a function about to run to the connected peer.
void ll_report_id(int item_id);
// Stops the menu service and frees the store.
void ll_cleanup();
// Stops watching the listening socket and closes it; 1.
int ll_fd_cleanup();
// Writes a 16-bit value; false when it could not be written.
bool dump_short(int fd, int value);
