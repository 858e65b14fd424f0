/*
 * FakeDaemon plays the X-side daemon. On one Display it creates a 1x1 window (and, when asked, a
 * service window) and publishes their ids and an optional address as properties. Tests drive
 * everything through Pump, which drains events into two queues: session window ids sent as
 * _VRN_ZQSH_WID messages to window_, and 20-byte frames sent as CUT_BUFFER0 messages to service_.
 * A session is read back as a batch of properties on its window. Requests go to a session window
 * either as frames or as one property, and replies are put back together from frames or a
 * property. expected_ holds the last sequence seen and is echoed by Call.
 */
#include "tests/peers/zqshd_peer.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zqshd {

namespace {

// Reads up to 1<<20 32-bit units of any type. A missing property (type None) gives nullopt; a
// present property whose format is not 8 gives "".
std::optional<std::string> ReadString(Display* dpy, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success ||
        type == None) {
        if (data) XFree(data);
        return std::nullopt;
    }
    std::string out;
    if (format == 8) out.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
    return out;
}

// Accepts only a 32-bit INTEGER with at least one item. Xlib hands 32-bit items back as an array
// of long, hence the long* read.
std::optional<long> ReadInteger(Display* dpy, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 16, False, XA_INTEGER, &type, &format, &items, &after, &data) !=
            Success ||
        type != XA_INTEGER || format != 32 || items < 1) {
        if (data) XFree(data);
        return std::nullopt;
    }
    long value = reinterpret_cast<long*>(data)[0];
    XFree(data);
    return value;
}

// Several properties of one window asked for together, so that reading
// them all costs one round trip. Each answer as XGetWindowProperty gives it
// (with the same length limit and type): nothing when the window or the
// property is missing.
class PropertyBatch {
public:
    // All Asks are sent before any reply is awaited. Collect must run after the last Ask and
    // before String or Integer, because those index into replies_.
    PropertyBatch(Display* dpy, Window w) : connection_(XGetXCBConnection(dpy)), window_(w) {}

    // Returns the index of the answer.
    std::size_t Ask(Atom property, Atom type, uint32_t long_length) {
        // Offset 0, and delete set to 0 so the property is left in place.
        cookies_.push_back(xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window_),
                                            static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(type), 0,
                                            long_length));
        return cookies_.size() - 1;
    }

    void Collect() {
        for (xcb_get_property_cookie_t cookie : cookies_) {
            xcb_generic_error_t* error = nullptr;
            // On an error the reply is null and the error is freed, so the answer reads as
            // missing.
            replies_.emplace_back(xcb_get_property_reply(connection_, cookie, &error), &std::free);
            std::free(error);
        }
    }

    std::optional<std::string> String(std::size_t i) const {
        const xcb_get_property_reply_t* r = replies_[i].get();
        if (!r || r->type == XCB_NONE) return std::nullopt;
        // Matches ReadString: a property that is present but not 8-bit gives "".
        if (r->format != 8) return std::string();
        return std::string(static_cast<const char*>(xcb_get_property_value(r)),
                           static_cast<std::size_t>(xcb_get_property_value_length(r)));
    }

    // A 32-bit INTEGER's first item, sign-extended as Xlib gives it.
    std::optional<long> Integer(std::size_t i) const {
        const xcb_get_property_reply_t* r = replies_[i].get();
        if (!r || r->type != XA_INTEGER || r->format != 32 || r->value_len < 1) return std::nullopt;
        int32_t value;
        // memcpy avoids an unaligned read. The int32 sign-extends to long, so 0xFFFFFFFF gives -1,
        // as Xlib would.
        std::memcpy(&value, xcb_get_property_value(r), sizeof value);
        return value;
    }

private:
    xcb_connection_t* connection_;
    Window window_;
    std::vector<xcb_get_property_cookie_t> cookies_;
    std::vector<std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)>> replies_;
};

// Bytes 00 00 01 2C give 300.
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The pointers point into words, so words must outlive them and must not change size. The trailing
// null ends an argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (auto& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

