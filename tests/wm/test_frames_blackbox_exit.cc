// What happens to framed clients when qorwm ends or restarts, and the
// shutdown confirmation a SIGINT puts up.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "tests/support/xtest_input.h"
#include "tests/wm/frames_session.h"

namespace frames_blackbox {
namespace {

struct GiveBackCase {
    const char* gravity;
    int border;
    bool adopted;  // mapped before qorwm started
};

inline void PrintTo(const GiveBackCase& c, std::ostream* out) {
    *out << c.gravity << " gravity, client border " << c.border << (c.adopted ? ", adopted" : ", new");
}

class FramedGiveBack : public FramedClients, public testing::WithParamInterface<GiveBackCase> {};

// On SIGTERM every client goes back to the root, mapped, where it was
// before it was framed and with its own border width.
TEST_P(FramedGiveBack, TerminationGivesTheClientBackAsItWas) {
    const GiveBackCase& c = GetParam();
    if (!c.adopted) start_wm();
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--border", std::to_string(c.border), "--normal-hints",
                                std::string("us_position,gravity=") + c.gravity},
                               &window);
    ASSERT_NE(window, None);
    if (c.adopted) {
        ASSERT_TRUE(qortest::wait_until([&] { return viewable(display.get(), window); }, 20s));
        start_wm();
    }
    ASSERT_TRUE(wait_framed(window)) << wm->stderr_text();

    wm->send_signal(SIGTERM);
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
    EXPECT_EQ(parent_of(display.get(), window), DefaultRootWindow(display.get()));
    int border = -1;
    EXPECT_EQ(geometry_of(display.get(), window, &border), (Box{100, 100, 200, 100}));
    EXPECT_EQ(border, c.border);
    EXPECT_TRUE(viewable(display.get(), window));
}

INSTANTIATE_TEST_SUITE_P(Clients, FramedGiveBack,
                         testing::Values(GiveBackCase{"NorthWest", 0, false}, GiveBackCase{"NorthWest", 3, false},
                                         GiveBackCase{"SouthEast", 2, false}, GiveBackCase{"Center", 1, false},
                                         GiveBackCase{"NorthWest", 2, true}, GiveBackCase{"SouthEast", 1, true}),
                         [](const auto& info) {
                             return std::string(info.param.gravity) + "Border" + std::to_string(info.param.border) +
                                    (info.param.adopted ? "Adopted" : "New");
                         });

class FramedRestart : public FramedClients, public testing::WithParamInterface<const char*> {};

TEST_P(FramedRestart, ReframesTheClientInTheSamePlace) {
    start_wm();
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--border", "1", "--normal-hints",
                                std::string("us_position,gravity=") + GetParam()},
                               &window);
    auto before = wait_framed(window);
    ASSERT_TRUE(before) << wm->stderr_text();

    RunningPropertyWatch watch(server.open());
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_RESTART");
    // The new image publishes its window again; once it serves a map
    // request it has adopted what the old one gave back. Frame ids may
    // repeat, as the new image's connection can take the old one's ids.
    ASSERT_TRUE(watch.republished(20s)) << wm->stderr_text();
    ASSERT_TRUE(wait_running(display.get()));
    ASSERT_TRUE(map_request_served(display.get()));
    auto after = wait_framed(window);
    ASSERT_TRUE(after) << wm->stderr_text();
    EXPECT_EQ(after->frame_box, before->frame_box);
    EXPECT_EQ(after->client_box, before->client_box);
    EXPECT_TRUE(wm->running());
}

INSTANTIATE_TEST_SUITE_P(Gravities, FramedRestart, testing::Values("NorthWest", "SouthEast", "Center"));

