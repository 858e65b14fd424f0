// How fast a window manager keeps 500 icons in its icon box, side by side
// on fresh private Xvfb displays: qorwm with -ib beside mwm with
// useIconBox, both boxes at the top-left corner showing about the same
// pixels (the server's share of a scroll grows with them): qorwm 10 cells
// by 8 of 76 x 97, mwm 11 by 9 of its smaller 68 x 85; 500 framed windows
// iconified into them:
//   scroll step   a press on the box's vertical thumb, then one motion by
//                 the pixels of one cell along the track: until the icon
//                 area has moved, and until the manager has also served a
//                 request sent after it (by then it has redrawn the icons
//                 that came into view: their exposures were queued before);
//   iconify       a client's iconify request (WM_CHANGE_STATE) until its
//                 frame is unmapped, and until the manager has served a
//                 later request;
//   deiconify     the client mapping its window again until its frame is
//                 mapped, and until served;
//                 Beside it the server's own share: the area moved by
//                 a cell by a plain request from the benchmark;
//   memory        the manager's resident set (VmRSS) and its private pages
//                 with the 500 boxed icons.
// Beside them: the manager's requests and round trips per step and per
// cycle (counted through RECORD in as many steps and cycles again after
// the timed ones, as recording adds to the server's work; the served
// requests included, the same for both), the processor time the manager and the server spent on them,
// and the time of a served request with nothing else pending, which every
// "served" figure contains once. Each round also measures the floor of a
// scroll step (scroll_floor.h): a bare client doing only the server work
// the step needs; and the floor of iconify and deiconify: wm_floor -box, a
// manager that keeps a box of the 500 icons and does nothing but unmap or
// map the frame and client, set WM_STATE and draw or paint out the icon's
// iconic mark, timed the same way. Medians over the rounds, ratios to mwm
// and the goals (memory at most mwm's, the scroll step and the iconify and
// deiconify at most half of mwm's), and whether half of mwm's lies above
// the floor.
// BENCH_QORWM_BEFORE=path adds another qorwm build to the same rounds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/bench_figures.h"
#include "bench/lib/request_recorder.h"
#include "bench/lib/wm_contenders.h"
#include "bench/lib/wm_session.h"
#include "bench/wm/iconbox/scroll_floor.h"
#include "tests/support/probes.h"

