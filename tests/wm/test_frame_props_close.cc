// The close protocol against a real client: what it is sent on each close,
// when it is killed, and which frames go with it.
#include "tests/wm/frame_props_fixture.h"

#include <memory>

#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace frame_props {
namespace {

using qortest::Process;
using qortest::SpawnOptions;
using qortest::Stream;
using namespace std::chrono_literals;

int occurrences(const std::string& text, const std::string& needle) {
    int found = 0;
    // Each search restarts one character past the last match, so overlapping matches are each
    // counted.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
    return found;
}

Window window_after(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    // The hex digits right after the key are read; stoul stops at the first non-hex character. A
    // missing key gives None, but a key with no digits after it makes stoul throw.
    return at == std::string::npos ? None : std::stoul(text.substr(at + key.size()), nullptr, 16);
}

class PropsClose : public FramePropsTest {
protected:
    // A client whose WM_PROTOCOLS lists `protocols` (none: no property).
    Window start_client(const std::string& protocols, bool with_icon_window = false) {
        SpawnOptions options;
        // Protocols are given as a comma list of atom names and become the client's WM_PROTOCOLS
        // property. The icon option asks the client to create an icon window as well.
        options.argv = {QOR_TEST_CLIENT_PATH, "--name", "closing"};
        if (!protocols.empty())
            options.argv.insert(options.argv.end(), {"--prop", "WM_PROTOCOLS:ATOM:32:" + protocols});
        if (with_icon_window) options.argv.insert(options.argv.end(), {"--hints", "icon_window=new"});
        options.env = {server.display_env()};
        client = Process::start(options);
        // The window id is read from stdout only after the client has printed "Created"; on
        // failure the client's stderr is shown.
        EXPECT_TRUE(client->wait_output_contains("Created", Stream::Stdout, 10s)) << client->stderr_text();
        return window_after(client->stdout_text(), "window=");
    }

    WmFrame* closable_frame(Window window) {
        WmFrame* frame = frame_for(window);
        frame->functions = WM_FUNC_CLOSE;
        // The frame's protocol state is read from the client's own property, so what close sends
        // depends on what the client listed.
        wm_frame_read_protocols(frame);
        append(frame);
        return frame;
    }

    void append(WmFrame* frame) {
        // The frame is linked at the tail of the screen's doubly linked list. The first frame also
        // becomes frames_first. The sibling kill test relies on frames being found on this list.
        frame->prev = screen->frames_last;
        if (screen->frames_last)
            screen->frames_last->next = frame;
        else
            screen->frames_first = frame;
        screen->frames_last = frame;
    }

    // Waits until the client has logged exactly this many of each request.
    bool client_saw(int deletes, int saves) {
        // Flushing sends the queued client messages before polling begins; otherwise the client
        // might never see them.
        XFlush(display);
        return qortest::wait_until(
            [&] {
                const std::string out = client->stdout_text();
                // Both counts must match exactly, so an extra or repeated request fails the wait
                // just as a missing one does.
                return occurrences(out, "data=WM_DELETE_WINDOW") == deletes &&
                       occurrences(out, "data=WM_SAVE_YOURSELF") == saves;
            },
            10s);
    }

    std::vector<WmFrame*> queued() {
        std::vector<WmFrame*> found;
        while (WmFrame* frame = wm_next_frame_to_destroy(screen)) found.push_back(frame);
        return found;
    }

