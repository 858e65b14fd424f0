/*
 * Tallies one client's recorded traffic. The record's callback feeds count, start zeroes the
 * tallies before recording begins, and stop ends the record before handing back the totals.
 */
#include "bench/lib/request_recorder.h"

#include <X11/Xproto.h>

namespace frames_bench {

RequestRecorder::RequestRecorder(const std::string& display_name)
    : record_(display_name, [this](const XRecordInterceptData& data) { count(data); }) {}

void RequestRecorder::count(const XRecordInterceptData& data) {
    // An empty record has no opcode byte to inspect, so it is skipped.
    if (data.data_len == 0) return;
    if (data.category == XRecordFromClient) {
        ++counts_.requests;
        if (data.data[0] < 128) ++counts_.core_requests;
    } else if (data.category == XRecordFromServer && data.data[0] == X_Reply) {
        ++counts_.replies;
    }
}

bool RequestRecorder::start(XID resource) {
    counts_ = {};
    return record_.start(resource);
}

RequestCounts RequestRecorder::stop() {
    record_.stop();
    return counts_;
}

}  // namespace frames_bench