// Each NUL ends one entry: "a\0\0b" gives {"a","","b"} and "a\0" gives {"a"}. A final piece
// without a NUL is kept only if it is not empty, so "" gives {}.
std::vector<std::string> SplitNuls(const std::string& bytes) {
    std::vector<std::string> list;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            list.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) list.push_back(current);
    return list;
}

std::vector<std::string> Session::EnvList() const { return SplitNuls(env); }
std::vector<std::string> Session::ArgList() const { return SplitNuls(arg); }

// Returns the first entry that begins with name and "=": name HOME and entry HOME=/x give "/x".
std::optional<std::string> Session::Env(const std::string& name) const {
    for (const std::string& e : EnvList())
        if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return std::nullopt;
}

// The service id goes onto window_ before window_ is published on the root, and one connection's
// requests are handled in order. So anyone who finds the published id already finds _VRN_REXD_WID
// on it.
FakeDaemon::FakeDaemon(const std::string& display_name, DaemonOptions options)
    : dpy_(qortest::open_display(display_name)), options_(std::move(options)) {
    Display* dpy = dpy_.get();
    trap_ = std::make_unique<qortest::ErrorTrap>(dpy);
    root_ = DefaultRootWindow(dpy);
    window_ = XCreateSimpleWindow(dpy, root_, 0, 0, 1, 1, 0, 0, 0);
    if (options_.request_service) {
        service_ = XCreateSimpleWindow(dpy, root_, 0, 0, 1, 1, 0, 0, 0);
        long id = static_cast<long>(service_);
        XChangeProperty(dpy, window_, atom("_VRN_REXD_WID"), XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&id), 1);
    }
    if (options_.szq_address) {
        XChangeProperty(dpy, root_, atom("_VRN_SZQ_ADDRESS"), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(options_.szq_address->data()),
                        static_cast<int>(options_.szq_address->size()));
    }
    if (options_.publish) {
        long id = static_cast<long>(window_);
        XChangeProperty(dpy, root_, atom("_VRN_ZQSHD_WID"), XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&id), 1);
    }
    // Makes sure the server holds every property before the constructor returns.
    XSync(dpy, False);
}

// Removes only the root properties that the constructor set, and syncs so the removal has happened
// before the trap goes.
FakeDaemon::~FakeDaemon() {
    Display* dpy = dpy_.get();
    if (options_.publish) XDeleteProperty(dpy, root_, atom("_VRN_ZQSHD_WID"));
    if (options_.szq_address) XDeleteProperty(dpy, root_, atom("_VRN_SZQ_ADDRESS"));
    XSync(dpy, False);
    trap_.reset();
}

Atom FakeDaemon::atom(const char* name) { return XInternAtom(dpy_.get(), name, False); }

void FakeDaemon::Sync() { XSync(dpy_.get(), False); }

// Every other event is dropped. The window id in the first long is masked to 32 bits, because a
// long may be 64 bits and sign-extended.
void FakeDaemon::Take(const XEvent& event) {
    if (event.type == ClientMessage) {
        const XClientMessageEvent& m = event.xclient;
        if (m.window == window_ && m.message_type == atom("_VRN_ZQSH_WID")) {
            wid_messages_.push_back(static_cast<Window>(m.data.l[0] & 0xFFFFFFFFL));
        } else if (m.window == service_ && m.message_type == XA_CUT_BUFFER0) {
            Frame f;
            // 20 bytes fill the whole data area of a format-8 client message.
            std::memcpy(f.data(), m.data.b, 20);
            frames_.push_back(f);
        }
    }
}

// Queued events are drained before done is tested, so done sees everything that has arrived. done
// is tested before the deadline, so a condition met at the last moment still counts. Each poll
// lasts at most 5 ms, which rechecks conditions that read properties rather than events, as in
// WaitForSignal.
bool FakeDaemon::Pump(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    Display* dpy = dpy_.get();
    auto until = std::chrono::steady_clock::now() + deadline;
    while (true) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            Take(event);
        }
        if (done()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        struct pollfd entry {
            ConnectionNumber(dpy), POLLIN, 0
        };
        poll(&entry, 1, static_cast<int>(std::min<long>(left, 5)));
    }
}