    std::unique_ptr<Process> client;
};

// Other closes a second frame and Cancel calls wm_frame_cancel_close. Per the cases, either one
// sends the client's close back to its first stage.
enum Step { Delete, Save, Kill, Other, Cancel };

struct CloseCase {
    const char* name;
    std::string protocols;
    bool has_leader;
    std::vector<Step> steps;  // a close of the client's frame for each of Delete, Save and Kill
};

TEST_F(PropsClose, AskTwiceForEachProtocolThenKill) {
    const CloseCase cases[] = {
        {"delete only", "WM_DELETE_WINDOW", false, {Delete, Delete, Kill}},
        // The second delete arms the next stage, which asks to save only once.
        {"both protocols", "WM_DELETE_WINDOW,WM_SAVE_YOURSELF", false, {Delete, Delete, Save, Kill}},
        {"both protocols, started over before saving",
         "WM_DELETE_WINDOW,WM_SAVE_YOURSELF",
         false,
         {Delete, Delete, Cancel, Save, Save, Kill}},
        {"save yourself only", "WM_SAVE_YOURSELF", false, {Save, Save, Kill}},
        {"neither", "", false, {Kill}},
        {"another frame's close in between starts over",
         "WM_DELETE_WINDOW",
         false,
         {Delete, Other, Delete, Delete, Kill}},
        {"another window operation in between starts over",
         "WM_DELETE_WINDOW",
         false,
         {Delete, Cancel, Delete, Delete, Kill}},
        {"a transient with a leader is only ever asked",
         "WM_DELETE_WINDOW,WM_SAVE_YOURSELF",
         true,
         {Delete, Delete, Delete, Delete}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This timestamp must come back in the delete message, as checked after the steps.
        wm_last_time = 4242;
        Window window = start_client(c.protocols);
        WmFrame* frame = closable_frame(window);
        // Only the leader's presence matters, so an empty local record is enough.
        WmFrame leader{};
        if (c.has_leader) frame->leader = &leader;
        WmFrame* other = frame_for(make_window(0, 0));
        other->functions = WM_FUNC_CLOSE;
        // The second frame's delete flag is set by hand, so closing it sends a request rather than
        // killing it.
        other->frame_flags = WM_FRAME_DELETE_WINDOW;
        int deletes = 0, saves = 0;
        for (Step step : c.steps) {
            if (step == Other) {
                wm_frame_close(other);
                continue;
            }
            if (step == Cancel) {
                wm_frame_cancel_close();
                continue;
            }
            WmFrame* result = wm_frame_close(frame);
            if (step == Kill) {
                // A kill returns null and the client process exits. Only this frame is queued for
                // destruction, and its close function is cleared.
                EXPECT_EQ(result, nullptr);
                XSync(display, False);
                EXPECT_TRUE(client->wait_exit(10s));
                EXPECT_EQ(queued(), std::vector<WmFrame*>({frame}));
                EXPECT_EQ(frame->functions & WM_FUNC_CLOSE, 0u);
                break;
            }
            EXPECT_EQ(result, frame);
            (step == Delete ? deletes : saves) += 1;
            ASSERT_TRUE(client_saw(deletes, saves)) << client->stdout_text();
        }
        // The delete message must carry the timestamp set above, and it must appear exactly when
        // at least one delete was sent.
        EXPECT_NE(client->stdout_text().find("data=WM_DELETE_WINDOW,4242") == std::string::npos, deletes > 0);
        if (c.has_leader) {
            EXPECT_TRUE(client->running());
        }
        // The screen's list and pending close are cleared before the next case. Dropping the
        // Process is what leaves room for the next client.
        frame->leader = nullptr;
        screen->frames_first = screen->frames_last = nullptr;
        screen->pending_close = nullptr;
        client.reset();
    }
}

TEST_F(PropsClose, NothingWithoutTheCloseFunction) {
    Window window = start_client("WM_DELETE_WINDOW");
    WmFrame* frame = closable_frame(window);
    frame->functions = 0;
    // Without the close function, close returns the frame and records no pending close.
    EXPECT_EQ(wm_frame_close(frame), frame);
    EXPECT_EQ(screen->pending_close, nullptr);
    // Requests arrive in order: a save request seen with no delete before it
    // shows the first close sent nothing.
    frame->functions = WM_FUNC_CLOSE;
    // The save flag is set by hand so this close sends a save request, which the client can only
    // log if the earlier close sent nothing.
    frame->frame_flags = WM_FRAME_SAVE_YOURSELF;
    wm_frame_close(frame);
    EXPECT_TRUE(client_saw(0, 1)) << client->stdout_text();
}

TEST_F(PropsClose, KillSiblingsTakesEveryFrameOfTheSameClient) {
    for (bool siblings : {false, true}) {
        SCOPED_TRACE(siblings ? "killSiblings on" : "killSiblings off");
        // The same scenario is run with killSiblings both off and on.
        wm_resources.killSiblings = siblings;
        Window window = start_client("", true);
        // The client prints its icon window's id after "icon=", and that window gets its own frame
        // as a sibling.
        Window icon = window_after(client->stdout_text(), "icon=");
        ASSERT_NE(icon, None);
        WmFrame* frame = closable_frame(window);
        WmFrame* sibling = closable_frame(icon);
        // This window is created on the test's own connection, so it belongs to no client being
        // killed.
        WmFrame* stranger = closable_frame(make_window(0, 0));
        EXPECT_EQ(wm_frame_close(frame), nullptr);
        XSync(display, False);
        EXPECT_TRUE(client->wait_exit(10s));
        const std::vector<WmFrame*> expected =
            siblings ? std::vector<WmFrame*>({frame, sibling}) : std::vector<WmFrame*>({frame});
        EXPECT_EQ(queued(), expected);
        EXPECT_EQ(stranger->functions, WM_FUNC_CLOSE);
        // The sibling loses its close function only when it was taken along with the killed frame.
        EXPECT_EQ((sibling->functions & WM_FUNC_CLOSE) == 0, siblings);
        screen->frames_first = screen->frames_last = nullptr;
        client.reset();
    }
}

TEST_F(PropsClose, TheWindowManagersOwnFramesAreNeverKilled) {
    WmFrame* own = frame_for(make_window(0, 0));
    own->frame_flags = WM_FRAME_INTERNAL;
    own->functions = WM_FUNC_CLOSE;
    append(own);
    // Repeated closes of an internal frame always return it, so it never reaches the kill stage.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wm_frame_close(own), own);
    EXPECT_TRUE(queued().empty());

    WmFrame* box = frame_for(make_window(0, 0));
    box->frame_flags = WM_FRAME_INTERNAL | WM_FRAME_DELETE_WINDOW;
    box->functions = WM_FUNC_CLOSE;
    screen->iconbox_frame = box;
    // Closing the icon box minimizes it: minimizing, like any other window
    // operation, drops a close asked of another frame before, and the box
    // itself is not asked to close.
    screen->pending_close = own;
    EXPECT_EQ(wm_frame_close(box), box);
    EXPECT_EQ(screen->pending_close, nullptr);
    screen->iconbox_frame = nullptr;
    // The window manager's connection is still alive.
    EXPECT_NE(XSync(display, False), 0);
    XWindowAttributes attributes;
    // The internal frame's client window still exists, so nothing was killed on the test's
    // connection.
    EXPECT_NE(XGetWindowAttributes(display, own->client, &attributes), 0);
}

}  // namespace
}  // namespace frame_props
