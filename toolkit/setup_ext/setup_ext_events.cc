// The setup extension's six event kinds, between the wire and XQORSetupEvent.
#include "toolkit/setup_ext/setup_ext_hooks.h"
#include "toolkit/setup_ext/setup_ext_wire.h"

using namespace setup_wire;

namespace {

// Set in byte 0 of an event that arrived through SendEvent.
constexpr std::uint8_t kSendEventBit = 0x80;

// The event kind of `type` on this display (0-5), or -1.
int event_kind(Display* display, int type) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return -1;
    // E.g. with first_event 64, type 67 gives kind 3 and type 70 gives -1.
    const int kind = type - codes->first_event;
    return kind >= 0 && kind < XQORSetupNumberEvents ? kind : -1;
}

}  // namespace

Bool setup_wire_to_event(Display* display, XEvent* event, xEvent* wire) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(wire);
    // The kind is looked up on the bare type, so a sent event decodes like any other.
    const int type = raw[0] & ~kSendEventBit;
    const int kind = event_kind(display, type);
    if (kind < 0) return False;
    auto* host = reinterpret_cast<XQORSetupEvent*>(event);
    *host = XQORSetupEvent{};
    host->type = type;
    // Xlib widens the wire's 16-bit sequence number to the full serial.
    host->serial = _XSetLastRequestRead(display, reinterpret_cast<xGenericReply*>(wire));
    host->send_event = (raw[0] & kSendEventBit) ? True : False;
    host->display = display;
    host->window = static_cast<Window>(get32(raw + 4));
    switch (kind) {
    case 1:
        host->words[0] = get32(raw + 8);
        // Bytes 12 and 13 are single bytes, so these words lie in 0-255.
        host->words[1] = raw[12];
        host->words[2] = raw[13];
        break;
    case 3:
        host->words[0] = get32(raw + 8);
        host->words[1] = get32(raw + 12);
        host->words[2] = get32(raw + 16);
        break;
    case 4: host->words[0] = get32(raw + 8); break;
    case 5:
        // Kind 5 puts its second word first on the wire; setup_event_to_wire mirrors this order.
        host->words[1] = get32(raw + 8);
        host->words[0] = get32(raw + 12);
        break;
    default:  // kinds 0 and 2 carry only the window
        break;
    }
    return True;
}

Status setup_event_to_wire(Display* display, XEvent* event, xEvent* wire) {
    const auto* host = reinterpret_cast<const XQORSetupEvent*>(event);
    const int kind = event_kind(display, host->type);
    if (kind < 0) return False;
    // Bytes that no kind writes go out as zero.
    std::uint8_t raw[sizeof(xEvent)] = {};
    // send_event goes back out as the high bit of the type byte.
    raw[0] = static_cast<std::uint8_t>(host->type | (host->send_event ? kSendEventBit : 0));
    // Only the serial's low 16 bits fit the sequence field.
    put16(raw + 2, host->serial & 0xffff);
    put32(raw + 4, host->window);
    switch (kind) {
    case 1:
        put32(raw + 8, static_cast<unsigned long>(host->words[0]));
        raw[12] = static_cast<std::uint8_t>(host->words[1]);
        raw[13] = static_cast<std::uint8_t>(host->words[2]);
        break;
    case 3:
        put32(raw + 8, static_cast<unsigned long>(host->words[0]));
        put32(raw + 12, static_cast<unsigned long>(host->words[1]));
        put32(raw + 16, static_cast<unsigned long>(host->words[2]));
        break;
    case 4: put32(raw + 8, static_cast<unsigned long>(host->words[0])); break;
    case 5:
        put32(raw + 8, static_cast<unsigned long>(host->words[1]));
        put32(raw + 12, static_cast<unsigned long>(host->words[0]));
        break;
    default: break;
    }
    // The whole 32-byte event is built locally and copied at once.
    std::memcpy(wire, raw, sizeof raw);
    return True;
}
