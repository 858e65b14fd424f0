// The menu timer a click on the focused icon starts: its delay is the
// connection's menu delay as the resources gave it, 0 included.
#include "tests/wm/wm_in_process.h"
#include "wm/icon/icon.h"

namespace wm_in_process {
namespace {

struct DelayCase {
    int menu_delay;          // milliseconds, as read from "menuDelay"
    unsigned long interval;  // of the timer started
};

class IconMenuTimer : public WmInProcess, public testing::WithParamInterface<DelayCase> {};

TEST_P(IconMenuTimer, RunsForTheMenuDelay) {
    auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    frame->class_rec = wmFrameClassPtr;
    frame->connection = wm_conn;
    frame->state = WM_STATE_ICONIC;
    frame->frame_flags = WM_FRAME_ROOT_ICON;
    WmIconObject icon{};
    icon.class_rec = wmIconClassPtr;
    icon.parent = frame;
    frame->icon = &icon;
    wm_conn->common.menuDelay = GetParam().menu_delay;

    wm_icon_start_menu_timer(&icon);
    ASSERT_NE(icon.menu_timer, nullptr);
    EXPECT_EQ(icon.menu_timer->interval, GetParam().interval);
    EXPECT_EQ(screen->menu_timer_icon, &icon);

    wm_icon_cancel_menu_timer(1);
    EXPECT_EQ(icon.menu_timer, nullptr);
    std::free(frame);
}

// A negative delay (the resources never give one) would be a timer weeks
// away, during which every press on the icon counted as a double click.
INSTANTIATE_TEST_SUITE_P(Delays, IconMenuTimer,
                         testing::Values(DelayCase{100, 100}, DelayCase{350, 350}, DelayCase{0, 0}, DelayCase{-1, 0}),
                         [](const testing::TestParamInfo<DelayCase>& info) {
                             const int delay = info.param.menu_delay;
                             return (delay < 0 ? "Minus" : "") + std::to_string(delay < 0 ? -delay : delay) + "ms";
                         });

}  // namespace
}  // namespace wm_in_process
