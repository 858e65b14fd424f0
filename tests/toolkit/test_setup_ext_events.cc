// The setup extension's six event kinds, from the terminal's wire bytes to
// the client's records and back.
#include "tests/toolkit/setup_ext_fixture.h"
#include "toolkit/setup_ext/setup_ext_hooks.h"

namespace {

using namespace setup_test;

class SetupExtEvents : public PeerTest {
protected:
    // Has the peer send `wire` in answer to a grab request and returns it as
    // Xlib delivers it; its serial is the grab request's.
    XEvent deliver(const Bytes& wire, unsigned long* serial) {
        peer().answer(5, {wire});
        // The first call asks the server for the extension before its request.
        XQORSetupQueryExtension(display(), nullptr, nullptr);
        *serial = NextRequest(display());
        XQORSetupPushGrab(display());
        XSync(display(), False);
        XEvent event{};
        // The high bit of an event's type byte marks it as sent by a client; masking it off gives
        // the type Xlib files the event under.
        EXPECT_TRUE(XCheckTypedEvent(display(), wire[0] & 0x7f, &event));
        return event;
    }
};

// kind is the event's offset from the extension's first event code; words is what the record must
// hold after decoding.
struct EventCase {
    int kind;
    Bytes fields;  // wire bytes 8-31
    long words[3];
};

// The window goes into bytes 4-7 of the event and the fields over bytes 8 onward; message is taken
// by value, so the caller's copy is not changed.
Bytes with_fields(Message message, Window window, const Bytes& fields) {
    message.u32(4, static_cast<std::uint32_t>(window));
    Bytes wire = message;
    std::copy(fields.begin(), fields.end(), wire.begin() + 8);
    return wire;
}

TEST_F(SetupExtEvents, EveryKindIsConvertedBothWays) {
    // Kinds 0 and 2 carry no data; kind 1 carries a word and two bytes, kind 3 three words, kind 4
    // one word, and kind 5 two words that land in the record swapped.
    const EventCase cases[] = {
        {0, {}, {0, 0, 0}},           {1, words({0xdeadbeef}) + Bytes{7, 0xfe}, {0xdeadbeefL, 7, 0xfe}},
        {2, {}, {0, 0, 0}},           {3, words({1, 0x80000000, 3}), {1, 0x80000000L, 3}},
        {4, words({42}), {42, 0, 0}}, {5, words({0x50, 0x60}), {0x60, 0x50, 0}},
    };
    // Each case runs twice, with the sent flag clear and then set, and the flag must show in
    // send_event.
    for (bool sent : {false, true}) {
        for (const EventCase& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (sent ? ", sent" : ""));
            const Bytes wire = with_fields(Message::event(c.kind, sent), 0x00c00017, c.fields);
            unsigned long serial = 0;
            XEvent event = deliver(wire, &serial);
            const auto& setup = reinterpret_cast<const XQORSetupEvent&>(event);
            EXPECT_EQ(setup.type, setup_peer::kFirstEvent + c.kind);
            EXPECT_EQ(setup.serial, serial);
            EXPECT_EQ(setup.send_event, sent ? True : False);
            EXPECT_EQ(setup.display, display());
            EXPECT_EQ(setup.window, 0x00c00017u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(setup.words[i], c.words[i]) << "word " << i;

            xEvent back{};
            ASSERT_EQ(setup_event_to_wire(display(), &event, &back), True);
            // The event made back from the record matches the original bytes except bytes 2-3,
            // which hold the low 16 bits of the serial: serial 0x1234 gives 0x34 then 0x12.
            Bytes expected = wire;
            expected[2] = static_cast<std::uint8_t>(serial & 0xff);       // the peer's sequence number,
            expected[3] = static_cast<std::uint8_t>(serial >> 8 & 0xff);  // in the host's order
            EXPECT_EQ(setup_peer::hex(Bytes(reinterpret_cast<std::uint8_t*>(&back),
                                            reinterpret_cast<std::uint8_t*>(&back) + sizeof back)),
                      setup_peer::hex(expected));
        }
    }
    expect_in_step();
}

// Bytes a kind does not carry stay out of the record.
TEST_F(SetupExtEvents, OnlyTheKindsFieldsAreTaken) {
    // Each byte is distinct, so a word read from the wrong place is noticed: bytes 8-11, a0 a1 a2
    // a3, read as 0xa3a2a1a0 in host order.
    Bytes noise(24);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(0xa0 + i);
    for (int kind : {0, 2, 4}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        unsigned long serial = 0;
        XEvent event = deliver(with_fields(Message::event(kind), 1, noise), &serial);
        const auto& setup = reinterpret_cast<const XQORSetupEvent&>(event);
        EXPECT_EQ(setup.words[0], kind == 4 ? 0xa3a2a1a0L : 0);
        EXPECT_EQ(setup.words[1], 0);
        EXPECT_EQ(setup.words[2], 0);
    }
}

TEST_F(SetupExtEvents, TheHooksCoverTheSixEventCodesOnly) {
    int first_event = 0, first_error = 0;
    ASSERT_EQ(XQORSetupQueryExtension(display(), &first_event, &first_error), 1);
    EXPECT_EQ(first_event, setup_peer::kFirstEvent);
    EXPECT_EQ(first_error, setup_peer::kFirstError);
    for (int type = first_event; type < first_event + XQORSetupNumberEvents; ++type) {
        // event_vec and wire_vec are Xlib's per-display tables of event converters; each of the
        // extension's codes must point at the two hooks.
        EXPECT_EQ(display()->event_vec[type], setup_wire_to_event) << type;
        EXPECT_EQ(display()->wire_vec[type], setup_event_to_wire) << type;
    }
    // One code just below the range and one just above it: the hooks must decline both.
    for (int type : {first_event - 1, first_event + XQORSetupNumberEvents}) {
        SCOPED_TRACE("type " + std::to_string(type));
        xEvent wire{};
        wire.u.u.type = static_cast<BYTE>(type);
        XEvent event{};
        EXPECT_EQ(setup_wire_to_event(display(), &event, &wire), False);
        event.type = type;
        EXPECT_EQ(setup_event_to_wire(display(), &event, &wire), False);
    }
}

}  // namespace
