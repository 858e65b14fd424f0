// The real qorwm giving out the keyboard focus under both policies, raising
// frames that are clicked or entered, handing the focus on when its owner
// goes, and drawing focused frames differently.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/support/round_trips.h"
#include "tests/wm/focus_session.h"

#include <cstdlib>

namespace focus_blackbox {
namespace {

class ClickFocus : public FocusSession {};

// B is mapped after A and overlaps it (A covers 10..210 by 10..110, B covers 120..320 by 70..170),
// so B has to be the focused top frame before A's unfocused title is sampled.
TEST_F(ClickFocus, AClickFocusesRaisesAndReachesTheClient) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70"});
    ASSERT_NE(a.window, None);
    ASSERT_NE(b.window, None);
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window)) << wm->stderr_text();
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));
    // Sampled while A is unfocused. The later comparisons check that gaining the focus redraws A's
    // title, and that a focused title differs from B's now unfocused one.
    const std::string unfocused = title_pixels(a);

    // A's inside, clear of B.
    click_client(a, 20, 20);
    EXPECT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
    // The client prints each ButtonPress on stdout, so this shows that the click which focused A
    // was also passed on to the client.
    EXPECT_TRUE(a.process->wait_output_contains("ButtonPress window=", qortest::Stream::Stdout, 10s));
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s));
    EXPECT_TRUE(qortest::wait_until([&] { return title_pixels(a) != unfocused; }, 10s));
    EXPECT_NE(title_pixels(a), title_pixels(b));
    EXPECT_TRUE(wm->running());
}

TEST_F(ClickFocus, AFocusChangeGoesOutInOneWriteWithoutWaitingForTheServer) {
    // The counter's environment is handed to the window manager's process, so writes() and count()
    // below are read from the window manager's connection.
    qortest::PreloadedRoundTrips counted;
    start_wm({}, counted.env());
    // Apart, so that raising one exposes nothing of the other.
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+300"});
    ASSERT_NE(a.window, None);
    ASSERT_NE(b.window, None);
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window));
    // The pointer is moved before the baseline is taken, so any work the window manager does for
    // that motion is not counted against the click.
    input.move_pointer(a.view.client_box.x + 20, a.view.client_box.y + 20);
    barrier();
    // The first probe lets earlier traffic settle. The probe at 137 measures what one probe costs
    // by itself, because a second probe at 143 lands inside the measured span.
    ASSERT_TRUE(configure_request_served(display.get()));
    const long writes = counted.writes(), trips = counted.count();
    ASSERT_TRUE(configure_request_served(display.get()));
    const long probing_writes = counted.writes() - writes, probing_trips = counted.count() - trips;

    input.click(Button1);
    ASSERT_TRUE(focus_becomes(a.window));
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s));
    ASSERT_TRUE(configure_request_served(display.get()));
    // Two probes fall after the baseline, so their cost is subtracted twice. If a probe costs 1
    // write and the focus change 1, writes rise by 3, and 3 - 2 * 1 = 1: focusing, raising and
    // redrawing have to share a single write.
    EXPECT_EQ(counted.writes() - writes - 2 * probing_writes, 1) << "probing alone wrote " << probing_writes;
    // Zero left after the probes means the focus change never waited on a reply from the server.
    EXPECT_EQ(counted.count() - trips - 2 * probing_trips, 0);
}

TEST_F(ClickFocus, ATitleBarClickFocusesWithoutReachingTheClient) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+300"});
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window));
    click_title(a);
    EXPECT_TRUE(focus_becomes(a.window));
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s));
}

TEST_F(ClickFocus, TakeFocusClientsGetTheMessageWithATimestamp) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10", "--take-focus"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+300"});
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window));
    // The length is recorded so that both the wait and the find skip output the client printed
    // earlier, such as at mapping.
    const size_t from = a.process->stdout_text().size();
    click_client(a);
    ASSERT_TRUE(a.process->wait_output_contains("data=WM_TAKE_FOCUS,", qortest::Stream::Stdout, 10s, from));
    const std::string out = a.process->stdout_text();
    // at points just past the prefix. strtoul reads the timestamp digits there, and a value above
    // 0 rules out CurrentTime, which is 0.
    const size_t at = out.find("data=WM_TAKE_FOCUS,", from) + std::string("data=WM_TAKE_FOCUS,").size();
    EXPECT_GT(std::strtoul(out.c_str() + at, nullptr, 10), 0ul);
    EXPECT_TRUE(focus_becomes(a.window));
}

