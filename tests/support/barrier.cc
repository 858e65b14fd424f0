#include "tests/support/barrier.h"

#include <X11/Xlib.h>

namespace qortest {

bool sync_barrier(Display* input, Display* client, const std::function<bool()>& drain_client, int max_rounds) {
    if (input && input != client) XSync(input, False);
    for (int round = 0; round < max_rounds; ++round) {
        // After the reply to XSync every event that the server's handling
        // of the client's requests produced is in the client's queue.
        XSync(client, False);
        if (!drain_client()) return true;
    }
    return false;
}

bool sync_barrier(Display* input, Display* client, const std::function<void(XEvent&)>& dispatch, int max_rounds) {
    return sync_barrier(
        input, client,
        [&] {
            bool any = false;
            while (XEventsQueued(client, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(client, &event);
                dispatch(event);
                any = true;
            }
            return any;
        },
        max_rounds);
}

}  // namespace qortest
