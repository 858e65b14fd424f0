// One focus change goes out in one flush: the counted server grab (when the
// focus moves) and the connection's no-flush flag are taken by the outermost
// operation and given back when it ends.
#pragma once

#include "toolkit/display/connection.h"
#include "wm/lifecycle/wm.h"

class WmFocusBatch {
public:
    explicit WmFocusBatch(bool grab) : grabbed_(grab ? wm_test_and_grab_server() : 0) {
        if (!wm_conn->no_flush) {
            wm_conn->no_flush = 1;
            took_no_flush_ = true;
        }
    }
    ~WmFocusBatch() {
        if (took_no_flush_) wm_conn->no_flush = 0;
        if (grabbed_)
            wm_ungrab_server();  // flushes
        else if (!wm_conn->no_flush)
            XFlush(wm_conn->display);
    }
    WmFocusBatch(const WmFocusBatch&) = delete;
    WmFocusBatch& operator=(const WmFocusBatch&) = delete;

private:
    int grabbed_;
    bool took_no_flush_ = false;
};
