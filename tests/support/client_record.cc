/*
 * Records the X protocol traffic of one client through the RECORD extension over two connections.
 * control_ creates, disables and frees the context, while data_ is handed to the asynchronous
 * enable and afterwards only read when pumping. start builds a context, enables it and pumps until
 * the start marker arrives; pump takes in what has arrived so far; stop disables the context,
 * waits for the end marker and then frees it. intercept is the Xlib callback that sets the marker
 * flags, passes each piece to the sink and frees it.
 */
#include "tests/support/client_record.h"

#include <poll.h>

#include <chrono>
#include <utility>

namespace qortest {

ClientRecord::ClientRecord(const std::string& display_name, Sink sink) : sink_(std::move(sink)) {
    control_ = XOpenDisplay(display_name.c_str());
    data_ = XOpenDisplay(display_name.c_str());
    int major = 0, minor = 0;
    // RECORD is checked on control_ only; without it control_ is cleared, so available() is false,
    // while data_ stays open until the destructor.
    if (control_ && !XRecordQueryVersion(control_, &major, &minor)) {
        XCloseDisplay(control_);
        control_ = nullptr;
    }
}

ClientRecord::~ClientRecord() {
    if (context_ && control_) {
        XRecordDisableContext(control_, context_);
        XRecordFreeContext(control_, context_);
        XSync(control_, False);
    }
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
}

void ClientRecord::intercept(XPointer self, XRecordInterceptData* data) {
    auto* record = reinterpret_cast<ClientRecord*>(self);
    if (data->category == XRecordStartOfData) record->started_ = true;
    if (data->category == XRecordEndOfData) record->ended_ = true;
    record->sink_(*data);
    XRecordFreeData(data);
}

bool ClientRecord::start(XID resource) {
    if (!available() || resource == None) return false;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->core_requests = {1, 127};
    range->ext_requests.ext_major = {128, 255};
    range->ext_requests.ext_minor = {0, 65535};
    range->core_replies = {1, 127};
    range->ext_replies.ext_major = {128, 255};
    range->ext_replies.ext_minor = {0, 65535};
    // The server turns the resource id into the client that owns it, so any of its windows names
    // it.
    XRecordClientSpec client = resource;
    context_ = XRecordCreateContext(control_, 0, &client, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    if (!context_) return false;
    started_ = ended_ = false;
    if (!XRecordEnableContextAsync(data_, context_, intercept, reinterpret_cast<XPointer>(this))) return false;
    return pump_until(started_);
}

void ClientRecord::pump() {
    if (context_) XRecordProcessReplies(data_);
}

bool ClientRecord::pump_until(const bool& flag) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        XRecordProcessReplies(data_);
        if (flag) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(data_), POLLIN, 0};
        // duration_cast truncates, so 2.7 ms left becomes 2; adding 1 makes poll wait 3 ms and not
        // wake just before the deadline.
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
}

void ClientRecord::stop() {
    if (!context_) return;
    XRecordDisableContext(control_, context_);
    // The disable must reach the server before waiting; the end marker arrives on data_ only after
    // that.
    XSync(control_, False);
    pump_until(ended_);
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
    context_ = 0;
}

}  // namespace qortest