// Takes the oldest announced window. Its seven properties are fetched in one round trip. Missing
// strings become "", and missing integers leave the session's fields as they were.
std::optional<Session> FakeDaemon::WaitForSession(std::chrono::milliseconds deadline) {
    if (!Pump([&] { return !wid_messages_.empty(); }, deadline)) return std::nullopt;
    Display* dpy = dpy_.get();
    Session s;
    s.window = wid_messages_.front();
    wid_messages_.pop_front();
    PropertyBatch batch(dpy, s.window);
    const std::size_t env = batch.Ask(atom("_VRN_ZQSH_ENV"), AnyPropertyType, 1 << 20);
    const std::size_t arg = batch.Ask(atom("_VRN_ZQSH_ARG"), AnyPropertyType, 1 << 20);
    const std::size_t cmd = batch.Ask(atom("_VRN_ZQSH_CMD"), AnyPropertyType, 1 << 20);
    const std::size_t lck = batch.Ask(atom("_VRN_ZQSH_LCK"), AnyPropertyType, 1 << 20);
    // 16 units is more than one INTEGER item needs.
    const std::size_t opt = batch.Ask(atom("_VRN_ZQSH_OPT"), XA_INTEGER, 16);
    const std::size_t host = batch.Ask(atom("_VRN_ZQSH_HOST"), XA_INTEGER, 16);
    const std::size_t port = batch.Ask(atom("_VRN_ZQSH_PORT"), XA_INTEGER, 16);
    batch.Collect();
    s.env = batch.String(env).value_or("");
    s.arg = batch.String(arg).value_or("");
    s.cmd = batch.String(cmd).value_or("");
    s.lck = batch.String(lck).value_or("");
    s.opt = batch.Integer(opt);
    // Masking maps -1 to 4294967295, so host and port are read as unsigned 32-bit values.
    if (auto value = batch.Integer(host)) s.host = static_cast<unsigned long>(*value) & 0xFFFFFFFFUL;
    if (auto value = batch.Integer(port)) s.port = static_cast<unsigned long>(*value) & 0xFFFFFFFFUL;
    return s;
}

// The session's arguments become argv and its environment replaces this process's. No arguments,
// or a spawn failure, gives 127. A killed child gives 128 plus the signal, so SIGKILL gives 137.
int FakeDaemon::RunCommand(const Session& session) const {
    std::vector<std::string> argv = session.ArgList(), env = session.EnvList();
    if (argv.empty()) return 127;
    auto argp = Pointers(argv), envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, argp.data(), envp.data()) != 0) return 127;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// With an empty event mask, XSendEvent delivers to the client that created the zqsh window. XFlush
// sends without waiting for the server.
void FakeDaemon::SendExit(Window zqsh, long status) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = zqsh;
    event.xclient.message_type = atom("_VRN_ZQSH_EXIT");
    event.xclient.format = 32;
    event.xclient.data.l[0] = status;
    XSendEvent(dpy_.get(), zqsh, False, 0, &event);
    XFlush(dpy_.get());
}

// The property is read on every Pump pass until it exists. It is deleted afterwards unless keep is
// set.
std::optional<long> FakeDaemon::WaitForSignal(Window zqsh, std::chrono::milliseconds deadline, bool keep) {
    std::optional<long> value;
    Atom sig = atom("_VRN_ZQSH_SIG");
    if (!Pump([&] { return (value = ReadInteger(dpy_.get(), zqsh, sig)).has_value(); }, deadline)) return std::nullopt;
    if (!keep) DeleteSignal(zqsh);
    return value;
}

void FakeDaemon::DeleteSignal(Window zqsh) {
    XDeleteProperty(dpy_.get(), zqsh, atom("_VRN_ZQSH_SIG"));
    XFlush(dpy_.get());
}

