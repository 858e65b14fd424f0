// How fast a window manager moves a frame opaquely and turns windows into
// icons and back, side by side on fresh private Xvfb displays:
//   move       a press on the title bar and 500 XTest motion steps of one
//              pixel down and right (or back), from the first motion until
//              the frame stands at its final place (qorwm with moveOpaque,
//              twm with OpaqueMove, mwm with moveOpaque);
//   iconify    a client's iconify request (WM_CHANGE_STATE) until its icon
//              is mapped;
//   deiconify  the client mapping its window again until its frame is
//              mapped;
//   500 icons  500 framed windows iconified one after another: the total,
//              and the time per icon of the last 50 beside the first 50.
// Beside the managers, the floor on the same server build: for the move, a
// bare server with a minimal mover, a client of a few lines that moves its
// own window to each pointer motion it reads (the least any manager can
// do), measured the same way; for iconify and deiconify, wm_floor, a
// manager that does nothing but unmap or map the frame and client, set
// WM_STATE and show or take away a plain icon, in one write each. The
// minimal mover is also measured inside each manager's own session (its
// window kept out of the manager's hands), where the server takes motions
// in at that session's cost; and the server alone taking in the motions.
// Medians (the times taken unrecorded, the manager's requests and round
// trips per move or cycle counted in a second pass through RECORD), ratios
// to the peers and the goals (moves: qorwm at most twm's time and half of
// mwm's; iconify and deiconify: at most twm's and mwm's, and at most 1.3
// times the floor manager's; 500 icons: no more than linear growth).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <poll.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/bench_figures.h"
#include "bench/lib/request_recorder.h"
#include "bench/lib/wm_contenders.h"
#include "bench/lib/wm_session.h"

namespace {

using namespace wm_bench;
using frames_bench::Clock;
using frames_bench::top_level_of;
using Optional = std::optional<double>;

constexpr int kSteps = 500;
constexpr int kMoves = 12;
constexpr int kIconCycles = 60;
constexpr int kManyIcons = 500;
constexpr int kGrowthSlice = 50;
constexpr auto kDeadline = 10s;
const qortest::ScreenSpec kScreen{1280, 1024, 24};
const qortest::ScreenSpec kWideScreen{2560, 1600, 24};  // room for 500 icons

struct Measures {
    Optional move_ms, motions_ms, move_requests, move_round_trips, iconify_ms, deiconify_ms, icon_requests,
        icon_round_trips;
    Optional session_mover_ms;  // the minimal mover inside this session
};

struct ManyIcons {
    Optional total_ms, first_ms, last_ms;  // first and last: ms per icon of a slice of 50
};

using Session = WmSession;

// Maps one window at (100, 100) and returns its frame once it is shown, or None.
Window framed_window(Session& session, Window* client) {
    Display* display = session.display.get();
    *client = frames_bench::make_client_at(display, 100, 100, "dynamics bench", true);
    XFlush(display);
    Window frame = None;
    qortest::wait_until(
        [&] {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, *client, &attributes) || attributes.map_state != IsViewable)
                return false;
            frame = top_level_of(display, *client);
            return frame != *client && frame != None;
        },
        kDeadline);
    return frame == *client ? None : frame;
}

// The least a manager can do for an opaque move: a client of its own that
// maps a window and, while a button is held in it, moves it to where the
// pointer is each time the server hints at a motion (one hint until the
// pointer is asked for, so that the server need not send every motion).
class MinimalMover {
public:
    static constexpr int kX = 100, kY = 100, kWidth = 160, kHeight = 100;

    // `unmanaged`: the window is override-redirect, so that a window
    // manager running on the server leaves it alone.
    explicit MinimalMover(const qortest::Xvfb& server, bool unmanaged = false) : display_(server.open()) {
        Display* d = display_.get();
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), kX, kY, kWidth, kHeight, 0, 0, 0);
        if (unmanaged) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            XChangeWindowAttributes(d, window_, CWOverrideRedirect, &attributes);
        }
        XSelectInput(d, window_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | PointerMotionHintMask);
        XMapWindow(d, window_);
        XSync(d, False);
        thread_ = std::thread([this] { run(); });
    }
    ~MinimalMover() {
        stop_ = true;
        thread_.join();
    }
    Window window() const { return window_; }