// The buttons of a dialogue: the children of its button box, left to right.
std::vector<Window> dialogue_buttons(Display* display, Window dialogue) {
    std::vector<Window> buttons;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, dialogue, &root, &parent, &children, &count)) return buttons;
    for (unsigned i = 0; i < count && buttons.empty(); ++i) {
        Window* inner = nullptr;
        unsigned inner_count = 0;
        if (XQueryTree(display, children[i], &root, &parent, &inner, &inner_count) && inner_count == 2)
            buttons.assign(inner, inner + inner_count);
        if (inner) XFree(inner);
    }
    if (children) XFree(children);
    std::sort(buttons.begin(), buttons.end(),
              [&](Window a, Window b) { return geometry_of(display, a)->x < geometry_of(display, b)->x; });
    return buttons;
}

class FramedShutdownDialogue : public FramedClients {
protected:
    // SIGINT, then the dialogue it puts up.
    Window interrupt() {
        wm->send_signal(SIGINT);
        std::optional<Window> dialogue;
        qortest::wait_until(
            [&] {
                dialogue = probe.find_named("Shutdown WM", 4);
                return dialogue.has_value();
            },
            20s);
        return dialogue.value_or(None);
    }
    // SIGINT, the framed dialogue it puts up and its buttons (OK, Cancel).
    void show_confirmation(Window* dialogue, std::vector<Window>* buttons) {
        *dialogue = interrupt();
        ASSERT_NE(*dialogue, None) << wm->stderr_text();
        ASSERT_TRUE(wait_framed(*dialogue)) << "the dialogue is framed and shown";
        *buttons = dialogue_buttons(display.get(), *dialogue);
        ASSERT_EQ(buttons->size(), 2u);
    }
    void press(Window button) {
        auto box = inside_in(display.get(), button, DefaultRootWindow(display.get()));
        ASSERT_TRUE(box);
        qortest::XTestInput input(server.display_name());
        input.move_pointer(box->x + box->width / 2, box->y + box->height / 2);
        input.click(1);
    }
};

TEST_F(FramedShutdownDialogue, InterruptPutsUpAFramedSystemModalConfirmation) {
    start_wm();
    Window dialogue = None;
    std::vector<Window> buttons;
    ASSERT_NO_FATAL_FAILURE(show_confirmation(&dialogue, &buttons));
    auto hints = probe.property(dialogue, "_MOTIF_WM_HINTS");
    ASSERT_TRUE(hints);
    ASSERT_GE(hints->items.size(), 4u);
    // Every function removed, border and title only, system modal.
    EXPECT_EQ(std::vector<long>(hints->items.begin(), hints->items.begin() + 4), (std::vector<long>{7, 0x3f, 0x75, 2}));

    // A second interrupt only rings the bell: still one dialogue.
    qortest::BellCounter bells(server.display_name());
    int rung = bells.count();
    wm->send_signal(SIGINT);
    EXPECT_TRUE(bells.wait_for(rung + 1, 20s));
    EXPECT_EQ(probe.find_named("Shutdown WM", 4), dialogue);
    EXPECT_TRUE(wm->running());
}

TEST_F(FramedShutdownDialogue, OkEndsTheWindowManager) {
    start_wm();
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--normal-hints", "us_position"}, &window);
    ASSERT_TRUE(wait_framed(window));
    Window dialogue = None;
    std::vector<Window> buttons;
    ASSERT_NO_FATAL_FAILURE(show_confirmation(&dialogue, &buttons));
    press(buttons[0]);
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
    // Its clients were given back.
    EXPECT_EQ(parent_of(display.get(), window), DefaultRootWindow(display.get()));
    EXPECT_TRUE(viewable(display.get(), window));
}

TEST_F(FramedShutdownDialogue, CancelTakesItDownAndTheWindowManagerRunsOn) {
    start_wm();
    Window dialogue = None;
    std::vector<Window> buttons;
    ASSERT_NO_FATAL_FAILURE(show_confirmation(&dialogue, &buttons));
    press(buttons[1]);
    EXPECT_TRUE(qortest::wait_until([&] { return !probe.find_named("Shutdown WM", 4); }, 20s));
    EXPECT_TRUE(still_managing(display.get()));
    expect_frames_a_new_client();
    // The next interrupt asks again rather than ringing the bell.
    EXPECT_NE(interrupt(), None);
}

}  // namespace
}  // namespace frames_blackbox
