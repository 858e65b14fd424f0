/*
 * Runs the request side of the terminal protocol over X. Frames arrive as client messages or as a
 * property, the assembler rebuilds a request, and HandleRequest checks its sequence number,
 * dispatches it and sends the reply to the service window, as frames or, when long, through the
 * reply property. Hello must run after FindDaemonWindow has set daemon_service; until then, or
 * while that window is 0, nothing is sent.
 */
#include "winshell/rex/rex_service.h"

#include <X11/Xatom.h>
#include <sys/random.h>

#include <cstring>

#include "winshell/rex/rex_dispatch.h"

namespace rex {

void RequestService::Hello() {
    // The first sequence number comes from an unpredictable source.
    uint8_t first = 0;
    // If getrandom fails, the low byte of a stack address is used instead.
    if (getrandom(&first, 1, 0) != 1) first = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(&first));
    expected_ = first;
    service_window_ = ctx_.daemon_service;
    // Goes out with the rest of the start-up requests.
    if (on()) QueueFrame(ControlFrame(kControlHello, expected_, static_cast<uint32_t>(ctx_.own)));
}

void RequestService::Bye() {
    if (on()) QueueFrame(ControlFrame(kControlBye, expected_, static_cast<uint32_t>(ctx_.own)));
}

void RequestService::DecodeFrame(const uint8_t* frame, std::size_t size) {
    if (size < 20) return;
    if (auto request = assembler_.TakeFrame(frame)) HandleRequest(*request);
}

void RequestService::DecodeProperty(const uint8_t* data, std::size_t size) {
    if (auto request = assembler_.TakeProperty(data, size)) HandleRequest(*request);
}

void RequestService::HandleRequest(const Request& request) {
    // A request out of sequence is dropped without a reply, and expected_ does not move.
    if (request.sequence != expected_) return;
    // The count wraps from 254 to 0, so 255 never appears; the advanced value is the one sent with
    // the reply.
    expected_ = static_cast<uint8_t>((expected_ + 1) % 255);
    Bytes reply = RexDispatch(request.bytes, ctx_.env);
    // A reply too long for the property is answered with an error.
    if (reply.size() > kMaxReply) reply = RexErrorReply(34);
    SendReply(request.id, expected_, reply);
}

void RequestService::SendReply(uint8_t id, uint8_t sequence, const Bytes& reply) {
    if (!on()) return;
    // Replies up to kMaxFramedReply go as frames; a longer one is written whole to the reply-data
    // property on the own window and announced by a long-reply frame naming that window.
    if (reply.size() <= kMaxFramedReply) {
        for (const Frame& frame : ReplyFrames(id, sequence, reply)) SendFrame(frame);
        return;
    }
    Bytes data = ReplyProperty(id, sequence, reply);
    XChangeProperty(ctx_.dpy, ctx_.own, ctx_.atoms[kAtomRepData], XA_STRING, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    SendFrame(ControlFrame(kControlLongReply, expected_, static_cast<uint32_t>(ctx_.own)));
}

void RequestService::SendFrame(const Frame& frame) {
    QueueFrame(frame);
    XFlush(ctx_.dpy);
}

void RequestService::QueueFrame(const Frame& frame) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = service_window_;
    event.xclient.message_type = XA_CUT_BUFFER0;
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, frame.data(), frame.size());
    // An event mask of 0 delivers the event to the client that created the service window.
    XSendEvent(ctx_.dpy, service_window_, False, 0, &event);
}

}  // namespace rex