private:
    void run() {
        Display* d = display_.get();
        int x = kX, y = kY, grip_x = 0, grip_y = 0;
        bool held = false;
        pollfd wake{ConnectionNumber(d), POLLIN, 0};
        while (!stop_) {
            if (!XPending(d)) {
                poll(&wake, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == ButtonPress) {
                held = true;
                grip_x = event.xbutton.x_root - x;
                grip_y = event.xbutton.y_root - y;
            } else if (event.type == ButtonRelease) {
                held = false;
            } else if (event.type == MotionNotify && held) {
                Window root, child;
                int root_x, root_y, window_x, window_y;
                unsigned int mask;
                if (!XQueryPointer(d, window_, &root, &child, &root_x, &root_y, &window_x, &window_y, &mask)) continue;
                x = root_x - grip_x;
                y = root_y - grip_y;
                XMoveWindow(d, window_, x, y);
                XFlush(d);
            }
        }
    }

    qortest::DisplayPtr display_;
    Window window_ = None;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A drag in progress: the pointer's place and the frame's.
struct Drag {
    Display* watch;
    Display* input;
    Window frame;
    int x, y;              // pointer
    int frame_x, frame_y;  // frame, once it follows

    void motion_to(int to_x, int to_y) {
        x = to_x;
        y = to_y;
        XTestFakeMotionEvent(input, DefaultScreen(input), x, y, CurrentTime);
    }
    // The frame's next move to another place, if one comes within `deadline`.
    bool moved(std::chrono::milliseconds deadline) {
        return wait_for(watch, deadline, [&](const XEvent& e) {
            // Restacking alone (a raise on the press) reports the same place.
            if (e.type != ConfigureNotify || e.xconfigure.window != frame ||
                (e.xconfigure.x == frame_x && e.xconfigure.y == frame_y))
                return false;
            frame_x = e.xconfigure.x;
            frame_y = e.xconfigure.y;
            return true;
        });
    }
    // Moves the pointer past every manager's drag threshold, one motion at
    // a time, until the frame follows it; then checks that one more step
    // moves the frame by exactly that step. A manager that reads the
    // pointer when its drag starts (rather than the press) gets motions
    // that come after it has started.
    bool engage(int step) {
        motion_to(x + step * 10, y + step * 10);
        XSync(input, False);
        bool follows = moved(2s);
        for (int tries = 0; !follows && tries < 10; ++tries) {
            motion_to(x + step, y + step);
            XSync(input, False);
            follows = moved(1s);
        }
        if (!follows) return false;
        while (XPending(watch) && moved(0ms)) {
        }
        const int expect_x = frame_x + step, expect_y = frame_y + step;
        motion_to(x + step, y + step);
        XFlush(input);
        return moved(kDeadline) && frame_x == expect_x && frame_y == expect_y;
    }
};

// Drags the frame by its title bar, alternately down-right and back; once
// it follows the pointer, the median time from the first of 500 one-pixel
// motions until the frame stands at the place the last one asks for.
void measure_moves(Session& session, Window frame, int press_x, int press_y, Measures* out) {
    Display* watch = session.watch.get();
    XWindowAttributes frame_at;
    XGetWindowAttributes(watch, frame, &frame_at);
    Drag drag{watch, session.input.get(), frame, press_x, press_y, frame_at.x, frame_at.y};
    Display* input = drag.input;

    // Timed moves, then as many through RECORD for the counts (recording
    // stays out of the times: the server copies every recorded request).
    std::vector<double> times;
    auto moves = [&](frames_bench::RequestRecorder* recorder) {
        for (int move = 0; move < kMoves; ++move) {
            const int step = move % 2 ? -1 : 1;
            drag.motion_to(drag.x, drag.y);
            XSync(input, False);
            if (!session.served()) return false;
            drain(watch);
            // While it drags, a manager may serve nothing else: no barrier
            // through it until the release.
            XTestFakeButtonEvent(input, Button1, True, CurrentTime);
            bool arrived = drag.engage(step);
            const int to_x = drag.frame_x + step * kSteps, to_y = drag.frame_y + step * kSteps;
            const auto start = Clock::now();
            if (arrived) {
                for (int i = 0; i < kSteps; ++i) drag.motion_to(drag.x + step, drag.y + step);
                XFlush(input);
                arrived = wait_for(watch, kDeadline, [&](const XEvent& e) {
                    return e.type == ConfigureNotify && e.xconfigure.window == frame && e.xconfigure.x == to_x &&
                           e.xconfigure.y == to_y;
                });
            }
            const double ms = ms_since(start);
            XTestFakeButtonEvent(input, Button1, False, CurrentTime);
            XSync(input, False);
            if (!arrived || !session.served()) return false;
            if (recorder)
                recorder->pump();
            else
                times.push_back(ms);
            drag.frame_x = to_x;
            drag.frame_y = to_y;
        }
        return true;
    };
    frames_bench::RequestRecorder recorder(session.server.display_name());
    const bool recording = moves(nullptr) && recorder.start(frame) && moves(&recorder);
    frames_bench::RequestCounts counts{};
    if (recording) counts = recorder.stop();
    // The server's own share: the same 500 motions with no drag going on,
    // until it has taken them all in.
    std::vector<double> floor;
    for (int move = 0; move < kMoves; ++move) {
        const int step = move % 2 ? -1 : 1;
        const auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) drag.motion_to(drag.x + step, drag.y + step);
        XSync(input, False);
        floor.push_back(ms_since(start));
    }
    out->motions_ms = median(floor);
    if (static_cast<int>(times.size()) != kMoves) {
        std::fprintf(stderr, "wm_dynamics: the frame stopped following after %zu moves\n", times.size());
        return;
    }
    out->move_ms = median(times);
    if (recording) {
        out->move_requests = static_cast<double>(counts.requests) / kMoves;
        out->move_round_trips = static_cast<double>(counts.replies) / kMoves;
    }
}

