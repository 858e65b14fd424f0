// What one X client sends and is answered, recorded by the server through
// the RECORD extension: one connection controls the recording and a second
// one receives the recorded data, which goes to a sink piece by piece.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <functional>
#include <string>

namespace qortest {

class ClientRecord {
public:
    // Called with every piece recorded: requests, replies and the start and
    // end markers. The record frees the piece afterwards.
    using Sink = std::function<void(const XRecordInterceptData&)>;

    // Opens both connections; available() is false when the server lacks
    // RECORD or a connection cannot be opened.
    ClientRecord(const std::string& display_name, Sink sink);
    ~ClientRecord();
    ClientRecord(const ClientRecord&) = delete;
    ClientRecord& operator=(const ClientRecord&) = delete;

    bool available() const { return control_ && data_; }
    // Starts recording every request (core and extension) of the client
    // that owns `resource` (any of its windows), and the replies it gets;
    // false when recording could not start.
    bool start(XID resource);
    // Takes in what was recorded so far, so the server need not buffer it.
    void pump();
    // Ends the recording once everything recorded up to now has arrived.
    void stop();

private:
    static void intercept(XPointer self, XRecordInterceptData* data);
    bool pump_until(const bool& flag);

    Sink sink_;
    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace qortest
