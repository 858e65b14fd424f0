// Reading a client's requests and answering them in order.
#pragma once

namespace qordm {

struct ClientRec;

// Reads what the client has sent and answers every complete request.
void ReadFromClient(ClientRec* client);

// Answers the complete requests already buffered, stopping while too much
// output waits for the client to read it.  Returns 0, or -1 when the
// client is finished: deleted, or closing once its replies are sent.
int ServeBufferedRequests(ClientRec* client);

// Ends the client's connection once every reply queued for it has been
// written: at once when nothing waits, else when its socket takes the rest.
void CloseWhenSent(ClientRec* client);

// Output waiting beyond this stops request handling until it has drained:
// a client that sends without reading cannot make the daemon queue
// without limit.
constexpr unsigned kOutputHighWater = 64 * 1024;

}  // namespace qordm
