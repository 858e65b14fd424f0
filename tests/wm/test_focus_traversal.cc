// Moving the focus along the root list (the Tab traversal), with the bell
// when no other window takes it, and the root list and focus ring kept as
// frames come, take the focus and go.
#include "tests/wm/wm_in_process.h"

#include <cstdlib>
#include <vector>

#include "tests/support/probes.h"
#include "wm/focus/focus.h"

namespace {

using namespace wm_in_process;
using namespace std::chrono_literals;

class FocusTraversal : public WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        if (HasFatalFailure()) return;
        screen->monochrome = 1;  // no colormaps to install
        wm_resources.keyboardFocusPolicy = WM_FOCUS_CLICK;
        for (WmFrame*& frame : frames) {
            frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
            frame->connection = wm_conn;
            frame->class_rec = wmFrameClassPtr;
            frame->window = make_window(0, 0);
            frame->inner = frame->client = frame->window;
            frame->state = WM_STATE_NORMAL;
            XMapWindow(display, frame->window);
            wm_window_link_root_list(frame);  // the newest first: c, b, a
        }
        XSync(display, False);
    }

    void TearDown() override {
        for (WmFrame* frame : frames) std::free(frame);
        WmInProcess::TearDown();
    }

    // The root list from first to last, by frame number.
    std::vector<int> root_list() {
        std::vector<int> order;
        for (MLObject* object = screen->root_list_first; object; object = object->next_sibling)
            for (int i = 0; i < 3; ++i)
                if (object == frames[i]) order.push_back(i);
        return order;
    }

    std::vector<int> focus_ring() {
        std::vector<int> order;
        for (WmFrame* frame = screen->focus_ring; frame; frame = frame->focus_next)
            for (int i = 0; i < 3; ++i)
                if (frame == frames[i]) order.push_back(i);
        return order;
    }

    WmFrame* frames[3] = {};
};

TEST_F(FocusTraversal, TabWrapsForwardAndBackwardAndSkipsWhatRefuses) {
    ASSERT_EQ(root_list(), (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(wm_window_focus(frames[1], 0, CurrentTime, 1, 0), 1);
    EXPECT_EQ(wm_window_focus(frames[1], 0, CurrentTime, 1, 0), 0);  // already there
    wm_window_shift_focus(1);
    EXPECT_EQ(screen->focus_owner, frames[0]);
    wm_window_shift_focus(1);  // from the last to the first
    EXPECT_EQ(screen->focus_owner, frames[2]);
    wm_window_shift_focus(0);  // from the first back to the last
    EXPECT_EQ(screen->focus_owner, frames[0]);
    frames[1]->state = WM_STATE_ICONIC;  // an iconic frame is passed over
    wm_window_shift_focus(0);
    EXPECT_EQ(screen->focus_owner, frames[2]);
    EXPECT_EQ(focus_ring(), (std::vector<int>{2, 0, 1}));
    // Taken out of the lists, a frame is no longer stepped to.
    wm_window_unlink_root_list(frames[0]);
    wm_window_remq_focus_ring(frames[0]);
    EXPECT_EQ(root_list(), (std::vector<int>{2, 1}));
    EXPECT_EQ(focus_ring(), (std::vector<int>{2, 1}));
}

TEST_F(FocusTraversal, NothingElseToFocusRingsTheBellOnce) {
    qortest::BellCounter bells(server.display_name());
    ASSERT_EQ(wm_window_focus(frames[0], 0, CurrentTime, 1, 0), 1);
    frames[1]->blocked_by = frames[0];
    frames[2]->state = WM_STATE_ICONIC;
    wm_window_shift_focus(1);
    XFlush(display);  // as the main loop does before it waits
    EXPECT_EQ(screen->focus_owner, frames[0]);
    EXPECT_TRUE(bells.wait_for(1, 5s));
    XSync(display, False);
    EXPECT_EQ(bells.count(), 1);
}

TEST_F(FocusTraversal, ASystemModalFrameKeepsTheFocusAndRefocusReturnsToIt) {
    qortest::BellCounter bells(server.display_name());
    frames[2]->input_mode = MLMotifSystemModal;
    screen->system_modal_first = screen->system_modal_last = frames[2];
    ASSERT_EQ(wm_window_focus(frames[2], 0, CurrentTime, 1, 0), 1);
    EXPECT_EQ(wm_window_focus(frames[0], 0, CurrentTime, 1, 0), 0);
    wm_window_shift_focus(1);
    XFlush(display);
    EXPECT_EQ(screen->focus_owner, frames[2]);
    EXPECT_TRUE(bells.wait_for(1, 5s));
    wm_window_unfocus(frames[2], 1);
    EXPECT_EQ(screen->focus_owner, nullptr);
    wm_window_refocus_head(CurrentTime);
    EXPECT_EQ(screen->focus_owner, frames[2]);
    screen->system_modal_first = screen->system_modal_last = nullptr;
}

TEST_F(FocusTraversal, ABlockedFrameRefusesAndUnderThePointerPolicyTakesTheFocusAway) {
    ASSERT_EQ(wm_window_focus(frames[0], 0, CurrentTime, 1, 0), 1);
    wm_window_block(frames[1], frames[0], 0);
    EXPECT_EQ(wm_window_focus(frames[1], 0, CurrentTime, 1, 0), 0);
    EXPECT_EQ(screen->focus_owner, frames[0]);
    wm_resources.keyboardFocusPolicy = WM_FOCUS_POINTER;
    EXPECT_EQ(wm_window_focus(frames[1], 0, CurrentTime, 1, 0), 0);
    EXPECT_EQ(screen->focus_owner, nullptr);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, static_cast<Window>(PointerRoot));
    wm_window_unblock(frames[1], frames[0], 0);
    EXPECT_EQ(frames[1]->blocked_by, nullptr);
    EXPECT_EQ(wm_window_focus(frames[1], 0, CurrentTime, 1, 0), 1);
}

}  // namespace