// True once a window the manager made (neither a frame nor a client) is
// mapped: the icon.
bool icon_mapped(Display* watch, const std::set<Window>& known) {
    return wait_for(watch, kDeadline,
                    [&](const XEvent& e) { return e.type == MapNotify && !known.count(e.xmap.window); });
}

void measure_icons(Session& session, Window client, Window frame, Measures* out) {
    Display* display = session.display.get();
    Display* watch = session.watch.get();
    const std::set<Window> known = {client, frame};
    std::vector<double> iconify, deiconify;
    // Timed cycles, then as many through RECORD for the counts.
    auto cycles = [&](frames_bench::RequestRecorder* recorder) {
        for (int cycle = 0; cycle < kIconCycles; ++cycle) {
            drain(watch);
            auto start = Clock::now();
            XIconifyWindow(display, client, DefaultScreen(display));
            XFlush(display);
            if (!icon_mapped(watch, known)) return false;
            const double iconify_ms = ms_since(start);
            if (!session.served()) return false;
            drain(watch);
            start = Clock::now();
            XMapWindow(display, client);
            XFlush(display);
            if (!wait_for(watch, kDeadline,
                          [&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == frame; }))
                return false;
            const double deiconify_ms = ms_since(start);
            if (!session.served()) return false;
            if (recorder) {
                recorder->pump();
                continue;
            }
            iconify.push_back(iconify_ms);
            deiconify.push_back(deiconify_ms);
        }
        return true;
    };
    frames_bench::RequestRecorder recorder(session.server.display_name());
    const bool recording = cycles(nullptr) && recorder.start(frame) && cycles(&recorder);
    frames_bench::RequestCounts counts{};
    if (recording) counts = recorder.stop();
    if (static_cast<int>(deiconify.size()) != kIconCycles) {
        std::fprintf(stderr, "wm_dynamics: iconify and deiconify stopped after %zu cycles\n", deiconify.size());
        return;
    }
    out->iconify_ms = median(iconify);
    out->deiconify_ms = median(deiconify);
    if (recording) {
        out->icon_requests = static_cast<double>(counts.requests) / kIconCycles;
        out->icon_round_trips = static_cast<double>(counts.replies) / kIconCycles;
    }
}

// The minimal mover's moves on the session's server; `unmanaged` keeps its
// window out of a running manager's hands (and over everything else).
void measure_mover(Session& session, bool unmanaged, Measures* out) {
    MinimalMover mover(session.server, unmanaged);
    measure_moves(session, mover.window(), MinimalMover::kX + MinimalMover::kWidth / 2,
                  MinimalMover::kY + MinimalMover::kHeight / 2, out);
}

