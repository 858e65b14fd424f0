// Reading a client's requests and answering them in order.
#pragma once

namespace qordm {

struct ClientRec;

// Reads what the client has sent and answers every complete request.
void ReadFromClient(ClientRec *client);

// Answers the complete requests already buffered, stopping while too much
// output waits for the client to read it.  Returns 0, or -1 when the
// client has been deleted.
int ServeBufferedRequests(ClientRec *client);

// Output waiting beyond this stops request handling until it has drained:
// a client that sends without reading cannot make the daemon queue
// without limit.
constexpr unsigned kOutputHighWater = 64 * 1024;

}  // namespace qordm
