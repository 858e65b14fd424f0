// Descriptor bookkeeping, the listening socket and the one wait of the daemon.
#pragma once

#include <ctime>

namespace qordm {

struct ClientRec;

extern int request_fd;

void addFD(int fd);          // wait on fd for reading
void removeFD(int fd);       // stop waiting on fd
void waitOnReadFD(int fd);   // wait for reading only
void waitOnWriteFD(int fd);  // wait for writing only
void CloseFD(int fd);

// 0 with the socket in request_fd and waited on, -1 (logged) on failure.
int CreateListenSocket(int port);

// Waits once (at most 30 s), accepts one new connection and serves the
// clients that are ready; returns the time taken right after the wait.
time_t ProcessClients();

// 1: output drained; 0: bytes remain; -1: write failed, client deleted.
int writeDataToClient(ClientRec* client);

// Called whenever a client has gone: a descriptor is free again.
void ClientGone();

}  // namespace qordm
