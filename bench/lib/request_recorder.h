// Counts the X requests some clients send, and the replies they get, from
// what the server records of them.
#pragma once

#include <string>

#include "tests/support/client_record.h"

namespace frames_bench {

struct RequestCounts {
    long requests = 0;       // all requests, extensions' included
    long core_requests = 0;  // major opcode below 128
    long replies = 0;        // requests that waited for an answer
};

class RequestRecorder {
public:
    explicit RequestRecorder(const std::string& display_name);

    // False when the server lacks RECORD or a connection cannot be opened.
    bool available() const { return record_.available(); }
    // Starts counting the client that owns `resource` (any of its
    // windows); false when recording could not start.
    bool start(XID resource);
    // Takes in what was recorded so far, so the server need not buffer it.
    void pump() { record_.pump(); }
    // Ends the recording once everything recorded up to now has arrived.
    RequestCounts stop();

private:
    void count(const XRecordInterceptData& data);

    RequestCounts counts_;
    qortest::ClientRecord record_;
};

}  // namespace frames_bench
