// The least a window manager can do, as the window-manager benchmarks'
// floor. Each client goes into a plain frame; the frame carries a
// synchronous passive button grab while unfocused, and a press in such a
// frame gives the client the focus, raises the frame and replays the
// press, in one write (click to focus); with -pointer the frames carry no
// grab and the pointer entering a frame gives its client the focus, in one
// write (focus follows the pointer). A client's WM_CHANGE_STATE to
// Iconic unmaps frame and client, sets WM_STATE and shows the icon; its map
// request while iconic maps client and frame raised, takes the icon away
// and sets WM_STATE back, each in one write. Configure requests of windows
// not framed are granted as asked. Nothing else: no decoration, no
// placement, no focus moves on iconify.
//
// The icon is a plain window on the root, mapped while the client is
// iconic; with -box the icons live in a box window at the top-left corner
// instead (10 cells across of 76 x 97, each icon 70 x 94, as qorwm's box
// lays them out), every framed client has one there, and iconifying only
// draws the icon's iconic mark (a sunken ring: two fills), deiconifying
// paints it out again (one fill).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

bool redirect_refused = false;

int note_error(Display*, XErrorEvent* error) {
    // Clients may go at any time; only a refused redirect matters.
    if (error->error_code == BadAccess && error->request_code == 2 /* ChangeWindowAttributes */)
        redirect_refused = true;
    return 0;
}

constexpr int kIconWidth = 70, kIconHeight = 94, kCellWidth = 76, kCellHeight = 97, kBoxColumns = 10;
constexpr int kRootIconSide = 64;
constexpr int kRing = 4;  // the iconic mark's width

class FloorManager {
public:
    FloorManager(Display* display, bool box, bool pointer)
        : display_(display),
          pointer_(pointer),
          root_(DefaultRootWindow(display)),
          screen_(DefaultScreen(display)),
          wm_state_(XInternAtom(display, "WM_STATE", False)),
          change_state_(XInternAtom(display, "WM_CHANGE_STATE", False)) {
        if (!box) return;
        box_ = XCreateSimpleWindow(display_, root_, 0, 0, kBoxColumns * kCellWidth, 8 * kCellHeight, 1,
                                   BlackPixel(display_, screen_), WhitePixel(display_, screen_));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display_, box_, CWOverrideRedirect, &attributes);
        XMapWindow(display_, box_);
        XGCValues values{};
        values.foreground = BlackPixel(display_, screen_);
        dark_ = XCreateGC(display_, box_, GCForeground, &values);
        values.foreground = WhitePixel(display_, screen_);
        light_ = XCreateGC(display_, box_, GCForeground, &values);
    }

    void handle(const XEvent& event) {
        switch (event.type) {
        case MapRequest: map_request(event.xmaprequest.window); break;
        case ConfigureRequest: configure(event.xconfigurerequest); break;
        case ClientMessage:
            if (event.xclient.message_type == change_state_ && event.xclient.format == 32 &&
                event.xclient.data.l[0] == IconicState)
                iconify(event.xclient.window);
            break;
        case UnmapNotify:
            if (event.xunmap.event != root_) unmapped(event.xunmap.window);
            break;
        case DestroyNotify:
            if (event.xdestroywindow.event != root_) unframe(event.xdestroywindow.window, false);
            break;
        case ButtonPress: focus(event.xbutton.window, event.xbutton.time); break;
        case EnterNotify:
            if (event.xcrossing.detail != NotifyInferior) follow_pointer(event.xcrossing.window);
            break;
        default: break;
        }
    }

