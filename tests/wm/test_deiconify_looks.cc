// A frame brought back from its icon under the click policy takes the
// focus as it comes back: it is mapped in the focused look, so that the
// server paints the title bar's glyph buttons (which get no Expose) once,
// and nothing sets or clears them again once the frame is mapped. When the
// focus is refused (a system-modal dialogue holds it), the frame shows the
// unfocused look all the same. Looked at from outside: the requests qorwm
// sends, recorded by the server, and the pixels of the title bar.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include "tests/support/client_record.h"

#include <X11/Xproto.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace focus_blackbox {
namespace {

// One request a client sent: its major opcode and the window it names
// (the first word after the header, which for the requests looked at here
// is the window they act on).
struct Request {
    int opcode;
    Window window;
};

// Records the core requests of the client that owns a resource (qorwm,
// through one of its frames), from start() until stop().
class RequestLog {
public:
    explicit RequestLog(const std::string& display_name)
        : record_(display_name, [this](const XRecordInterceptData& data) { note(data); }) {}

    bool start(XID owned) { return record_.start(owned); }
    // Everything recorded up to now, once the server has delivered it.
    std::vector<Request> stop() {
        record_.stop();
        return requests_;
    }

private:
    void note(const XRecordInterceptData& data) {
        if (data.category != XRecordFromClient || data.data_len < 2 || data.data[0] >= 128) return;
        uint32_t word = 0;
        std::memcpy(&word, data.data + 4, sizeof word);
        requests_.push_back({data.data[0], word});
    }

    std::vector<Request> requests_;
    qortest::ClientRecord record_;
};

// A system-modal dialogue (Motif hints: input mode only, mode 2).
std::vector<std::string> system_modal(std::vector<std::string> args) {
    args.insert(args.end(), {"--prop", "_MOTIF_WM_HINTS:_MOTIF_WM_HINTS:32:4,0,0,2,0"});
    return args;
}

class DeiconifyLooks : public FocusSession {
protected:
    // The title bar's glyph buttons: the frame's square children on the
    // title's row (the title being the row's one wider window of the same
    // height).
    std::set<Window> glyph_buttons(const Client& client) { return title_row(client).second; }

    // The title: the one wider window on the glyph buttons' row.
    Window title_window(const Client& client) { return title_row(client).first; }

    std::pair<Window, std::set<Window>> title_row(const Client& client) {
        std::vector<std::pair<Window, XWindowAttributes>> children;
        Window root, parent, *list = nullptr;
        unsigned count = 0;
        if (XQueryTree(display.get(), client.view.frame, &root, &parent, &list, &count))
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display.get(), list[i], &attributes) && attributes.c_class == InputOutput)
                    children.push_back({list[i], attributes});
            }
        if (list) XFree(list);
        std::pair<Window, std::set<Window>> row{None, {}};
        for (const auto& [title, t] : children) {
            if (t.width <= t.height || t.y + t.height > client.view.client_in_frame.y) continue;
            for (const auto& [window, a] : children)
                if (a.width == a.height && a.height == t.height && a.y == t.y) {
                    row.second.insert(window);
                    row.first = title;
                }
        }
        return row;
    }

    // Clicked into and focused, and everything qorwm drew for it done.
    void focus_by_click(const Client& client) {
        click_client(client);
        ASSERT_TRUE(focus_becomes(client.window)) << wm->stderr_text();
        ASSERT_TRUE(configure_request_served(display.get()));
    }

    // qorwm managing two framed clients, "a" and "b", apart on the screen.
    void start_with_two(Client& a, Client& b) {
        start_wm();
        a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
        b = framed_client({"--name", "b", "--geometry", "200x100+300+300"});
        ASSERT_NE(a.window, None);
        ASSERT_NE(b.window, None);
    }

    void iconify(const Client& client) {
        XIconifyWindow(display.get(), client.window, DefaultScreen(display.get()));
        ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), client.window); }, 10s));
        ASSERT_TRUE(configure_request_served(display.get()));
    }

    // What qorwm sends after it maps the frame again, when the iconified
    // client maps its window and the frame takes the focus as it comes back.
    void record_after_mapping(const Client& client, std::vector<Request>* after) {
        RequestLog log(server.display_name());
        ASSERT_TRUE(log.start(client.view.frame));
        XMapWindow(display.get(), client.window);
        ASSERT_TRUE(wait_framed(client.window));
        ASSERT_TRUE(focus_becomes(client.window)) << wm->stderr_text();
        ASSERT_TRUE(configure_request_served(display.get()));
        const std::vector<Request> requests = log.stop();
        auto mapped = std::find_if(requests.begin(), requests.end(), [&](const Request& r) {
            return r.opcode == X_MapWindow && r.window == client.view.frame;
        });
        ASSERT_NE(mapped, requests.end());
        after->assign(mapped + 1, requests.end());
    }
};

