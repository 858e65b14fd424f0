// qor_test_client: a real X client whose window, properties and hints the
// tests choose. It reports every event it receives on standard output, one
// line each, so a test can wait for what a window manager did to it. It
// leaves on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/client/client_options.h"

namespace qortest::client {
namespace {

// Self-pipe: the SIGTERM handler writes a byte to the write end and run() polls the read end. main
// makes it non-blocking, so the write in the handler never blocks.
int signal_pipe[2] = {-1, -1};

// Only write() is called here, which may run inside a signal handler; errno is saved and restored
// so the code the signal interrupted sees its own value.
void on_terminate(int) {
    int saved = errno;
    char byte = 1;
    ssize_t ignored = write(signal_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

// create() must run before run(); options_ is a reference, so the Options must outlive the Client.
class Client {
public:
    Client(Display* display, const Options& options) : display_(display), options_(options) {}

    void create();
    int run();

private:
    // With False the server creates a missing atom, so every name yields an atom; each call is a
    // round trip to the server.
    Atom atom(const std::string& name) { return XInternAtom(display_, name.c_str(), False); }
    std::string atom_name(Atom atom);
    Window window_word(const std::string& word);
    void set_property(const PropertySpec& spec);
    void set_wm_hints();
    void set_normal_hints(int x, int y, unsigned width, unsigned height);
    void set_properties(bool after_map);
    bool handle(const XEvent& event);  // false: time to leave
    void log_event(const XEvent& event);

    Display* display_;
    const Options& options_;
    Window root_ = None;
    Window window_ = None;
    Window icon_window_ = None;
    bool after_props_set_ = false;
    std::map<Atom, std::string> atom_names_;
};

// Names are cached, so each atom costs one round trip at most; if XGetAtomName yields nothing, the
// decimal number is used and cached as the name.
std::string Client::atom_name(Atom atom) {
    if (atom == None) return "None";
    auto found = atom_names_.find(atom);
    if (found != atom_names_.end()) return found->second;
    char* name = XGetAtomName(display_, atom);
    std::string result = name ? name : std::to_string(atom);
    if (name) XFree(name);
    atom_names_[atom] = result;
    return result;
}

// "icon" resolves only after set_wm_hints made the icon window; create() calls set_wm_hints before
// the properties are set, so properties and the group field can name it.
Window Client::window_word(const std::string& word) {
    if (word == "self") return window_;
    if (word == "root") return root_;
    if (word == "icon") {
        if (icon_window_ == None) throw std::invalid_argument("'icon' used without --hints icon_window=new");
        return icon_window_;
    }
    return static_cast<Window>(parse_long(word, "window"));
}

// Any format other than 8 or 16 takes the format-32 path below.
void Client::set_property(const PropertySpec& spec) {
    Atom name = atom(spec.name);
    Atom type = atom(spec.type);
    if (spec.format == 8) {
        XChangeProperty(display_, window_, name, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(spec.text.data()), static_cast<int>(spec.text.size()));
        return;
    }
    if (spec.format == 16) {
        std::vector<short> items;
        for (const auto& word : spec.words) items.push_back(static_cast<short>(parse_long(word, spec.name)));
        XChangeProperty(display_, window_, name, type, 16, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        return;
    }
    std::vector<long> items;  // Xlib takes format-32 data as longs
    for (const auto& word : spec.words) {
        char* end = nullptr;
        // Each word is tried as a whole number first (C notation, so "0x10" gives 16), then as a
        // window word, and otherwise it is interned as an atom name. For example, words 12, self,
        // WM_DELETE_WINDOW give 12, this window's id and that atom's id.
        long number = std::strtol(word.c_str(), &end, 0);
        if (!word.empty() && end && *end == '\0')
            items.push_back(number);
        else if (word == "self" || word == "root" || word == "icon")
            items.push_back(static_cast<long>(window_word(word)));
        else
            items.push_back(static_cast<long>(atom(word)));
    }
    XChangeProperty(display_, window_, name, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

// Copies the parsed hints and fills in only the window-valued fields, which exist only now. The
// new icon window is a 48x48 child of the root, selected for structure and expose events so its
// events are logged too. The new icon pixmap is 16x16 with depth 1, and its contents are never
// drawn.
void Client::set_wm_hints() {
    if (!options_.wm_hints) return;
    XWMHints hints = options_.wm_hints->hints;
    const int screen = DefaultScreen(display_);
    if (options_.wm_hints->icon_window == "new") {
        icon_window_ = XCreateSimpleWindow(display_, root_, 0, 0, 48, 48, 0, 0, WhitePixel(display_, screen));
        XSelectInput(display_, icon_window_, StructureNotifyMask | ExposureMask);
        hints.icon_window = icon_window_;
    } else if (!options_.wm_hints->icon_window.empty()) {
        hints.icon_window = window_word(options_.wm_hints->icon_window);
    }
    if (!options_.wm_hints->group.empty()) hints.window_group = window_word(options_.wm_hints->group);
    if (options_.wm_hints->new_icon_pixmap) hints.icon_pixmap = XCreatePixmap(display_, root_, 16, 16, 1);
    XSetWMHints(display_, window_, &hints);
}

// The hint fields come from the options, but the position and size are always overwritten with the
// geometry after the negative-offset adjustment.
void Client::set_normal_hints(int x, int y, unsigned width, unsigned height) {
    if (!options_.normal_hints) return;
    XSizeHints hints = *options_.normal_hints;
    hints.x = x;
    hints.y = y;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(display_, window_, &hints);
}

// One call sets either the before-map or the after-map properties, in the order they were given.
void Client::set_properties(bool after_map) {
    for (const auto& spec : options_.properties)
        if (spec.after_map == after_map) set_property(spec);
}

// The order matters: the window is created with its event mask, then given name, class, hints,
// properties and protocols, synchronised, reported, and only then mapped, so a window manager sees
// every property when it handles the map.
void Client::create() {
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    int x = 10, y = 10;
    unsigned width = 200, height = 100;
    // Fields missing from the geometry keep the defaults above. NoValue means nothing could be
    // parsed.
    int flags = XParseGeometry(options_.geometry.c_str(), &x, &y, &width, &height);
    if (flags == NoValue) throw std::invalid_argument("bad --geometry '" + options_.geometry + "'");
    // A negative offset counts from the right or bottom edge. For "200x100-10+10" on a 1024-wide
    // screen with no border, x is -10 and becomes -10 + 1024 - 200 = 814, so the right edge sits
    // 10 pixels from the screen edge.
    if (flags & XNegative) x += DisplayWidth(display_, screen) - static_cast<int>(width) - 2 * options_.border;
    if (flags & YNegative) y += DisplayHeight(display_, screen) - static_cast<int>(height) - 2 * options_.border;

    XSetWindowAttributes attributes{};
    attributes.override_redirect = options_.override_redirect;
    attributes.background_pixel = WhitePixel(display_, screen);
    attributes.border_pixel = BlackPixel(display_, screen);
    // The mask is set at creation, so no event before or during mapping is missed.
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask | FocusChangeMask | ExposureMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                            VisibilityChangeMask;
    window_ = XCreateWindow(display_, root_, x, y, width, height, static_cast<unsigned>(options_.border),
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);

    if (options_.name) XStoreName(display_, window_, options_.name->c_str());
    if (options_.wm_class) {
        XClassHint hint;
        hint.res_name = const_cast<char*>(options_.wm_class->first.c_str());
        hint.res_class = const_cast<char*>(options_.wm_class->second.c_str());
        XSetClassHint(display_, window_, &hint);
    }
    // The WM hints go first so the icon window exists before properties name "icon" and before its
    // id is printed.
    set_wm_hints();
    set_normal_hints(x, y, width, height);
    set_properties(false);
    std::vector<Atom> protocols;
    if (options_.take_focus) protocols.push_back(atom("WM_TAKE_FOCUS"));
    if (options_.exit_on_delete) protocols.push_back(atom("WM_DELETE_WINDOW"));
    if (!protocols.empty()) XSetWMProtocols(display_, window_, protocols.data(), static_cast<int>(protocols.size()));
    // The sync makes the window exist on the server before its id is printed, so a test acting on
    // the printed line finds it.
    XSync(display_, False);
    std::printf("Created window=0x%lx root=0x%lx", window_, root_);
    if (icon_window_ != None) std::printf(" icon=0x%lx", icon_window_);
    std::printf("\n");
    std::fflush(stdout);
    // With map off the window stays unmapped, and the after-map properties wait for a MapNotify
    // that the client itself never asks for.
    if (options_.map) XMapWindow(display_, window_);
    XFlush(display_);
}

// Events already read into Xlib's queue do not make the socket readable, so the queue is drained
// before every poll. It returns 0 when leaving on SIGTERM or WM_DELETE_WINDOW, and 1 on a poll
// failure or a lost connection.
int Client::run() {
    const int x_fd = ConnectionNumber(display_);
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (!handle(event)) return 0;
        }
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
        // SIGTERM itself interrupts poll with EINTR; the loop then goes round again and the next
        // poll sees the pipe byte.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return 1;
        if (fds[1].revents) {
            std::printf("Exiting reason=SIGTERM\n");
            std::fflush(stdout);
            return 0;
        }
        // A hangup or error with nothing left to read means the connection is gone; while data is
        // still readable, the loop reads it first so those events get logged.
        if (fds[0].revents & (POLLHUP | POLLERR) && !(fds[0].revents & POLLIN)) return 1;
    }
}

// Each event is logged before it is acted on, so the exit line follows the ClientMessage line that
// caused it.
bool Client::handle(const XEvent& event) {
    log_event(event);
    // The after-map properties are set only on the first MapNotify of the client's own window;
    // later remaps do not set them again.
    if (event.type == MapNotify && event.xmap.window == window_ && !after_props_set_) {
        after_props_set_ = true;
        set_properties(true);
        XFlush(display_);
    }
    if (event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS")) {
        Atom protocol = static_cast<Atom>(event.xclient.data.l[0]);
        if (options_.take_focus && protocol == atom("WM_TAKE_FOCUS")) {
            // The focus is taken with the timestamp the window manager sent in the second long.
            XSetInputFocus(display_, window_, RevertToParent, static_cast<Time>(event.xclient.data.l[1]));
            XFlush(display_);
        }
        if (options_.exit_on_delete && protocol == atom("WM_DELETE_WINDOW")) {
            std::printf("Exiting reason=WM_DELETE_WINDOW\n");
            std::fflush(stdout);
            return false;
        }
    }
    return true;
}

// The table is indexed by core event type, in the order of X.h; types 0 and 1 are not events,
// hence the bound of 2.
const char* event_name(int type) {
    static const char* const names[] = {"",
                                        "",
                                        "KeyPress",
                                        "KeyRelease",
                                        "ButtonPress",
                                        "ButtonRelease",
                                        "MotionNotify",
                                        "EnterNotify",
                                        "LeaveNotify",
                                        "FocusIn",
                                        "FocusOut",
                                        "KeymapNotify",
                                        "Expose",
                                        "GraphicsExpose",
                                        "NoExpose",
                                        "VisibilityNotify",
                                        "CreateNotify",
                                        "DestroyNotify",
                                        "UnmapNotify",
                                        "MapNotify",
                                        "MapRequest",
                                        "ReparentNotify",
                                        "ConfigureNotify",
                                        "ConfigureRequest",
                                        "GravityNotify",
                                        "ResizeRequest",
                                        "CirculateNotify",
                                        "CirculateRequest",
                                        "PropertyNotify",
                                        "SelectionClear",
                                        "SelectionRequest",
                                        "SelectionNotify",
                                        "ColormapNotify",
                                        "ClientMessage",
                                        "MappingNotify"};
    return type >= 2 && type < LASTEvent ? names[type] : "Unknown";
}

// Also used for focus events, whose mode values share the same numbering.
const char* crossing_mode(int mode) {
    static const char* const names[] = {"NotifyNormal", "NotifyGrab", "NotifyUngrab", "NotifyWhileGrabbed"};
    return mode >= 0 && mode < 4 ? names[mode] : "?";
}

const char* crossing_detail(int detail) {
    static const char* const names[] = {"NotifyAncestor",    "NotifyVirtual",          "NotifyInferior",
                                        "NotifyNonlinear",   "NotifyNonlinearVirtual", "NotifyPointer",
                                        "NotifyPointerRoot", "NotifyDetailNone"};
    return detail >= 0 && detail < 8 ? names[detail] : "?";
}

// One line per event, starting with the event name and window. Each line is flushed, since stdout
// read through a pipe is fully buffered and a test waiting for a line would otherwise stall.
void Client::log_event(const XEvent& event) {
    std::printf("%s window=0x%lx", event_name(event.type), event.xany.window);
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        // Copied because XLookupKeysym takes a non-const pointer; index 0 is the keysym with no
        // modifier applied.
        XKeyEvent key = event.xkey;
        const char* name = XKeysymToString(XLookupKeysym(&key, 0));
        std::printf(" keycode=%u keysym=%s state=0x%x x=%d y=%d time=%lu", key.keycode, name ? name : "NoSymbol",
                    key.state, key.x, key.y, key.time);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        std::printf(" button=%u state=0x%x x=%d y=%d x_root=%d y_root=%d time=%lu", event.xbutton.button,
                    event.xbutton.state, event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root,
                    event.xbutton.time);
        break;
    case EnterNotify:
    case LeaveNotify:
        std::printf(" mode=%s detail=%s x=%d y=%d", crossing_mode(event.xcrossing.mode),
                    crossing_detail(event.xcrossing.detail), event.xcrossing.x, event.xcrossing.y);
        break;
    case FocusIn:
    case FocusOut:
        std::printf(" mode=%s detail=%s", crossing_mode(event.xfocus.mode), crossing_detail(event.xfocus.detail));
        break;
    case Expose:
        std::printf(" x=%d y=%d width=%d height=%d count=%d", event.xexpose.x, event.xexpose.y, event.xexpose.width,
                    event.xexpose.height, event.xexpose.count);
        break;
    case VisibilityNotify: std::printf(" state=%d", event.xvisibility.state); break;
    case DestroyNotify: std::printf(" event=0x%lx", event.xdestroywindow.event); break;
    case UnmapNotify:
        std::printf(" event=0x%lx from_configure=%d send_event=%d", event.xunmap.event, event.xunmap.from_configure,
                    event.xunmap.send_event);
        break;
    case MapNotify:
        std::printf(" event=0x%lx override_redirect=%d", event.xmap.event, event.xmap.override_redirect);
        break;
    case ReparentNotify:
        std::printf(" parent=0x%lx x=%d y=%d", event.xreparent.parent, event.xreparent.x, event.xreparent.y);
        break;
    case ConfigureNotify:
        std::printf(" x=%d y=%d width=%d height=%d border=%d above=0x%lx override_redirect=%d send_event=%d",
                    event.xconfigure.x, event.xconfigure.y, event.xconfigure.width, event.xconfigure.height,
                    event.xconfigure.border_width, event.xconfigure.above, event.xconfigure.override_redirect,
                    event.xconfigure.send_event);
        break;
    case GravityNotify: std::printf(" x=%d y=%d", event.xgravity.x, event.xgravity.y); break;
    case PropertyNotify:
        std::printf(" atom=%s state=%s", atom_name(event.xproperty.atom).c_str(),
                    event.xproperty.state == PropertyNewValue ? "NewValue" : "Deleted");
        break;
    case ColormapNotify:
        std::printf(" colormap=0x%lx new=%d state=%d", event.xcolormap.colormap, event.xcolormap.c_new,
                    event.xcolormap.state);
        break;
    case ClientMessage: {
        const XClientMessageEvent& message = event.xclient;
        std::printf(" type=%s format=%d data=", atom_name(message.message_type).c_str(), message.format);
        // For WM_PROTOCOLS the first long is printed as an atom name, for example
        // "data=WM_DELETE_WINDOW,<time>,0,0,0"; all five longs are printed whatever the format.
        const bool protocols = message.message_type == atom("WM_PROTOCOLS");
        for (int i = 0; i < 5; ++i) {
            if (i == 0 && protocols)
                std::printf("%s", atom_name(static_cast<Atom>(message.data.l[0])).c_str());
            else
                std::printf(i ? ",%ld" : "%ld", message.data.l[i]);
        }
        break;
    }
    case MappingNotify: std::printf(" request=%d", event.xmapping.request); break;
    default: break;
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace
}  // namespace qortest::client

// Exit status 2 means bad options or a failure while creating or running the client, 1 a pipe,
// display or poll failure, and 0 a normal exit.
int main(int argc, char** argv) {
    using namespace qortest::client;
    Options options;
    try {
        options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qor_test_client: %s\n", error.what());
        return 2;
    }
    // The pipe exists before the handler is installed, so the handler never writes to -1.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("qor_test_client: pipe2");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_terminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "qor_test_client: cannot open display %s\n", XDisplayName(nullptr));
        return 1;
    }
    // The X connection is not inherited across exec.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    int status = 0;
    try {
        Client client(display, options);
        client.create();
        status = client.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qor_test_client: %s\n", error.what());
        status = 2;
    }
    // Exceptions from the client are caught above, so the display is closed on every path once it
    // was opened.
    XCloseDisplay(display);
    return status;
}
