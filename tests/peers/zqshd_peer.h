// The terminal's remote-shell daemon for zqsh, faked on a private X server:
// it publishes its window on the root, takes zqsh's WID message, reads the
// request properties, can run the command itself and answer with EXIT,
// deletes passed-on signals, asks for host commands, and speaks the request
// service's frames from a service window of its own.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/display.h"

namespace zqshd {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Frame = std::array<uint8_t, 20>;

// What zqsh wrote on its window before telling the daemon about it.
struct Session {
    Window window = 0;               // zqsh's window
    std::string env, arg, cmd, lck;  // raw STRING bytes, NULs included
    std::optional<long> opt;
    std::optional<unsigned long> host, port;  // the file service's, when published
    std::vector<std::string> EnvList() const;
    std::vector<std::string> ArgList() const;
    std::optional<std::string> Env(const std::string& name) const;
};

// A reply of the request service, put together from its frames or read
// from the long-reply property.
struct Reply {
    uint8_t id = 0;
    uint8_t sequence = 0;
    Bytes data;
    std::vector<Frame> frames;  // the frames it came in (with the control frame)
    bool via_property = false;
};

// How a request travels: by its size (one frame to 16 bytes, chunks to 64,
// else the request property), in frames (one, else chunks) whatever its
// size, or in the property whatever its size.
enum class Framing { BySize, Frames, Property };

struct DaemonOptions {
    bool publish = true;                     // write _VRN_ZQSHD_WID on the root
    bool request_service = true;             // give a service window in _VRN_REXD_WID
    std::optional<std::string> szq_address;  // _VRN_SZQ_ADDRESS on the root
};

class FakeDaemon {
public:
    explicit FakeDaemon(const std::string& display_name, DaemonOptions options = {});
    ~FakeDaemon();
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    Display* display() const { return dpy_.get(); }
    Window window() const { return window_; }
    Window service_window() const { return service_; }
    Atom atom(const char* name);

    // Waits for zqsh's WID message and reads its properties.
    std::optional<Session> WaitForSession(std::chrono::milliseconds deadline = 10s);
    // Runs the session's command (ARG with ENV) here and gives its exit status.
    int RunCommand(const Session& session) const;
    void SendExit(Window zqsh, long status);

    // Waits until zqsh writes _VRN_ZQSH_SIG; deletes it unless `keep`.
    std::optional<long> WaitForSignal(Window zqsh, std::chrono::milliseconds deadline = 10s, bool keep = false);
    void DeleteSignal(Window zqsh);

    // Asks zqsh to start a host command.
    void RequestHostCommand(Window zqsh, const std::vector<std::string>& henv, const std::vector<std::string>& harg,
                            const std::string& hcmd);
    // Whether zqsh has deleted _VRN_ZQSH_HLCK.
    bool HostLockPresent(Window zqsh);

    // Request service: raw frames, and whole requests.
    void SendFrame(Window zqsh, const Frame& frame, int format = 8);
    void SendRequest(Window zqsh, uint8_t id, uint8_t sequence, const Bytes& request,
                     Framing framing = Framing::BySize);
    void SendPropertyRequest(Window zqsh, uint8_t id, uint8_t sequence, const Bytes& request);
    // The next frame zqsh sent to the service window.
    std::optional<Frame> WaitForFrame(std::chrono::milliseconds deadline = 10s);
    // The next whole reply (control frames other than the long-reply one are
    // skipped, and kept for WaitForControl).
    std::optional<Reply> WaitForReply(std::chrono::milliseconds deadline = 10s);
    std::optional<Frame> WaitForControl(uint8_t word, std::chrono::milliseconds deadline = 10s);
    // Request, then its reply; the sequence number follows the last reply.
    std::optional<Reply> Call(Window zqsh, uint8_t id, const Bytes& request, Framing framing = Framing::BySize,
                              std::chrono::milliseconds deadline = 10s);
    // The sequence number zqsh expects next (from hello or the last reply).
    uint8_t expected_sequence() const { return expected_; }
    void set_expected_sequence(uint8_t s) { expected_ = s; }

    // Round trip: everything sent so far has been handled by the server.
    void Sync();

private:
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds deadline);
    void Take(const XEvent& event);

    qortest::DisplayPtr dpy_;
    std::unique_ptr<qortest::ErrorTrap> trap_;
    Window root_ = 0, window_ = 0, service_ = 0;
    DaemonOptions options_;
    std::deque<Window> wid_messages_;
    std::deque<Frame> frames_;
    std::deque<Frame> controls_;
    std::vector<Window> watched_;
    std::deque<std::pair<Window, Atom>> new_values_;
    uint8_t expected_ = 0;
};

// Strings of a NUL-separated list.
std::vector<std::string> SplitNuls(const std::string& bytes);

}  // namespace zqshd
