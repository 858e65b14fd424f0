// The real qorwm with clients to give the focus to, looked at from outside:
// the stacking order of the root's children, the server's input focus, the
// pixels of a frame's title bar, and XTest clicks into windows.
#pragma once

#include "tests/support/xtest_input.h"
#include "tests/wm/frames_session.h"

namespace focus_blackbox {

using namespace frames_blackbox;
using namespace std::chrono_literals;

// A started harness client, its window and, once framed, its frame.
struct Client {
    std::unique_ptr<qortest::Process> process;
    Window window = None;
    FramedView view;
};

class FocusSession : public FramedClients {
protected:
    explicit FocusSession(qortest::ScreenSpec screen = {}) : FramedClients(screen) {}

    // Starts a client with these options and waits until it is framed. It
    // asks for the place its geometry gives, unless it brings its own size
    // hints.
    Client framed_client(std::vector<std::string> args) {
        if (std::find(args.begin(), args.end(), "--normal-hints") == args.end())
            args.insert(args.end(), {"--normal-hints", "us_position,us_size"});
        Client client;
        client.process = start_client(args, &client.window);
        if (client.window == None) return client;
        auto view = wait_framed(client.window);
        if (!view)
            ADD_FAILURE() << "not framed: " << wm->stderr_text();
        else
            client.view = *view;
        return client;
    }

    // The root's children, bottom to top.
    std::vector<Window> stacking() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> order;
        if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
            order.assign(children, children + count);
        if (children) XFree(children);
        return order;
    }

    // Where each of the windows lies in the stacking order (bottom first);
    // -1 for a window that is not a child of the root.
    std::vector<int> positions(const std::vector<Window>& windows) {
        const std::vector<Window> order = stacking();
        std::vector<int> out;
        for (Window window : windows) {
            auto at = std::find(order.begin(), order.end(), window);
            out.push_back(at == order.end() ? -1 : static_cast<int>(at - order.begin()));
        }
        return out;
    }

    // True when the windows lie in this order, bottom to top (not
    // necessarily next to each other).
    bool stacked_bottom_to_top(const std::vector<Window>& windows) {
        const std::vector<int> at = positions(windows);
        for (size_t i = 0; i < at.size(); ++i)
            if (at[i] < 0 || (i > 0 && at[i] <= at[i - 1])) return false;
        return true;
    }

    bool on_top(Window frame) {
        const std::vector<Window> order = stacking();
        // qorwm's own unmapped windows may lie anywhere; the highest mapped
        // child is what counts.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (viewable(display.get(), *it)) return *it == frame;
        return false;
    }

    Window input_focus() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display.get(), &focus, &revert);
        return focus;
    }

    bool focus_becomes(Window window, std::chrono::milliseconds deadline = 10s) {
        return qortest::wait_until([&] { return input_focus() == window; }, deadline);
    }

    // The pixels of a frame's title bar, to compare looks.
    std::string title_pixels(const Client& client) {
        const Box& frame = client.view.frame_box;
        const int inset = client.view.client_in_frame.x;
        return window_pixels(client.view.frame,
                             {inset, inset, frame.width - 2 * inset, client.view.client_in_frame.y - inset});
    }

    // A click at a point of the client's inside (from its top-left corner).
    void click_client(const Client& client, int dx = 20, int dy = 20, unsigned button = Button1) {
        input.move_pointer(client.view.client_box.x + dx, client.view.client_box.y + dy);
        input.click(button);
    }

    // A click in the title bar, `from_right` pixels left of the frame's
    // right inside edge (a title button), or in its middle when 0.
    void click_title(const Client& client, int from_right = 0, unsigned button = Button1) {
        const Box& frame = client.view.frame_box;
        const int inset = client.view.client_in_frame.x;
        const int title = client.view.client_in_frame.y - inset - 2;
        const int x = from_right ? frame.x + frame.width - inset - from_right : frame.x + frame.width / 2;
        input.move_pointer(x, frame.y + inset + title / 2);
        input.click(button);
    }

    // Refreshes a client's framed view (after a move or resize).
    bool refresh(Client& client) {
        auto view = framed_view(display.get(), client.window);
        if (view) client.view = *view;
        return view.has_value();
    }

    // Every request of this test's connections has been taken by the server.
    void barrier() {
        XSync(input.display(), False);
        XSync(display.get(), False);
    }

    qortest::XTestInput input{server.display_name()};
};

}  // namespace focus_blackbox
