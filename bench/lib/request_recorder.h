// Counts the X requests some clients send, and the replies they get,
// through the RECORD extension: one connection controls the recording and
// a second one receives the recorded data.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <string>

namespace frames_bench {

struct RequestCounts {
    long requests = 0;       // all requests, extensions' included
    long core_requests = 0;  // major opcode below 128
    long replies = 0;        // requests that waited for an answer
};

class RequestRecorder {
public:
    // Opens both connections; available() is false when the server lacks
    // RECORD or a connection cannot be opened.
    explicit RequestRecorder(const std::string& display_name);
    ~RequestRecorder();
    RequestRecorder(const RequestRecorder&) = delete;
    RequestRecorder& operator=(const RequestRecorder&) = delete;

    bool available() const { return control_ && data_; }
    // Starts recording the client that owns `resource` (any of its
    // windows); false when recording could not start.
    bool start(XID resource);
    // Takes in what was recorded so far, so the server need not buffer it.
    void pump();
    // Ends the recording once everything recorded up to now has arrived.
    RequestCounts stop();

private:
    static void intercept(XPointer self, XRecordInterceptData* data);
    bool pump_until(const bool& flag);

    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    RequestCounts counts_;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace frames_bench