private:
    struct Framed {
        Window frame = None;
        Window icon = None;
        bool iconic = false;
        int own_unmaps = 0;  // unmaps of the client this manager made itself
    };

    void grab(Window frame) {
        XGrabButton(display_, AnyButton, AnyModifier, frame, False, ButtonPressMask, GrabModeSync, GrabModeAsync, None,
                    None);
    }

    void map_request(Window client) {
        auto found = framed_.find(client);
        if (found == framed_.end()) {
            frame(client);
            XMapWindow(display_, client);
            return;
        }
        if (found->second.iconic)
            deiconify(client, found->second);
        else
            XMapWindow(display_, client);
    }

    void frame(Window client) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, client, &attributes)) return;
        Window frame = XCreateSimpleWindow(display_, root_, attributes.x, attributes.y,
                                           attributes.width + 2 * attributes.border_width,
                                           attributes.height + 2 * attributes.border_width, 1,
                                           BlackPixel(display_, screen_), WhitePixel(display_, screen_));
        XSelectInput(display_, frame,
                     SubstructureRedirectMask | SubstructureNotifyMask | (pointer_ ? EnterWindowMask : NoEventMask));
        XAddToSaveSet(display_, client);
        XReparentWindow(display_, client, frame, 0, 0);
        XMapWindow(display_, frame);
        if (!pointer_) grab(frame);
        Framed& framed = framed_[client];
        framed.frame = frame;
        framed.icon = make_icon();
        clients_[frame] = client;
    }

    // A root icon (unmapped until its client is iconic) or an icon in the box.
    Window make_icon() {
        const int index = icons_++;
        if (box_) {
            const int x = (index % kBoxColumns) * kCellWidth + (kCellWidth - kIconWidth) / 2;
            const int y = (index / kBoxColumns) * kCellHeight + (kCellHeight - kIconHeight) / 2;
            Window icon =
                XCreateSimpleWindow(display_, box_, x, y, kIconWidth, kIconHeight, 0, 0, WhitePixel(display_, screen_));
            XMapWindow(display_, icon);
            return icon;
        }
        const int across = DisplayWidth(display_, screen_) / kRootIconSide;
        const int x = (index % across) * kRootIconSide;
        const int y = DisplayHeight(display_, screen_) - (1 + index / across % 4) * kRootIconSide;
        return XCreateSimpleWindow(display_, root_, x, y, kRootIconSide, kRootIconSide, 0, 0,
                                   WhitePixel(display_, screen_));
    }

    void set_state(Window client, long state) {
        const long data[2] = {state, None};
        XChangeProperty(display_, client, wm_state_, wm_state_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 2);
    }

    void iconify(Window client) {
        auto found = framed_.find(client);
        if (found == framed_.end() || found->second.iconic) return;
        Framed& framed = found->second;
        XUnmapWindow(display_, framed.frame);
        XUnmapWindow(display_, client);
        ++framed.own_unmaps;
        set_state(client, IconicState);
        if (box_) {
            const XRectangle ring[] = {{0, 0, kIconWidth, kRing}, {0, 0, kRing, kIconHeight}};
            const XRectangle lit[] = {{0, kIconHeight - kRing, kIconWidth, kRing},
                                      {kIconWidth - kRing, 0, kRing, kIconHeight}};
            XFillRectangles(display_, framed.icon, dark_, const_cast<XRectangle*>(ring), 2);
            XFillRectangles(display_, framed.icon, light_, const_cast<XRectangle*>(lit), 2);
        } else {
            XMapWindow(display_, framed.icon);
        }
        framed.iconic = true;
        XFlush(display_);
    }

    void deiconify(Window client, Framed& framed) {
        XMapWindow(display_, client);
        XMapRaised(display_, framed.frame);
        if (box_)
            XClearWindow(display_, framed.icon);
        else
            XUnmapWindow(display_, framed.icon);
        set_state(client, NormalState);
        framed.iconic = false;
        XFlush(display_);
    }

    void unmapped(Window client) {
        auto found = framed_.find(client);
        if (found == framed_.end()) return;
        if (found->second.own_unmaps > 0) {
            --found->second.own_unmaps;
            return;
        }
        unframe(client, true);
    }

    void unframe(Window client, bool give_back) {
        auto found = framed_.find(client);
        if (found == framed_.end()) return;
        const Window frame = found->second.frame;
        if (give_back) XReparentWindow(display_, client, root_, 0, 0);
        XDestroyWindow(display_, frame);
        XDestroyWindow(display_, found->second.icon);
        if (focused_ == frame) focused_ = None;
        clients_.erase(frame);
        framed_.erase(found);
    }

    void configure(const XConfigureRequestEvent& request) {
        XWindowChanges changes{request.x,     request.y,     request.width, request.height, request.border_width,
                               request.above, request.detail};
        auto found = framed_.find(request.window);
        if (found == framed_.end()) {
            XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask), &changes);
            return;
        }
        const unsigned size = request.value_mask & (CWWidth | CWHeight);
        if (size) {
            XConfigureWindow(display_, request.window, size, &changes);
            XConfigureWindow(display_, found->second.frame, size, &changes);
        }
    }

    void focus(Window frame, Time time) {
        auto found = clients_.find(frame);
        if (found == clients_.end()) {
            XAllowEvents(display_, ReplayPointer, time);
            XFlush(display_);
            return;
        }
        XSetInputFocus(display_, found->second, RevertToPointerRoot, time);
        XRaiseWindow(display_, frame);
        XUngrabButton(display_, AnyButton, AnyModifier, frame);
        if (focused_ != None && focused_ != frame) grab(focused_);
        focused_ = frame;
        XAllowEvents(display_, ReplayPointer, time);
        XFlush(display_);
    }

    void follow_pointer(Window frame) {
        auto found = clients_.find(frame);
        if (found == clients_.end()) return;
        XSetInputFocus(display_, found->second, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }

    Display* display_;
    bool pointer_;
    Window root_;
    int screen_;
    Atom wm_state_, change_state_;
    Window box_ = None;
    GC dark_ = nullptr, light_ = nullptr;
    int icons_ = 0;
    std::map<Window, Framed> framed_;   // by client
    std::map<Window, Window> clients_;  // frame -> client
    Window focused_ = None;
};

}  // namespace

int main(int argc, char** argv) {
    bool box = false, pointer = false;
    for (int i = 1; i < argc; ++i) {
        box = box || std::strcmp(argv[i], "-box") == 0;
        pointer = pointer || std::strcmp(argv[i], "-pointer") == 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wm_floor: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    if (redirect_refused) {
        std::fprintf(stderr, "wm_floor: another window manager is running\n");
        return 1;
    }
    FloorManager manager(display, box, pointer);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        manager.handle(event);
    }
}