// Each list is joined with a NUL after every entry, so {"a","b"} becomes 4 bytes. _VRN_ZQSH_HLCK
// is written last, as one NUL byte.
void FakeDaemon::RequestHostCommand(Window zqsh, const std::vector<std::string>& henv,
                                    const std::vector<std::string>& harg, const std::string& hcmd) {
    Display* dpy = dpy_.get();
    auto put = [&](const char* name, const std::vector<std::string>& list) {
        std::string bytes;
        for (const auto& s : list) bytes += s + '\0';
        XChangeProperty(dpy, zqsh, atom(name), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    };
    put("_VRN_ZQSH_HENV", henv);
    put("_VRN_ZQSH_HARG", harg);
    put("_VRN_ZQSH_HCMD", {hcmd});
    put("_VRN_ZQSH_HLCK", {""});
    XFlush(dpy);
}

// Only presence counts: any type or content gives true.
bool FakeDaemon::HostLockPresent(Window zqsh) {
    return ReadString(dpy_.get(), zqsh, atom("_VRN_ZQSH_HLCK")).has_value();
}

void FakeDaemon::SendFrame(Window zqsh, const Frame& frame, int format) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = zqsh;
    event.xclient.message_type = XA_CUT_BUFFER0;
    event.xclient.format = format;
    std::memcpy(event.xclient.data.b, frame.data(), 20);
    XSendEvent(dpy_.get(), zqsh, False, 0, &event);
    XFlush(dpy_.get());
}

// BySize sends over 64 bytes through the property and everything else as frames. Frames with up to
// 16 bytes fit one type-4 frame whose length byte is the request size.
void FakeDaemon::SendRequest(Window zqsh, uint8_t id, uint8_t sequence, const Bytes& request, Framing framing) {
    std::size_t length = request.size();
    if (framing == Framing::BySize) framing = length > 64 ? Framing::Property : Framing::Frames;
    if (framing == Framing::Frames && length <= 16) {
        Frame f{};
        f[0] = 4;
        f[1] = id;
        f[2] = static_cast<uint8_t>(length);
        f[3] = sequence;
        std::copy(request.begin(), request.end(), f.begin() + 4);
        SendFrame(zqsh, f);
        return;
    }
    if (framing == Framing::Property) {
        SendPropertyRequest(zqsh, id, sequence, request);
        return;
    }
    // Longer requests are split into 16-byte frames. The first is type 24 and its length byte
    // counts the data plus 4 per frame; the others are type 8 and carry their piece's size. For 40
    // bytes that gives three frames with lengths 52, 16 and 8.
    std::size_t count = (length + 15) / 16;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t from = i * 16, n = std::min<std::size_t>(16, length - from);
        Frame f{};
        f[0] = i == 0 ? 24 : 8;
        f[1] = id;
        f[2] = static_cast<uint8_t>(i == 0 ? length + 4 * count : n);
        f[3] = sequence;
        std::copy_n(request.begin() + static_cast<long>(from), n, f.begin() + 4);
        SendFrame(zqsh, f);
    }
}