namespace {

using namespace wm_bench;
using frames_bench::top_level_of;
using Optional = std::optional<double>;

constexpr int kIcons = 500;
constexpr int kScrollSteps = 40;
constexpr int kIconCycles = 40;
constexpr auto kDeadline = 10s;
const qortest::ScreenSpec kScreen{1280, 1024, 24};

struct Measures {
    Optional scroll_moved_ms, scroll_served_ms, scroll_pixels;
    Optional iconify_ms, iconify_served_ms, deiconify_ms, deiconify_served_ms;
    Optional rss_kb, private_kb;
    Optional barrier_ms;      // a served request with nothing else pending
    Optional server_move_ms;  // the area moved by a cell by a plain request
    Optional scroll_requests, scroll_round_trips, icon_requests, icon_round_trips;
    // Processor time per step and per cycle, press to release and served
    // requests included: the manager's and the server's (not recorded).
    Optional scroll_wm_cpu_ms, scroll_server_cpu_ms, icon_wm_cpu_ms, icon_server_cpu_ms;
};

// Processor time of the manager and the server over a stretch of work.
struct CpuSpan {
    pid_t wm, server;
    Optional wm_start, server_start;
    CpuSpan(const WmSession& session) : wm(session.wm->pid()), server(session.server.pid()) {
        wm_start = cpu_ms(wm);
        server_start = cpu_ms(server);
    }
    void per(int count, Optional* wm_out, Optional* server_out) const {
        const Optional wm_end = cpu_ms(wm), server_end = cpu_ms(server);
        if (wm_start && wm_end) *wm_out = (*wm_end - *wm_start) / count;
        if (server_start && server_end) *server_out = (*server_end - *server_start) / count;
    }
};

using Session = WmSession;

// The box as the server shows it: its vertical scroll bar (on the root)
// and the icon area that scrolls (the window with the most children).
struct BoxView {
    Window area = None;
    qortest::Box bar;  // root coordinates
    int area_height = 0;
    int cell_pitch = 0;  // rows of icons lie this far apart
};

// The node with the most children below `node`, and its grandparent.
void scan(const qortest::WindowNode& node, const qortest::WindowNode* parent, const qortest::WindowNode* grandparent,
          const qortest::WindowNode** area, const qortest::WindowNode** holder) {
    if (!*area || node.children.size() > (*area)->children.size()) {
        *area = &node;
        *holder = grandparent;
    }
    for (const auto& child : node.children) scan(child, &node, parent, area, holder);
}

std::optional<BoxView> find_box(Session& session) {
    qortest::Probe probe(session.server.display_name());
    // qorwm names its box by its title, mwm by its instance name.
    auto shell = probe.find_named("Icons", 4);
    if (!shell) shell = probe.find_named("iconbox", 4);
    if (!shell) return std::nullopt;
    const Window frame = top_level_of(probe.display(), *shell);
    auto tree = probe.window(frame, 8);
    if (!tree) return std::nullopt;
    // The area scrolls inside a clip window; beside the clip window stand
    // the scroll bars, the vertical one taller than wide.
    const qortest::WindowNode *area = nullptr, *holder = nullptr;
    scan(*tree, nullptr, nullptr, &area, &holder);
    if (!area || !holder || area->children.size() < 2) return std::nullopt;
    const qortest::WindowNode* bar = nullptr;
    for (const auto& child : holder->children)
        if (child.map_state == IsViewable && child.height >= 3 * child.width) bar = &child;
    if (!bar) return std::nullopt;
    BoxView view;
    view.area = area->id;
    view.area_height = area->height;
    std::set<int> rows;
    for (const auto& icon : area->children) rows.insert(icon.y);
    if (rows.size() < 2) return std::nullopt;
    view.cell_pitch = *std::next(rows.begin()) - *rows.begin();
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(probe.display(), bar->id, probe.root(), 0, 0, &x, &y, &child);
    view.bar = qortest::Box{x, y, bar->width, bar->height};
    std::fprintf(stderr, "wm_iconbox: area 0x%lx %dx%d, %zu icons %d apart; bar 0x%lx %dx%d at %d,%d\n", view.area,
                 area->width, area->height, area->children.size(), view.cell_pitch, bar->id, bar->width, bar->height, x,
                 y);
    return view;
}

// Frames 500 windows and iconifies every one; true once all frames are
// unmapped and the manager has served a request after that.
bool box_the_icons(Session& session, const std::string& name, std::vector<Window>* clients,
                   std::vector<Window>* frames) {
    Display* display = session.display.get();
    Display* watch = session.watch.get();
    std::set<Window> pending;
    for (int i = 0; i < kIcons; ++i) {
        clients->push_back(frames_bench::make_client(display, i, true));
        pending.insert(clients->back());
    }
    XSync(display, False);
    if (!frames_bench::wait_reparented(display, pending, Clock::now() + 180s, nullptr) || !session.served()) {
        std::fprintf(stderr, "wm_iconbox: %s did not frame %d windows\n", name.c_str(), kIcons);
        return false;
    }
    std::fprintf(stderr, "wm_iconbox: %s framed %d windows\n", name.c_str(), kIcons);
    std::set<Window> mapped;
    for (Window client : *clients) {
        frames->push_back(top_level_of(watch, client));
        mapped.insert(frames->back());
    }
    drain(watch);
    for (Window client : *clients) XIconifyWindow(display, client, DefaultScreen(display));
    XFlush(display);
    const auto until = Clock::now() + 180s;
    XEvent event;
    while (!mapped.empty() && frames_bench::next_event(watch, until, &event))
        if (event.type == UnmapNotify) mapped.erase(event.xunmap.window);
    if (!mapped.empty() || !session.served()) {
        std::fprintf(stderr, "wm_iconbox: %s left %zu windows unboxed\n", name.c_str(), mapped.size());
        return false;
    }
    std::fprintf(stderr, "wm_iconbox: %s boxed %d icons\n", name.c_str(), kIcons);
    return true;
}

// Thumb drags of one cell, down and back up in turn.
void measure_scroll(Session& session, const BoxView& box, Measures* out) {
    Display* watch = session.watch.get();
    Display* input = session.input.get();
    XSelectInput(watch, box.area, StructureNotifyMask);
    // The track is the bar less its two square arrows; one cell of the
    // area is that share of it.
    const int track = box.bar.height - 2 * box.bar.width;
    const int step =
        std::max(1, static_cast<int>(std::ceil(static_cast<double>(track) * box.cell_pitch / box.area_height)));
    const int x = box.bar.x + box.bar.width / 2;
    int y = box.bar.y + box.bar.width + 6;  // on the thumb at the track's start
    std::vector<double> moved, served, pixels;
    int last_y = 0;
    // The timed steps, then as many again through RECORD to count the
    // requests: recording adds to the server's work, so it stays out of
    // the times.
    auto steps = [&](frames_bench::RequestRecorder* recorder) {
        for (int i = 0; i < kScrollSteps; ++i) {
            const int direction = i % 2 ? -1 : 1;
            XTestFakeMotionEvent(input, DefaultScreen(input), x, y, CurrentTime);
            XTestFakeButtonEvent(input, Button1, True, CurrentTime);
            XSync(input, False);
            if (!session.served()) return false;
            drain(watch);
            int area_y = last_y;
            const auto start = Clock::now();
            y += direction * step;
            XTestFakeMotionEvent(input, DefaultScreen(input), x, y, CurrentTime);
            XFlush(input);
            const bool went = wait_for(watch, kDeadline, [&](const XEvent& e) {
                if (e.type != ConfigureNotify || e.xconfigure.window != box.area) return false;
                area_y = e.xconfigure.y;
                return true;
            });
            const double moved_ms = ms_since(start);
            const bool done = went && session.served();
            const double served_ms = ms_since(start);
            XTestFakeButtonEvent(input, Button1, False, CurrentTime);
            XSync(input, False);
            if (!done || !session.served()) return false;
            if (recorder) {
                recorder->pump();
            } else {
                moved.push_back(moved_ms);
                served.push_back(served_ms);
                pixels.push_back(std::abs(area_y - last_y));
            }
            last_y = area_y;
        }
        return true;
    };
    const CpuSpan cpu(session);
    if (steps(nullptr)) cpu.per(kScrollSteps, &out->scroll_wm_cpu_ms, &out->scroll_server_cpu_ms);
    frames_bench::RequestRecorder recorder(session.server.display_name());
    const bool recording =
        static_cast<int>(moved.size()) == kScrollSteps && recorder.start(box.area) && steps(&recorder);
    frames_bench::RequestCounts counts{};
    if (recording) counts = recorder.stop();
    // The server's own share: the same move of the area asked for
    // directly, down and back up, until the server reports it.
    std::vector<double> server;
    Display* display = session.display.get();
    for (int i = 0; i < kScrollSteps && static_cast<int>(moved.size()) == kScrollSteps; ++i) {
        const int to = last_y + (i % 2 ? box.cell_pitch : -box.cell_pitch);
        drain(watch);
        const auto start = Clock::now();
        XMoveWindow(display, box.area, 0, to);
        XFlush(display);
        if (!wait_for(watch, kDeadline, [&](const XEvent& e) {
                return e.type == ConfigureNotify && e.xconfigure.window == box.area && e.xconfigure.y == to;
            }))
            break;
        server.push_back(ms_since(start));
        if (!session.served()) break;
    }
    if (static_cast<int>(server.size()) == kScrollSteps) out->server_move_ms = median(server);
    XSelectInput(watch, box.area, NoEventMask);
    if (static_cast<int>(moved.size()) != kScrollSteps) {
        std::fprintf(stderr, "wm_iconbox: the area stopped scrolling after %zu steps\n", moved.size());
        return;
    }
    out->scroll_moved_ms = median(moved);
    out->scroll_served_ms = median(served);
    out->scroll_pixels = median(pixels);
    // Press to release, barriers included (the same for both managers).
    if (recording) {
        out->scroll_requests = static_cast<double>(counts.requests) / kScrollSteps;
        out->scroll_round_trips = static_cast<double>(counts.replies) / kScrollSteps;
    }
}

// One boxed window restored and iconified again, over and over.
void measure_icon_cycles(Session& session, Window client, Window frame, Measures* out) {
    Display* display = session.display.get();
    Display* watch = session.watch.get();
    std::vector<double> iconify, iconify_served, deiconify, deiconify_served;
    // Asks for a change; the milliseconds until the frame is mapped or
    // unmapped (`type`), and until the manager has served a request after it.
    auto timed = [&](auto ask, int type, double* seen_ms, double* served_ms) {
        drain(watch);
        const auto start = Clock::now();
        ask();
        XFlush(display);
        if (!wait_for(watch, kDeadline, [&](const XEvent& e) {
                return e.type == type && (type == MapNotify ? e.xmap.window : e.xunmap.window) == frame;
            }))
            return false;
        *seen_ms = ms_since(start);
        if (!session.served()) return false;
        *served_ms = ms_since(start);
        return true;
    };
    // Timed cycles, then as many through RECORD for the counts (recording
    // stays out of the times).
    auto cycles = [&](frames_bench::RequestRecorder* recorder) {
        for (int cycle = 0; cycle < kIconCycles; ++cycle) {
            double mapped_ms, mapped_served_ms, unmapped_ms, unmapped_served_ms;
            if (!timed([&] { XMapWindow(display, client); }, MapNotify, &mapped_ms, &mapped_served_ms) ||
                !timed([&] { XIconifyWindow(display, client, DefaultScreen(display)); }, UnmapNotify, &unmapped_ms,
                       &unmapped_served_ms))
                return false;
            if (recorder) {
                recorder->pump();
                continue;
            }
            deiconify.push_back(mapped_ms);
            deiconify_served.push_back(mapped_served_ms);
            iconify.push_back(unmapped_ms);
            iconify_served.push_back(unmapped_served_ms);
        }
        return true;
    };
    const CpuSpan cpu(session);
    if (cycles(nullptr)) cpu.per(kIconCycles, &out->icon_wm_cpu_ms, &out->icon_server_cpu_ms);
    frames_bench::RequestRecorder recorder(session.server.display_name());
    const bool recording =
        static_cast<int>(iconify_served.size()) == kIconCycles && recorder.start(frame) && cycles(&recorder);
    frames_bench::RequestCounts counts{};
    if (recording) counts = recorder.stop();
    if (static_cast<int>(iconify_served.size()) != kIconCycles) {
        std::fprintf(stderr, "wm_iconbox: iconify and deiconify stopped after %zu cycles\n", iconify_served.size());
        return;
    }
    out->iconify_ms = median(iconify);
    out->iconify_served_ms = median(iconify_served);
    out->deiconify_ms = median(deiconify);
    out->deiconify_served_ms = median(deiconify_served);
    if (recording) {
        out->icon_requests = static_cast<double>(counts.requests) / kIconCycles;
        out->icon_round_trips = static_cast<double>(counts.replies) / kIconCycles;
    }
}

// `scroll`: the manager's box scrolls (the floor manager's does not).
Measures measure(const Contender& who, const std::string& home, bool scroll = true) {
    Measures measures;
    Session session("wm_iconbox", who, home, kScreen);
    if (!session.up()) return measures;
    std::vector<Window> clients, frames;
    if (!box_the_icons(session, who.name, &clients, &frames)) return measures;
    measures.rss_kb = proc_kb(session.wm->pid(), "status", {"VmRSS"});
    measures.private_kb = proc_kb(session.wm->pid(), "smaps_rollup", {"Private_Clean", "Private_Dirty"});
    auto box = scroll ? find_box(session) : std::nullopt;
    if (scroll && !box) {
        std::fprintf(stderr, "wm_iconbox: %s shows no icon box with a scroll bar\n", who.name.c_str());
        return measures;
    }
    std::vector<double> barrier;
    for (int i = 0; i < kIconCycles; ++i) {
        const auto start = Clock::now();
        if (!session.served()) break;
        barrier.push_back(ms_since(start));
    }
    if (static_cast<int>(barrier.size()) == kIconCycles) measures.barrier_ms = median(barrier);
    if (box) measure_scroll(session, *box, &measures);
    // The window that comes and goes is the one farthest right, clear of
    // the box: no icon of the box is exposed by its frame.
    size_t chosen = 0;
    int chosen_x = -1;
    for (size_t i = 0; i < clients.size(); ++i) {
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(session.display.get(), clients[i], DefaultRootWindow(session.display.get()), 0, 0, &x, &y,
                              &child);
        if (x > chosen_x) {
            chosen_x = x;
            chosen = i;
        }
    }
    measure_icon_cycles(session, clients[chosen], frames[chosen], &measures);
    return measures;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    qortest::TempDir home;
    // BENCH_QORWM_BEFORE names another qorwm binary (an earlier build) to
    // run in the same rounds, so that a change is measured before and after
    // under the same load.
    const char* before = std::getenv("BENCH_QORWM_BEFORE");
    std::vector<Contender> who = {
        {"qorwm", {QORWM_PATH, "-ib", "-xrm", "*iconBoxGeometry: 10x8+0+0"}, true},
        {"mwm", {"mwm", "-xrm", "Mwm*useIconBox: True", "-xrm", "Mwm*iconBoxGeometry: 11x9+0+0"}, false},
    };
    if (before && *before) who.push_back({"before", {before, "-ib", "-xrm", "*iconBoxGeometry: 10x8+0+0"}, true});
    std::map<std::string, std::vector<Measures>> results;
    std::vector<ScrollFloor> floors;
    const Contender floor_wm{"floor", {FLOOR_WM_PATH, "-box"}, false};
    for (int round = 0; round < rounds; ++round) {
        for (const Contender& c : who) results[c.name].push_back(measure(c, home.path().string()));
        floors.push_back(measure_scroll_floor(kScreen, kIcons, kScrollSteps));
        results["floor"].push_back(measure(floor_wm, home.path().string(), false));
    }

    auto median_of = [&](const std::string& name, Optional Measures::*field) {
        return wm_bench::median_of(results[name], field);
    };
    struct Row {
        const char* label;
        Optional Measures::*field;
        double goal;  // at most this share of mwm's; 0: no goal
    };
    const Row rows[] = {
        {"scroll step: area moved (ms)", &Measures::scroll_moved_ms, 0},
        {"scroll step: redrawn, served (ms)", &Measures::scroll_served_ms, 0.5},
        {"  pixels scrolled per step", &Measures::scroll_pixels, 0},
        {"  the same move asked directly (server, ms)", &Measures::server_move_ms, 0},
        {"  requests per step, press to release", &Measures::scroll_requests, 0},
        {"  round trips per step", &Measures::scroll_round_trips, 0},
        {"  manager's processor time per step (ms)", &Measures::scroll_wm_cpu_ms, 0},
        {"  server's processor time per step (ms)", &Measures::scroll_server_cpu_ms, 0},
        {"iconify: frame unmapped (ms)", &Measures::iconify_ms, 0},
        {"iconify: served (ms)", &Measures::iconify_served_ms, 0.5},
        {"deiconify: frame mapped (ms)", &Measures::deiconify_ms, 0},
        {"deiconify: served (ms)", &Measures::deiconify_served_ms, 0.5},
        {"  requests per both ways", &Measures::icon_requests, 0},
        {"  round trips per both ways", &Measures::icon_round_trips, 0},
        {"  manager's processor time per both ways (ms)", &Measures::icon_wm_cpu_ms, 0},
        {"  server's processor time per both ways (ms)", &Measures::icon_server_cpu_ms, 0},
        {"  the served request alone (ms)", &Measures::barrier_ms, 0},
        {"resident set, 500 icons (kB)", &Measures::rss_kb, 1.0},
        {"  private pages (kB)", &Measures::private_kb, 0},
    };
    std::printf(
        "%d icons in the box, %d scroll steps and %d icon cycles, median of %d rounds, each on a fresh "
        "%dx%d Xvfb\n",
        kIcons, kScrollSteps, kIconCycles, rounds, kScreen.width, kScreen.height);
    const bool with_before = who.size() > 2;
    std::printf("  %-44s %10s %10s %10s", "", "qorwm", "mwm", "qorwm/mwm");
    if (with_before) std::printf(" %10s %10s", "before", "before/mwm");
    std::printf("\n");
    std::vector<std::string> goals;
    for (const Row& row : rows) {
        Optional ours = median_of("qorwm", row.field), mwm = median_of("mwm", row.field);
        std::printf("  %-44s %10s %10s %10s", row.label, cell(ours).c_str(), cell(mwm).c_str(),
                    cell(ratio(ours, mwm)).c_str());
        if (with_before) {
            Optional then = median_of("before", row.field);
            std::printf(" %10s %10s", cell(then).c_str(), cell(ratio(then, mwm)).c_str());
        }
        std::printf("\n");
        if (row.goal > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", row.goal);
            goals.push_back(std::string(row.label) + ": at most " + text + " of mwm: " + goal(ours, mwm, row.goal));
        }
    }
    auto floor_median = [&](Optional ScrollFloor::*field) -> Optional {
        std::vector<double> values;
        for (const ScrollFloor& f : floors) {
            if (!(f.*field)) return std::nullopt;
            values.push_back(*(f.*field));
        }
        if (values.empty()) return std::nullopt;
        return median(values);
    };
    const Optional floor_redrawn = floor_median(&ScrollFloor::redrawn_ms);
    std::printf(
        "scroll floor: a bare client on a server of its own moves its area of %d icons by a cell and draws "
        "the icons that come into view\n",
        kIcons);
    std::printf("  %-44s %10s\n", "area moved (ms)", cell(floor_median(&ScrollFloor::moved_ms)).c_str());
    std::printf("  %-44s %10s\n", "redrawn (ms)", cell(floor_redrawn).c_str());
    std::printf("  %-44s %10s\n", "requests per step", cell(floor_median(&ScrollFloor::requests)).c_str());
    std::printf("  %-44s %10s\n", "server's processor time per step (ms)",
                cell(floor_median(&ScrollFloor::server_cpu_ms)).c_str());
    std::printf("icon floor: a manager that only unmaps or maps, sets WM_STATE and marks the icon in its box of %d\n",
                kIcons);
    const Row icon_rows[] = {
        {"iconify: frame unmapped (ms)", &Measures::iconify_ms, 0},
        {"iconify: served (ms)", &Measures::iconify_served_ms, 0.5},
        {"deiconify: frame mapped (ms)", &Measures::deiconify_ms, 0},
        {"deiconify: served (ms)", &Measures::deiconify_served_ms, 0.5},
        {"  requests per both ways", &Measures::icon_requests, 0},
        {"  the served request alone (ms)", &Measures::barrier_ms, 0},
    };
    for (const Row& row : icon_rows) {
        const Optional floor = median_of("floor", row.field), mwm = median_of("mwm", row.field);
        std::printf("  %-44s %10s\n", row.label, cell(floor).c_str());
        if (row.goal > 0 && floor && mwm)
            goals.push_back("half of mwm's " + std::string(row.label) + " (" + cell(*mwm * row.goal) +
                            ") against the icon floor's (" + cell(floor) +
                            "): " + (*floor <= *mwm * row.goal ? "reachable" : "below the floor"));
    }
    std::printf("goals\n");
    for (const std::string& line : goals) std::printf("  %s\n", line.c_str());
    // The managers' "served" holds one served request more than the floor's
    // "redrawn": the floor is given qorwm's.
    const Optional mwm_scroll = median_of("mwm", &Measures::scroll_served_ms);
    const Optional served_alone = median_of("qorwm", &Measures::barrier_ms);
    if (mwm_scroll && floor_redrawn && served_alone) {
        const double floor = *floor_redrawn + *served_alone;
        std::printf("  half of mwm's scroll step (%.2f ms) against the floor and one served request (%.2f ms): %s\n",
                    *mwm_scroll / 2, floor, floor <= *mwm_scroll / 2 ? "reachable" : "below the floor");
    }
    return 0;
}
