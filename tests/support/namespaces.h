#pragma once

namespace qortest {

// Moves the calling test process (and all it starts afterwards) into a
// network namespace of its own with the loopback interface up, so fixed
// ports are private. Throws std::runtime_error on failure.
void enter_private_network();

}  // namespace qortest
