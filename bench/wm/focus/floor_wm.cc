// The least a window manager can do for click-to-focus, as the benchmark's
// floor: each client goes into a plain frame that carries a synchronous
// passive button grab while unfocused; a press in such a frame gives the
// client the focus, raises the frame and replays the press, in one write.
// Nothing else (no decoration, no placement, no properties) is handled.
#include <X11/Xlib.h>

#include <cstdio>
#include <map>

namespace {

// Set by note_error when the server refuses the root's SubstructureRedirect; main reads it once,
// after an XSync has drained that request's errors.
bool redirect_refused = false;

// Installed as the Xlib error handler; returning 0 lets the program go on instead of exiting, so
// errors from clients that vanished are ignored.
int note_error(Display*, XErrorEvent* error)
{
    // Clients may go at any time; only a refused redirect matters.
    if (error->error_code == BadAccess && error->request_code == 2 /* ChangeWindowAttributes */)
        redirect_refused = true;
    return 0;
}

class FloorManager {
public:
    explicit FloorManager(Display* display) : display_(display), root_(DefaultRootWindow(display)) {}

    void handle(const XEvent& event)
    {
        switch (event.type) {
        case MapRequest:
            // A client is framed once; a map request from an already framed client only maps it
            // again.
            if (!frames_.count(event.xmaprequest.window)) frame(event.xmaprequest.window);
            XMapWindow(display_, event.xmaprequest.window);
            break;
        case ConfigureRequest:
            configure(event.xconfigurerequest);
            break;
        case UnmapNotify:
            // Only reports from a frame about its client are acted on; an unmapped client still
            // exists, so it is reparented back to the root.
            if (event.xunmap.event != root_) unframe(event.xunmap.window, true);
            break;
        case DestroyNotify:
            if (event.xdestroywindow.event != root_) unframe(event.xdestroywindow.window, false);
            break;
        case ButtonPress:
            // The passive grab is on the frame and owner_events is False, so the press is reported
            // on the frame, which focus() looks up in clients_.
            focus(event.xbutton.window, event.xbutton.time);
            break;
        default:
            break;
        }
    }

private:
    void grab(Window frame)
    {
        // Synchronous pointer mode freezes pointer events after the press until XAllowEvents in
        // focus(); the keyboard stays asynchronous.
        XGrabButton(display_, AnyButton, AnyModifier, frame, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
                    None, None);
    }

    void frame(Window client)
    {
        XWindowAttributes attributes;
        // A client that is already gone is not framed, but handle() still sends its XMapWindow.
        if (!XGetWindowAttributes(display_, client, &attributes)) return;
        const int screen = DefaultScreen(display_);
        // The frame is sized to hold the client with its border at 0,0: a 160x100 client with
        // border 1 gives a 162x102 frame, with a 1-pixel black border and a white background.
        Window frame = XCreateSimpleWindow(display_, root_, attributes.x, attributes.y,
                                           attributes.width + 2 * attributes.border_width,
                                           attributes.height + 2 * attributes.border_width, 1,
                                           BlackPixel(display_, screen), WhitePixel(display_, screen));
        // Redirect sends the client's own map and configure requests back here; notify brings its
        // unmap and destroy events.
        XSelectInput(display_, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        // The save-set makes the server give the client back to the root if this connection
        // closes.
        XAddToSaveSet(display_, client);
        XReparentWindow(display_, client, frame, 0, 0);
        XMapWindow(display_, frame);
        grab(frame);
        // frames_ and clients_ are kept as inverses of each other, and each change touches both.
        frames_[client] = frame;
        clients_[frame] = client;
    }

    void unframe(Window client, bool give_back)
    {
        auto found = frames_.find(client);
        if (found == frames_.end()) return;
        const Window frame = found->second;
        if (give_back) XReparentWindow(display_, client, root_, 0, 0);
        XDestroyWindow(display_, frame);
        // Forgets the frame so focus() never grabs again on a destroyed window.
        if (focused_ == frame) focused_ = None;
        clients_.erase(frame);
        frames_.erase(found);
    }

    void configure(const XConfigureRequestEvent& request)
    {
        // The aggregate follows XWindowChanges' field order; request.detail fills stack_mode.
        XWindowChanges changes{request.x, request.y, request.width, request.height, request.border_width,
                               request.above, request.detail};
        auto found = frames_.find(request.window);
        if (found == frames_.end()) {
            XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask), &changes);
            return;
        }
        // For a framed client only width and height are honoured, on both client and frame;
        // position, border and stacking are dropped.
        const unsigned size = request.value_mask & (CWWidth | CWHeight);
        if (size) {
            XConfigureWindow(display_, request.window, size, &changes);
            XConfigureWindow(display_, found->second, size, &changes);
        }
    }

    void focus(Window frame, Time time)
    {
        auto found = clients_.find(frame);
        if (found == clients_.end()) {
            // The pointer is frozen by the grab, so even a press in an unknown frame must be
            // replayed, or the pointer would stay frozen.
            XAllowEvents(display_, ReplayPointer, time);
            XFlush(display_);
            return;
        }
        XSetInputFocus(display_, found->second, RevertToPointerRoot, time);
        XRaiseWindow(display_, frame);
        // The focused frame drops its grab so later clicks reach the client directly; the
        // previously focused frame gets its grab back.
        XUngrabButton(display_, AnyButton, AnyModifier, frame);
        if (focused_ != None && focused_ != frame) grab(focused_);
        focused_ = frame;
        // ReplayPointer thaws the pointer and delivers the press again as if the grab had not been
        // there; XFlush sends all of these requests in one write.
        XAllowEvents(display_, ReplayPointer, time);
        XFlush(display_);
    }

    Display* display_;
    Window root_;
    std::map<Window, Window> frames_;    // client -> frame
    std::map<Window, Window> clients_;   // frame -> client
    Window focused_ = None;
};

}  // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "floor_wm: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    // Only one client may select SubstructureRedirect on the root, so another manager shows up as
    // BadAccess, which XSync makes arrive before the check.
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    if (redirect_refused) {
        std::fprintf(stderr, "floor_wm: another window manager is running\n");
        return 1;
    }
    FloorManager manager(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        manager.handle(event);
    }
}