// The header is 32, id, sequence, a zero byte, then the size big-endian: 300 bytes gives 00 00 01
// 2C.
void FakeDaemon::SendPropertyRequest(Window zqsh, uint8_t id, uint8_t sequence, const Bytes& request) {
    Bytes data(8, 0);
    data[0] = 32;
    data[1] = id;
    data[2] = sequence;
    uint32_t n = static_cast<uint32_t>(request.size());
    data[4] = static_cast<uint8_t>(n >> 24);
    data[5] = static_cast<uint8_t>(n >> 16);
    data[6] = static_cast<uint8_t>(n >> 8);
    data[7] = static_cast<uint8_t>(n);
    data.insert(data.end(), request.begin(), request.end());
    XChangeProperty(dpy_.get(), zqsh, atom("_VRN_REXD_REQ_DATA"), XA_STRING, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    XFlush(dpy_.get());
}

// A control frame (type 2) also sets expected_ to its sequence byte.
std::optional<Frame> FakeDaemon::WaitForFrame(std::chrono::milliseconds deadline) {
    if (!Pump([&] { return !frames_.empty(); }, deadline)) return std::nullopt;
    Frame f = frames_.front();
    frames_.pop_front();
    if (f[0] == 2) expected_ = f[3];
    return f;
}

// Controls stored earlier are searched first by their word in f[1]. Frames that are not controls
// and arrive during the wait are dropped.
std::optional<Frame> FakeDaemon::WaitForControl(uint8_t word, std::chrono::milliseconds deadline) {
    auto found = [&] {
        return std::find_if(controls_.begin(), controls_.end(), [&](const Frame& f) { return f[1] == word; });
    };
    auto until = std::chrono::steady_clock::now() + deadline;
    while (found() == controls_.end()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto f = WaitForFrame(left);
        if (!f) return std::nullopt;
        if ((*f)[0] == 2) controls_.push_back(*f);
    }
    Frame f = *found();
    controls_.erase(found());
    return f;
}

// A type-2 frame with word 7 points to a long reply in a property. Other type-2 frames are stored
// as controls and removed from the reply. Type 5 is a whole reply, and type 25 starts a
// multi-frame reply. Type 9 adds to it only once started. Any other frame stays in frames without
// adding data.
std::optional<Reply> FakeDaemon::WaitForReply(std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    Reply reply;
    std::size_t total = 0;
    bool started = false;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() < 0) return std::nullopt;
        auto frame = WaitForFrame(left);
        if (!frame) return std::nullopt;
        const Frame& f = *frame;
        reply.frames.push_back(f);
        // The length byte is read as signed, so values from 128 up count as negative and clamp to
        // 0.
        int length = static_cast<int8_t>(f[2]);
        if (f[0] == 2 && f[1] == 7) {
            // The long reply waits in the property.
            auto data = ReadString(dpy_.get(), Be32(&f[4]), atom("_VRN_REXD_REP_DATA"));
            if (!data || data->size() < 8) return std::nullopt;
            const auto* p = reinterpret_cast<const uint8_t*>(data->data());
            reply.id = p[1];
            reply.sequence = p[2];
            // The stated size is capped at what the property actually holds.
            std::size_t n = std::min<std::size_t>(Be32(p + 4), data->size() - 8);
            reply.data.assign(p + 8, p + 8 + n);
            reply.via_property = true;
            expected_ = reply.sequence;
            return reply;
        }
        if (f[0] == 2) {
            reply.frames.pop_back();
            controls_.push_back(f);
            continue;
        }
        if (f[0] == 5) {
            reply.id = f[1];
            reply.sequence = f[3];
            reply.data.assign(f.begin() + 4, f.begin() + 4 + std::clamp(length, 0, 16));
            expected_ = reply.sequence;
            return reply;
        }
        if (f[0] == 25) {
            started = true;
            reply.id = f[1];
            reply.sequence = f[3];
            // The first length counts 4 bytes per 20-byte frame: 52 gives (52+19)/20 = 3 frames,
            // so 52 - 12 = 40 data bytes.
            total = static_cast<std::size_t>(length - 4 * ((length + 19) / 20));
            // All 16 data bytes are taken here; the resize below trims any extra.
            reply.data.assign(f.begin() + 4, f.end());
        } else if (f[0] == 9 && started) {
            reply.data.insert(reply.data.end(), f.begin() + 4, f.begin() + 4 + std::clamp(length, 0, 16));
        }
        if (started && reply.data.size() >= total) {
            reply.data.resize(total);
            expected_ = reply.sequence;
            return reply;
        }
    }
}

// The request carries expected_, the sequence taken from the last reply or control frame seen.
std::optional<Reply> FakeDaemon::Call(Window zqsh, uint8_t id, const Bytes& request, Framing framing,
                                      std::chrono::milliseconds deadline) {
    SendRequest(zqsh, id, expected_, request, framing);
    return WaitForReply(deadline);
}

}  // namespace zqshd
