// The terminal request service: takes the terminal's request frames, checks
// their sequence numbers, performs the requests and sends the replies, all
// on the main thread's X connection.
#pragma once

#include <cstdint>

#include "winshell/rex/rex_context.h"
#include "winshell/rex/rex_wire.h"

namespace rex {

class RequestService {
public:
    explicit RequestService(ShellContext& ctx) : ctx_(ctx) {}

    // Takes the service window found on the daemon's window, picks the
    // first sequence number and queues the hello (sent with the next
    // flush); the service stays off without a service window.
    void Hello();
    // Queues the goodbye when the service is on (sent with the next flush,
    // ahead of anything queued after it).
    void Bye();
    // One 20-byte frame from the terminal.
    void DecodeFrame(const uint8_t* frame, std::size_t size);
    // The contents of the request property.
    void DecodeProperty(const uint8_t* data, std::size_t size);

    bool on() const { return service_window_ != 0; }

private:
    void HandleRequest(const Request& request);
    void SendReply(uint8_t id, uint8_t sequence, const Bytes& reply);
    // Sends a frame at once; QueueFrame leaves it for the next flush.
    void SendFrame(const Frame& frame);
    void QueueFrame(const Frame& frame);

    ShellContext& ctx_;
    Window service_window_ = 0;
    uint8_t expected_ = 0;
    RequestAssembler assembler_;
};

}  // namespace rex
