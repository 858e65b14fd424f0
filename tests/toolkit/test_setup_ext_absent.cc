// On a stock X server the setup extension is absent: the query says so
// silently, every request reports it missing and sends nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/peers/setup_peer.h"
#include "tests/support/display.h"
#include "tests/support/xvfb.h"
#include "tests/support/capture.h"
#include "toolkit/setup_ext/setup_ext.h"
#include "toolkit/setup_ext/setup_ext_hooks.h"

namespace {

class SetupExtAbsent : public ::testing::Test {
protected:
    // Declared before display_, so the server is started before display_'s initializer opens a
    // connection to it; members are destroyed in reverse order, so the connection closes before
    // the server goes.
    qortest::Xvfb xvfb_;
    qortest::DisplayPtr display_ = xvfb_.open();
    Display* display() const { return display_.get(); }
};

TEST_F(SetupExtAbsent, TheQuerySaysAbsentAndPrintsNothing) {
    qortest::StderrCapture capture;
    // Both outputs start at -7 so the checks below can tell whether the query wrote to them; when
    // the extension is absent, it must leave them as they were.
    int first_event = -7, first_error = -7;
    EXPECT_EQ(XQORSetupQueryExtension(display(), &first_event, &first_error), 0);
    // A second query, with null out-pointers, must give the same answer and likewise print
    // nothing.
    EXPECT_EQ(XQORSetupQueryExtension(display(), nullptr, nullptr), 0);
    EXPECT_EQ(first_event, -7);
    EXPECT_EQ(first_error, -7);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SetupExtAbsent, EveryCallReportsTheExtensionMissing) {
    XQORSetupXAttributes x{};
    XQORSetupAttributes attributes{};
    XQORSetupClientData client;
    XQORSetupXDMCPInfo info;
    long words[4] = {};
    int count = -1;
    long* clients = nullptr;
    unsigned short a = 1, b = 2;
    unsigned char* data = nullptr;
    // Each entry pairs a trace label with a lambda that makes one request and folds its result to
    // long; the two calls that return a pointer map it to 1 or 0, so a null list also counts as 0.
    const std::pair<const char*, std::function<long(Display*)>> calls[] = {
        {"query version", [&](Display* d) { return XQORSetupQueryVersion(d, &count, &count); }},
        {"change X attributes", [&](Display* d) { return XQORSetupChangeXAttributes(d, 1, &x); }},
        {"get X attributes", [&](Display* d) { return XQORSetupGetXAttributes(d, 1, &x); }},
        {"change setup attributes",
         [&](Display* d) { return XQORSetupChangeSetupAttributes(d, 0, 0x220, &attributes); }},
        {"push grab", [](Display* d) { return XQORSetupPushGrab(d); }},
        {"pop grab", [](Display* d) { return XQORSetupPopGrab(d); }},
        {"destroy client", [](Display* d) { return XQORSetupDestroyClient(d, 1); }},
        {"set LEDs", [&](Display* d) { return XQORSetupSetLEDs(d, 1, words); }},
        {"get LEDs", [&](Display* d) { return XQORSetupGetLEDs(d, &count, words, 4); }},
        {"change access", [](Display* d) { return XQORSetupChangeAccess(d, 1); }},
        {"list clients", [&](Display* d) { return XQORSetupListClients(d, 0, &count, &clients); }},
        {"query client", [&](Display* d) { return XQORSetupQueryClient(d, 1, 3, &client); }},
        {"list authorization protocols",
         [&](Display* d) { return XQORSetupListAuthorizationProtocols(d, &count) ? 1L : 0L; }},
        {"get XDMCP info", [&](Display* d) { return XQORSetupGetXDMCPInfo(d, &info); }},
        {"list connection addresses",
         [&](Display* d) { return XQORSetupListConnectionAddresses(d, &count) ? 1L : 0L; }},
        {"reset server", [](Display* d) { return XQORSetupResetServer(d, 0); }},
        {"change magic windows", [](Display* d) { return XQORSetupChangeMagicWindows(d, 7, 1, 2, 3); }},
        {"get magic windows", [&](Display* d) { return XQORSetupGetMagicWindows(d, 3, words, words + 1); }},
        {"add X authorization", [](Display* d) { return XQORSetupAddXAuthorization(d, 0, 1, "n", 1, "d"); }},
        {"click keyboard", [](Display* d) { return XQORSetupClickKeyboard(d, 1); }},
        {"ring bell", [](Display* d) { return XQORSetupRingBell(d, 1, 2, 3); }},
        {"change key repeat", [&](Display* d) { return XQORSetupChangeKeyRepeat(d, &a, &b, 0); }},
        {"get window background",
         [&](Display* d) { return XQORSetupGetWindowBackground(d, 0, words, words + 1, words + 2); }},
        {"send config data", [&](Display* d) { return XQORSetupSendConfigData(d, "abcd", 4, &data, &count); }},
    };
    // Installed before any call, so a protocol error caused by a request that did reach the server
    // would be seen by trap.sync() at the end.
    qortest::ErrorTrap trap(display());
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        // A fresh capture for each call, so each call's own message is checked rather than one
        // left by an earlier call.
        qortest::StderrCapture capture;
        EXPECT_EQ(call(display()), 0);
        EXPECT_NE(capture.text().find("\"QOR-SETUP\" missing"), std::string::npos) << capture.text();
    }
    // The failed calls wrote nothing through these pointers: a and b keep 1 and 2, and clients
    // stays null.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(clients, nullptr);
    EXPECT_EQ(client.address, nullptr);
    EXPECT_EQ(info.addresses, nullptr);
    // Nothing reached the server: it saw no request it would refuse.
    EXPECT_EQ(trap.sync(), 0);
}

TEST_F(SetupExtAbsent, EventsAreNotConverted) {
    qortest::StderrCapture capture;
    xEvent wire{};
    wire.u.u.type = 120;
    XEvent event{};
    // Unlike the query, the conversion hooks report the missing extension, and they refuse both
    // directions for an event of type 120.
    EXPECT_EQ(setup_wire_to_event(display(), &event, &wire), False);
    event.type = 120;
    EXPECT_EQ(setup_event_to_wire(display(), &event, &wire), False);
    EXPECT_NE(capture.text().find("\"QOR-SETUP\" missing"), std::string::npos);
}

// A display's record goes with it: a later display, even at the same
// address, is asked afresh.
TEST_F(SetupExtAbsent, ARecordDoesNotOutliveItsDisplay) {
    // The peer offers a display name of its own whose display has the extension; xvfb_'s display
    // does not.
    qortest::SetupPeer peer(xvfb_);
    // Two rounds, so each display is opened after one of the other kind was closed; an answer kept
    // from a closed display would show up here as a wrong result.
    for (int round = 0; round < 2; ++round) {
        Display* with = XOpenDisplay(peer.display_name().c_str());
        ASSERT_NE(with, nullptr);
        EXPECT_EQ(XQORSetupQueryExtension(with, nullptr, nullptr), 1);
        XCloseDisplay(with);
        Display* without = XOpenDisplay(xvfb_.display_name().c_str());
        ASSERT_NE(without, nullptr);
        EXPECT_EQ(XQORSetupQueryExtension(without, nullptr, nullptr), 0);
        XCloseDisplay(without);
    }
}

}  // namespace
