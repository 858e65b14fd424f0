#pragma once

#include <functional>

#include "tests/support/x_types.h"

namespace qortest {

// A barrier for showing that nothing (more) happens, in place of a fixed
// wait. When it returns true, the server has handled every request sent on
// `input` (synthetic input, messages, property changes), and the client has
// taken in every event that resulted, as well as those that its own
// handling of them caused in turn: `drain_client` handles the client's
// queued events and says whether there were any. False when the client was
// still busy after `max_rounds` rounds (it never goes quiet).
bool sync_barrier(Display* input, Display* client, const std::function<bool()>& drain_client, int max_rounds = 100);

// The same, handing each of the client's queued events to `dispatch`.
bool sync_barrier(Display* input, Display* client, const std::function<void(XEvent&)>& dispatch, int max_rounds = 100);

}  // namespace qortest