// `moves`: the manager moves frames by their title bars (the floor manager
// has none).
Measures measure(const Contender& who, const std::string& home, bool moves = true) {
    Measures measures;
    Session session("wm_dynamics", who, home, kScreen);
    if (!session.up()) return measures;
    Window client = None;
    const Window frame = framed_window(session, &client);
    if (!frame) {
        std::fprintf(stderr, "wm_dynamics: %s did not frame the window\n", who.name.c_str());
        return measures;
    }
    if (!moves) {
        measure_icons(session, client, frame, &measures);
        return measures;
    }
    Display* watch = session.watch.get();
    Window child;
    XWindowAttributes frame_at;
    int client_x = 0, client_y = 0;
    XGetWindowAttributes(watch, frame, &frame_at);
    XTranslateCoordinates(watch, client, DefaultRootWindow(watch), 0, 0, &client_x, &client_y, &child);
    // The middle of the title bar: half-way between the frame's top and the client's.
    measure_moves(session, frame, frame_at.x + frame_at.width / 2, (frame_at.y + client_y) / 2, &measures);
    measure_icons(session, client, frame, &measures);
    Measures mover;
    measure_mover(session, true, &mover);
    measures.session_mover_ms = mover.move_ms;
    return measures;
}

// The floor: the minimal mover on a bare server, and the floor manager's
// iconify and deiconify.
Measures measure_floor(const std::string& home) {
    Measures measures = measure({"floor", {FLOOR_WM_PATH}, false}, home, false);
    Session session(kScreen);
    measure_mover(session, false, &measures);
    measures.session_mover_ms = measures.move_ms;
    return measures;
}

