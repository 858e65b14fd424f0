// A frame that comes back from its icon looks as a frame in its focus state
// looks: its title bar, buttons included, is drawn in the focused look when
// it gets the focus back (click policy) and in the unfocused look otherwise.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

namespace focus_blackbox {
namespace {

struct ComebackCase {
    const char* name;
    std::vector<std::string> options;
    bool focused_after;  // the look the title bar shows once the frame is back
};

void PrintTo(const ComebackCase& c, std::ostream* out) { *out << c.name; }

class Comeback : public FocusSession, public ::testing::WithParamInterface<ComebackCase> {};

TEST_P(Comeback, TheTitleBarShowsTheLookOfItsFocusState) {
    const ComebackCase& c = GetParam();
    start_wm(c.options);
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+400+300"});
    ASSERT_NE(a.window, None);
    ASSERT_NE(b.window, None);
    // B holds the focus first: A shows the unfocused look.
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window)) << wm->stderr_text();
    barrier();
    ASSERT_TRUE(configure_request_served(display.get()));
    const std::string unfocused = title_pixels(a);
    click_client(a);
    ASSERT_TRUE(focus_becomes(a.window)) << wm->stderr_text();
    ASSERT_TRUE(qortest::wait_until([&] { return title_pixels(a) != unfocused; }, 10s));
    barrier();
    ASSERT_TRUE(configure_request_served(display.get()));
    const std::string focused = title_pixels(a);
    // The pointer leaves for the bare root, where A does not come back.
    input.move_pointer(900, 200);

    XIconifyWindow(display.get(), a.window, DefaultScreen(display.get()));
    XFlush(display.get());
    ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), a.view.frame); }, 10s));
    XMapWindow(display.get(), a.window);
    XFlush(display.get());
    ASSERT_TRUE(qortest::wait_until([&] { return viewable(display.get(), a.view.frame); }, 10s));
    const std::string& expected = c.focused_after ? focused : unfocused;
    EXPECT_TRUE(qortest::wait_until([&] { return title_pixels(a) == expected; }, 10s));
    // Nothing drawn later changes it.
    barrier();
    ASSERT_TRUE(configure_request_served(display.get()));
    EXPECT_EQ(title_pixels(a), expected);
    EXPECT_TRUE(wm->running());
}

INSTANTIATE_TEST_SUITE_P(Deiconify, Comeback,
                         ::testing::Values(ComebackCase{"ClickPolicyFocusesIt", {}, true},
                                           ComebackCase{"PointerPolicyLeavesItUnfocused", {"-kf", "pointer"}, false}),
                         [](const ::testing::TestParamInfo<ComebackCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace focus_blackbox