TEST_F(DeiconifyLooks, TheGlyphButtonsArePaintedOnceByTheMappingInTheFocusedLook) {
    Client a, b;
    ASSERT_NO_FATAL_FAILURE(start_with_two(a, b));
    focus_by_click(a);
    const std::string focused = title_pixels(a);
    const std::set<Window> buttons = glyph_buttons(a);
    // Menu, minimize and maximize.
    ASSERT_EQ(buttons.size(), 3u);

    // Iconified while it has the focus, brought back by the client.
    iconify(a);
    std::vector<Request> after;
    ASSERT_NO_FATAL_FAILURE(record_after_mapping(a, &after));
    for (const Request& r : after)
        if (buttons.count(r.window)) {
            EXPECT_NE(r.opcode, X_ClearArea) << "a glyph button painted again after the mapping";
            EXPECT_NE(r.opcode, X_ChangeWindowAttributes) << "a glyph button's look set after the mapping";
        }
    EXPECT_EQ(title_pixels(a), focused);
}

// The frame is mapped raised, with the title's and its own background in
// the focused look already: once it is mapped, neither background is set
// again, the frame is not cleared (its mapping exposes it whole), and it is
// not raised a second time. The title's own Expose draws it as usual.
TEST_F(DeiconifyLooks, NothingTheMappingShowsIsSetClearedOrRaisedAgain) {
    Client a, b;
    ASSERT_NO_FATAL_FAILURE(start_with_two(a, b));
    focus_by_click(a);
    const std::string focused = title_pixels(a);
    const Window title = title_window(a);
    ASSERT_NE(title, None);

    iconify(a);
    std::vector<Request> after;
    ASSERT_NO_FATAL_FAILURE(record_after_mapping(a, &after));
    struct Row {
        const char* what;
        Window window;
        int opcode;
    };
    const Row rows[] = {
        {"the title's background set", title, X_ChangeWindowAttributes},
        {"the frame's background set", a.view.frame, X_ChangeWindowAttributes},
        {"the frame cleared", a.view.frame, X_ClearArea},
        {"the frame raised", a.view.frame, X_ConfigureWindow},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const Request& r) { return r.window == row.window && r.opcode == row.opcode; }),
                  0)
            << row.what << " after the mapping";
    EXPECT_EQ(title_pixels(a), focused);
}

TEST_F(DeiconifyLooks, AFrameRefusedTheFocusComesBackInTheUnfocusedLook) {
    Client a, b;
    ASSERT_NO_FATAL_FAILURE(start_with_two(a, b));
    focus_by_click(b);
    const std::string unfocused = title_pixels(a);
    focus_by_click(a);
    ASSERT_NE(title_pixels(a), unfocused);

    // Iconified with the focus; a system-modal dialogue takes the focus
    // before the frame comes back.
    iconify(a);
    Client dialogue = framed_client(system_modal({"--name", "d", "--geometry", "100x50+600+600"}));
    ASSERT_TRUE(focus_becomes(dialogue.window)) << wm->stderr_text();
    XMapWindow(display.get(), a.window);
    ASSERT_TRUE(wait_framed(a.window));
    ASSERT_TRUE(configure_request_served(display.get()));
    EXPECT_EQ(input_focus(), dialogue.window);
    EXPECT_EQ(title_pixels(a), unfocused);
}

// A transient that had the focus when its leader was iconified is hidden
// with it, still holding the focus; the leader takes the focus as it comes
// back, and the transient is shown again in the unfocused look.
TEST_F(DeiconifyLooks, ATransientHiddenWithTheFocusComesBackUnfocused) {
    start_wm();
    Client leader = framed_client({"--name", "leader", "--geometry", "300x200+10+10"});
    ASSERT_NE(leader.window, None);
    Client transient = framed_client({"--name", "t", "--geometry", "200x100+60+100", "--prop",
                                      "WM_TRANSIENT_FOR:WINDOW:32:" + std::to_string(leader.window)});
    ASSERT_NE(transient.window, None);
    focus_by_click(leader);
    const std::string unfocused = title_pixels(transient);
    focus_by_click(transient);
    ASSERT_NE(title_pixels(transient), unfocused);

    iconify(leader);
    ASSERT_FALSE(viewable(display.get(), transient.window));
    XMapWindow(display.get(), leader.window);
    ASSERT_TRUE(wait_framed(leader.window));
    ASSERT_TRUE(focus_becomes(leader.window)) << wm->stderr_text();
    ASSERT_TRUE(qortest::wait_until([&] { return viewable(display.get(), transient.window); }, 10s));
    ASSERT_TRUE(configure_request_served(display.get()));
    EXPECT_EQ(title_pixels(transient), unfocused);
}

}  // namespace
}  // namespace focus_blackbox