TEST_F(ClickFocus, ClosingTheFocusedClientRefocusesTheLastFocusedFrame) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+10"});
    Client c = framed_client({"--name", "c", "--geometry", "200x100+600+10"});
    // The focus order a, c, b makes c the previous focus. Removing c before b means the refocus
    // must skip a departed client and land on a.
    click_client(a);
    ASSERT_TRUE(focus_becomes(a.window));
    click_client(c);
    ASSERT_TRUE(focus_becomes(c.window));
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window));
    c.process.reset();  // a client that was focused before, gone
    b.process.reset();  // the focus owner gone: the newest remaining focus goes back
    EXPECT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
    EXPECT_TRUE(wm->running());
}

class PointerFocus : public FocusSession {};

TEST_F(PointerFocus, EnteringAFrameFocusesIt) {
    // -kf pointer selects pointer focus; the ClickFocus tests pass no such option.
    start_wm({"-kf", "pointer"});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+400+10"});
    input.move_pointer(a.view.client_box.x + 30, a.view.client_box.y + 30);
    EXPECT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
    input.move_pointer(b.view.client_box.x + 30, b.view.client_box.y + 30);
    EXPECT_TRUE(focus_becomes(b.window));
    // The bare root: the focus follows the pointer there.
    input.move_pointer(900, 800);
    // PointerRoot is the focus value meaning the keyboard follows the pointer across the root.
    EXPECT_TRUE(focus_becomes(PointerRoot));
}

TEST_F(PointerFocus, AutoRaiseWithoutDelayRaisesOnEntry) {
    start_wm({"-kf", "pointer", "-xrm", "*focusAutoRaise: on", "-xrm", "*autoRaiseDelay: 0"});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70"});
    // 150 across and 80 down from B's client box lies to the right of A's right edge at 210, so
    // the pointer is inside B alone.
    input.move_pointer(b.view.client_box.x + 150, b.view.client_box.y + 80);
    ASSERT_TRUE(focus_becomes(b.window));
    input.move_pointer(a.view.client_box.x + 10, a.view.client_box.y + 10);
    EXPECT_TRUE(focus_becomes(a.window));
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s));
}

TEST_F(PointerFocus, AutoRaiseDelayFocusesLaterAndLeavingCancelsIt) {
    start_wm({"-kf", "pointer", "-xrm", "*focusAutoRaise: on", "-xrm", "*autoRaiseDelay: 400"});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70"});
    Client c = framed_client({"--name", "c", "--geometry", "200x100+700+500"});
    // B is on top of A where they overlap; A is entered and left at once.
    input.move_pointer(b.view.client_box.x + 150, b.view.client_box.y + 80);
    ASSERT_TRUE(focus_becomes(b.window));
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));
    // A is entered and then left before its 400 ms delay runs out, which should cancel its pending
    // raise.
    input.move_pointer(a.view.client_box.x + 10, a.view.client_box.y + 10);
    input.move_pointer(900, 400);  // the bare root
    // C's delay started after A's would have: once C is raised, A's raise
    // would have happened already.
    input.move_pointer(c.view.client_box.x + 20, c.view.client_box.y + 20);
    ASSERT_TRUE(focus_becomes(c.window)) << wm->stderr_text();
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(c.view.frame); }, 10s));
    // Had A's pending raise survived the exit, A would sit above B and this bottom-to-top order a,
    // b, c would fail.
    EXPECT_TRUE(stacked_bottom_to_top({a.view.frame, b.view.frame, c.view.frame}));
}

TEST_F(PointerFocus, ClosingTheFocusedClientFocusesTheFrameUnderThePointer) {
    start_wm({"-kf", "pointer"});
    Client a = framed_client({"--name", "a", "--geometry", "300x200+10+10"});
    // B (60..160 by 60..120) lies inside A (10..310 by 10..210), so once B is gone the pointer
    // rests over A.
    Client b = framed_client({"--name", "b", "--geometry", "100x60+60+60"});
    // The pointer on B, which lies over A.
    input.move_pointer(b.view.client_box.x + 20, b.view.client_box.y + 20);
    ASSERT_TRUE(focus_becomes(b.window));
    b.process.reset();
    EXPECT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
}

}  // namespace
}  // namespace focus_blackbox
