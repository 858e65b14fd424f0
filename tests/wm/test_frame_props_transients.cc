// WM_TRANSIENT_FOR and the leader/transient links: which frames become
// transients, which leader they get, and lists and chains that stay whole.
#include "tests/wm/frame_props_fixture.h"

namespace frame_props {
namespace {

using PropsTransients = FramePropsTest;

// What the client's WM_TRANSIENT_FOR names in a row: no property, the client itself, the managed
// leader, a fresh unmanaged window, or the root.
enum class Names { Nothing, Self, Managed, Unmanaged, Root };

struct TransientCase {
    const char* name;
    Names names;
    bool fake_transients;
    bool transient;
    bool led;
};

// A hint naming a managed client makes the frame a transient with that leader, first in its list;
// naming itself counts only with fakeTransients and gives no leader; an unmanaged window or the
// root still marks it transient without a leader. The first row turns fakeTransients on yet sets
// no property, so the resource alone makes nothing transient.
TEST_F(PropsTransients, LeaderFromTheProperty) {
    const TransientCase cases[] = {
        {"no property", Names::Nothing, true, false, false},
        {"a managed client", Names::Managed, false, true, true},
        {"itself", Names::Self, false, false, false},
        {"itself with fakeTransients", Names::Self, true, true, false},
        {"an unmanaged window", Names::Unmanaged, false, true, false},
        {"the root", Names::Root, false, true, false},
    };
    // One leader serves every row; each row removes its frame at the end so the leader's list is
    // empty again for the next row's first_transient check.
    WmFrame* leader = frame_for(make_window(0, 0));
    manage(leader);
    for (const TransientCase& c : cases) {
        SCOPED_TRACE(c.name);
        wm_resources.fakeTransients = c.fake_transients;
        Window client = make_window(10, 10);
        switch (c.names) {
        case Names::Nothing: break;
        case Names::Self: XSetTransientForHint(display, client, client); break;
        case Names::Managed: XSetTransientForHint(display, client, leader->client); break;
        case Names::Unmanaged: XSetTransientForHint(display, client, make_window(0, 0)); break;
        case Names::Root: XSetTransientForHint(display, client, DefaultRootWindow(display)); break;
        }
        WmFrame* frame = frame_for(client);
        wm_frame_read_transient_for(frame);
        EXPECT_EQ((frame->frame_flags & WM_FRAME_TRANSIENT) != 0, c.transient);
        EXPECT_EQ(frame->leader, c.led ? leader : nullptr);
        EXPECT_EQ(leader->first_transient == frame, c.led);
        wm_frame_remove_transient(frame);
    }
}

TEST_F(PropsTransients, ANewLeaderMovesTheFrameAndNeverClosesALoop) {
    WmFrame* a = frame_for(make_window(0, 0));
    WmFrame* b = frame_for(make_window(0, 0));
    manage(a);
    manage(b);
    XSetTransientForHint(display, b->client, a->client);
    // b must already be a's transient so that a's later hint names its own transient.
    wm_frame_read_transient_for(b);
    ASSERT_EQ(b->leader, a);

    // a naming its own transient as leader would close a loop: no leader.
    XSetTransientForHint(display, a->client, b->client);
    wm_frame_read_transient_for(a);
    EXPECT_TRUE(a->frame_flags & WM_FRAME_TRANSIENT);
    EXPECT_EQ(a->leader, nullptr);

    // b turning to another leader leaves a's list.
    WmFrame* c = frame_for(make_window(0, 0));
    manage(c);
    XSetTransientForHint(display, b->client, c->client);
    wm_frame_read_transient_for(b);
    EXPECT_EQ(b->leader, c);
    // Moving b empties a's list at both ends, so a new leader unlinks the frame from the old list
    // before linking it into the new one.
    EXPECT_EQ(a->first_transient, nullptr);
    EXPECT_EQ(a->last_transient, nullptr);
    EXPECT_EQ(c->first_transient, b);
    wm_frame_remove_transient(b);
}

// The leader's list, first to last, walked both ways.
std::vector<WmFrame*> forwards(const WmFrame* leader) {
    std::vector<WmFrame*> list;
    // The walk stops at ten frames so a list broken into a cycle ends the test with a wrong result
    // instead of hanging it.
    for (WmFrame* t = leader->first_transient; t && list.size() < 10; t = t->next_transient) list.push_back(t);
    return list;
}

std::vector<WmFrame*> backwards(const WmFrame* leader) {
    std::vector<WmFrame*> list;
    // Inserting at the front turns the backward walk into first-to-last order, so both helpers
    // return vectors that compare directly.
    for (WmFrame* t = leader->last_transient; t && list.size() < 10; t = t->prev_transient)
        list.insert(list.begin(), t);
    return list;
}

TEST_F(PropsTransients, ListsStayWholeWhereverAFrameLeaves) {
    struct Removal {
        const char* name;
        int index;
        std::vector<int> left;
    };
    const Removal cases[] = {
        {"the middle", 1, {0, 2}},
        {"the first", 0, {1, 2}},
        {"the last", 2, {0, 1}},
    };
    for (const Removal& r : cases) {
        SCOPED_TRACE(r.name);
        WmFrame leader{}, t[3]{};
        // The third argument picks the end: 1 puts the frame first and 0 last, so t[1] alone, then
        // t[0] in front of it, then t[2] behind, gives t[0], t[1], t[2].
        wm_frame_add_transient(&t[1], &leader, 1);
        wm_frame_add_transient(&t[0], &leader, 1);
        wm_frame_add_transient(&t[2], &leader, 0);
        const std::vector<WmFrame*> all{&t[0], &t[1], &t[2]};
        ASSERT_EQ(forwards(&leader), all);
        ASSERT_EQ(backwards(&leader), all);
        wm_frame_remove_transient(&t[r.index]);
        std::vector<WmFrame*> left;
        for (int i : r.left) left.push_back(&t[i]);
        EXPECT_EQ(forwards(&leader), left);
        EXPECT_EQ(backwards(&leader), left);
        // A removed frame must have its leader and both links cleared, not only its neighbours
        // relinked.
        EXPECT_EQ(t[r.index].leader, nullptr);
        EXPECT_EQ(t[r.index].next_transient, nullptr);
        EXPECT_EQ(t[r.index].prev_transient, nullptr);
    }

    // Adding a frame that already has a leader moves it rather than linking it twice.
    WmFrame first{}, second{}, frame{};
    wm_frame_add_transient(&frame, &first, 1);
    wm_frame_add_transient(&frame, &second, 0);
    EXPECT_EQ(forwards(&first), std::vector<WmFrame*>{});
    EXPECT_EQ(forwards(&second), std::vector<WmFrame*>({&frame}));
    wm_frame_remove_transient(&frame);
    wm_frame_remove_transient(&frame);  // without a leader: nothing
    EXPECT_EQ(second.first_transient, nullptr);
    EXPECT_EQ(second.last_transient, nullptr);
}

// wm_frame_is_transient_child(a, b) returns 1 when b is a itself or is reached by following leader
// links up from a; the walk never goes down, so top is no child of bottom, a frame with no leader
// matches only itself, and a null frame gives 0.
TEST_F(PropsTransients, ChildOfFollowsLeadersUpAndStopsOnALoop) {
    WmFrame top{}, middle{}, bottom{}, stray{};
    middle.leader = &top;
    bottom.leader = &middle;
    EXPECT_EQ(wm_frame_is_transient_child(&bottom, &bottom), 1);
    EXPECT_EQ(wm_frame_is_transient_child(&bottom, &top), 1);
    EXPECT_EQ(wm_frame_is_transient_child(&top, &bottom), 0);
    EXPECT_EQ(wm_frame_is_transient_child(&bottom, &stray), 0);
    EXPECT_EQ(wm_frame_is_transient_child(nullptr, &stray), 0);

    // A loop made behind the readers' back still ends the walk, with every
    // member found.
    WmFrame ring[5]{};
    // Each ring member leads to the next and ring[4] back to ring[0], so following leaders from
    // stray never reaches a frame without one.
    for (int i = 0; i < 5; ++i) ring[i].leader = &ring[(i + 1) % 5];
    stray.leader = &ring[0];
    for (WmFrame& member : ring) EXPECT_EQ(wm_frame_is_transient_child(&stray, &member), 1);
    // top lies outside the ring, so the walk has to stop on the loop and answer 0 rather than run
    // forever.
    EXPECT_EQ(wm_frame_is_transient_child(&stray, &top), 0);
}

}  // namespace
}  // namespace frame_props