ManyIcons measure_many(const Contender& who, const std::string& home) {
    ManyIcons result;
    Session session("wm_dynamics", who, home, kWideScreen);
    if (!session.up()) return result;
    Display* display = session.display.get();
    Display* watch = session.watch.get();
    std::vector<Window> clients;
    std::set<Window> pending, known;
    for (int i = 0; i < kManyIcons; ++i) {
        clients.push_back(frames_bench::make_client(display, i, true));
        pending.insert(clients.back());
    }
    XSync(display, False);
    if (!frames_bench::wait_reparented(display, pending, Clock::now() + 120s, nullptr) || !session.served()) {
        std::fprintf(stderr, "wm_dynamics: %s did not frame %d windows\n", who.name.c_str(), kManyIcons);
        return result;
    }
    for (Window client : clients) {
        known.insert(client);
        known.insert(top_level_of(watch, client));
    }
    drain(watch);
    std::vector<double> times;
    const auto start = Clock::now();
    for (Window client : clients) {
        const auto one = Clock::now();
        XIconifyWindow(display, client, DefaultScreen(display));
        XFlush(display);
        if (!icon_mapped(watch, known)) break;
        times.push_back(ms_since(one));
    }
    const double total = ms_since(start);
    if (static_cast<int>(times.size()) != kManyIcons) {
        std::fprintf(stderr, "wm_dynamics: %s stopped after %zu icons\n", who.name.c_str(), times.size());
        return result;
    }
    result.total_ms = total;
    result.first_ms = std::accumulate(times.begin(), times.begin() + kGrowthSlice, 0.0) / kGrowthSlice;
    result.last_ms = std::accumulate(times.end() - kGrowthSlice, times.end(), 0.0) / kGrowthSlice;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool many = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    qortest::TempDir home;
    // twm: a title-bar press moves, opaquely; two presses in quick
    // succession are two moves, not one move held to an axis.
    auto twmrc = home.write_file("twmrc",
                                 "RandomPlacement\nNoGrabServer\nOpaqueMove\nConstrainedMoveTime 0\n"
                                 "Button1 = : title : f.move\n");
    const std::vector<Contender> who = {
        {"qorwm", {QORWM_PATH, "-xrm", "*moveOpaque: true"}, true},
        {"twm", {"twm", "-f", twmrc.string()}, false},
        {"mwm", {"mwm", "-xrm", "Mwm*moveOpaque: True"}, false},
    };
    std::map<std::string, std::vector<Measures>> results;
    for (int round = 0; round < rounds; ++round) {
        for (const Contender& c : who) results[c.name].push_back(measure(c, home.path().string()));
        results["floor"].push_back(measure_floor(home.path().string()));
    }

    auto median_of = [&](const std::string& name, Optional Measures::*field) {
        return wm_bench::median_of(results[name], field);
    };
    // A row with `of_mwm` set is a goal: qorwm at most twm's time, at most
    // `of_mwm` of mwm's and, when `of_floor` is set, at most that many times
    // the floor's.
    struct Row {
        const char* label;
        Optional Measures::*field;
        double of_mwm = 0;
        double of_floor = 0;
    };
    const Row rows[] = {
        {"opaque move, 500 steps (ms)", &Measures::move_ms, 0.5},
        {"  500 motions, no drag (server, ms)", &Measures::motions_ms},
        {"  requests per move, press to release", &Measures::move_requests},
        {"  round trips per move", &Measures::move_round_trips},
        {"  minimal mover in this session (ms)", &Measures::session_mover_ms},
        {"iconify to icon mapped (ms)", &Measures::iconify_ms, 1.0, 1.3},
        {"deiconify to frame mapped (ms)", &Measures::deiconify_ms, 1.0, 1.3},
        {"  requests per both ways", &Measures::icon_requests},
        {"  round trips per both ways", &Measures::icon_round_trips},
    };
    std::printf("moves (%d of %d steps) and %d iconify cycles, median of %d rounds, each on a fresh %dx%d Xvfb\n",
                kMoves, kSteps, kIconCycles, rounds, kScreen.width, kScreen.height);
    std::printf("  %-36s %10s %10s %10s %10s %10s %10s\n", "", "qorwm", "twm", "mwm", "floor", "qorwm/twm",
                "qorwm/mwm");
    std::vector<std::string> goals;
    for (const Row& row : rows) {
        Optional ours = median_of("qorwm", row.field), twm = median_of("twm", row.field),
                 mwm = median_of("mwm", row.field), floor = median_of("floor", row.field);
        std::printf("  %-36s %10s %10s %10s %10s %10s %10s\n", row.label, cell(ours).c_str(), cell(twm).c_str(),
                    cell(mwm).c_str(), cell(floor).c_str(), cell(ratio(ours, twm)).c_str(),
                    cell(ratio(ours, mwm)).c_str());
        if (!row.of_mwm) continue;
        std::string line = std::string(row.label) + ": at most twm: " + goal(ours, twm, 1.0) + "; at most " +
                           cell(row.of_mwm) + " of mwm: " + goal(ours, mwm, row.of_mwm);
        if (row.of_floor)
            line += "; at most " + cell(row.of_floor) + " times the floor: " +
                    goal(ours, floor, row.of_floor, "qorwm did not finish", "the floor did not finish");
        goals.push_back(line);
    }
    // Whether half of mwm's figure lies above what the floor needs: for the
    // move, the minimal mover on a bare server and inside qorwm's session.
    auto against_floor = [&](const char* what, Optional Measures::*field, Optional floor, const char* floor_of) {
        const Optional mwm = median_of("mwm", field);
        if (mwm && floor)
            goals.push_back("half of mwm's " + std::string(what) + " (" + cell(*mwm / 2) + " ms) against " + floor_of +
                            " (" + cell(floor) + " ms): " + (*mwm / 2 >= *floor ? "reachable" : "below the floor"));
    };
    against_floor("move", &Measures::move_ms, median_of("floor", &Measures::move_ms),
                  "the minimal mover's on a bare server");
    against_floor("move", &Measures::move_ms, median_of("qorwm", &Measures::session_mover_ms),
                  "the minimal mover's in qorwm's session");
    if (many) {
        std::printf("iconifying %d windows one after another, on a fresh %dx%d Xvfb\n", kManyIcons, kWideScreen.width,
                    kWideScreen.height);
        std::printf("  %-10s %12s %16s %16s %10s\n", "", "total (ms)", "first 50 ms/icon", "last 50 ms/icon", "growth");
        for (const Contender& c : who) {
            ManyIcons m = measure_many(c, home.path().string());
            Optional growth = ratio(m.last_ms, m.first_ms);
            std::printf("  %-10s %12s %16s %16s %10s\n", c.name.c_str(), cell(m.total_ms).c_str(),
                        cell(m.first_ms).c_str(), cell(m.last_ms).c_str(), cell(growth).c_str());
            if (c.name == "qorwm")
                goals.push_back(std::string("500 icons: time per icon no more than doubles from the first 50 to the "
                                            "last 50: ") +
                                (growth ? (*growth <= 2.0 ? "met" : "not met") : "qorwm did not finish"));
        }
    }
    std::printf("goals\n");
    for (const std::string& line : goals) std::printf("  %s\n", line.c_str());
    return 0;
}
