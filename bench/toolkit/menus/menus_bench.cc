// Posting cost of a toolkit menu beside an mwm root menu, each on a fresh
// private Xvfb: time from the XTest press to the menu mapped and drawn,
// time from a pointer motion to the highlight change (toolkit menu, a
// 30-entry menu with one cascade), X requests and round trips per post,
// and resident memory over 1,000 posts. Prints the figures and the goals.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/post_floor.h"
#include "bench/lib/post_timing.h"
#include "bench/lib/request_recorder.h"
#include "tests/support/proc_status.h"
#include "tests/support/process.h"
#include "tests/support/round_trips.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"
#include "tests/toolkit/menus/demo_report.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace menu_timing;

struct Demo {
    std::unique_ptr<qortest::Process> process;
    menutest::DemoReport report;
};

Demo start_demo(const qortest::Xvfb& server, const std::vector<std::string>& extra_env) {
    Demo demo;
    qortest::SpawnOptions spawn;
    spawn.argv = {MENU_DEMO_PATH, "-entries", "30", "-quiet"};
    spawn.env = {server.display_env(), "HOME=/nonexistent", "XENVIRONMENT=/nonexistent"};
    spawn.env.insert(spawn.env.end(), extra_env.begin(), extra_env.end());
    demo.process = qortest::Process::start(spawn);
    if (demo.process->wait_output_contains("ready\n", qortest::Stream::Stdout, 20s))
        demo.report = menutest::read_demo_report(demo.process->stdout_text());
    return demo;
}

struct Centre {
    int x, y;
};

Centre centre_of(Display* display, Window window) {
    Window root = 0, child = 0;
    int x = 0, y = 0, rx = 0, ry = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child);
    return {rx + static_cast<int>(width) / 2, ry + static_cast<int>(height) / 2};
}

struct Figures {
    double motion_ms = -1;
    double requests = -1, replies = -1;
    double cycle_round_trips = -1;
    long rss_before = -1, rss_after = -1;
    int menu_x = 0, menu_y = 0;  // where the menu was posted
    unsigned menu_width = 0, menu_height = 0;
};

// The demo on a fresh private server, its 30-entry menu posted by a press
// on its menu button.
class ToolkitSession : public PostServer {
public:
    ToolkitSession() {
        Display* display = watcher_.get();
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        demo_ = start_demo(server_, trips_.env());
        if (!demo_.report.windows.count("button-big")) return;
        qortest::wait_until([&] { return qortest::viewable(display, demo_.report.windows["button-big"]); }, 10s);
        const Centre button = centre_of(display, demo_.report.windows["button-big"]);
        ready_at(button.x, button.y, 1200, 1000);
    }

    // Everything but the post time: motion to highlight, requests per
    // post, round trips per post and cancel, memory over 1,000 posts.
    Figures figures(int rounds) {
        Figures figures;
        if (!ready()) return figures;
        Display* display = site_.watcher;
        Window root = 0;
        unsigned border = 0, depth = 0;
        XGetGeometry(display, demo_.report.windows["menu-big"], &root, &figures.menu_x, &figures.menu_y,
                     &figures.menu_width, &figures.menu_height, &border, &depth);
        std::vector<double> motions;
        for (int round = 0; round < rounds; round++) {
            post();
            if (site_.menu && !demo_.report.layouts["big"].empty()) {
                // Motion onto entries 10..14: time to the highlight frame's corner.
                Window child = 0;
                int rx = 0, ry = 0;
                XTranslateCoordinates(display, site_.menu, DefaultRootWindow(display), 0, 0, &rx, &ry, &child);
                for (int entry = 10; entry < 15; entry++) {
                    const int y = demo_.report.layouts["big"][static_cast<size_t>(entry)];
                    const unsigned long before = pixel_at(display, site_.menu, 2, y);
                    const auto start = Clock::now();
                    input().move_pointer(rx + 40, ry + y + demo_.report.heights["big"] / 2);
                    const auto end = Clock::now() + 2s;
                    while (pixel_at(display, site_.menu, 2, y) == before && Clock::now() < end) {
                    }
                    if (Clock::now() < end) motions.push_back(ms_since(start));
                }
            }
            end();
        }
        figures.motion_ms = median(motions);

        // Requests and replies of the posting alone (press to drawn), one
        // recording per post; the cancel after it is not counted.
        const int counted = 20;
        long requests = 0, replies = 0;
        int recorded = 0;
        for (int i = 0; i < counted; i++) {
            frames_bench::RequestRecorder recorder(server_.display_name());
            if (!recorder.available() || !recorder.start(demo_.report.windows["shell"])) break;
            post();
            const frames_bench::RequestCounts counts = recorder.stop();
            requests += counts.requests;
            replies += counts.replies;
            recorded++;
            end();
        }
        if (recorded) {
            figures.requests = static_cast<double>(requests) / recorded;
            figures.replies = static_cast<double>(replies) / recorded;
        }

        for (int i = 0; i < 50; i++) {
            post();
            end();
        }
        figures.rss_before = qortest::status_kb(demo_.process->pid(), "VmRSS");
        const long trips_before = trips_.count();
        for (int i = 0; i < 1000; i++) {
            post();
            end();
        }
        figures.cycle_round_trips = static_cast<double>(trips_.count() - trips_before) / 1000;
        figures.rss_after = qortest::status_kb(demo_.process->pid(), "VmRSS");
        return figures;
    }

private:
    void post() { post_once(site_.watcher, input(), site_.x, site_.y, &site_.reference, &site_.menu); }
    void end() { end_post(site_.watcher, input(), site_.menu, site_.away_x, site_.away_y); }

    qortest::PreloadedRoundTrips trips_;
    Demo demo_;
};

// mwm's root menu made like the toolkit menu: 30 entries, one of them a
// cascade, posted by a press on the root.
std::string mwmrc() {
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu RootMenu\n}\nMenu RootMenu\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 29; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    rc += " \"More\" f.menu MoreMenu\n}\nMenu MoreMenu\n{\n";
    for (int i = 1; i < 6; ++i) rc += " \"More " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

// mwm on a fresh private server with that root menu.
class MwmSession : public PostServer {
public:
    MwmSession() {
        Display* display = watcher_.get();
        const std::string rc = home_.write_file("mwmrc", mwmrc()).string();
        qortest::SpawnOptions spawn;
        spawn.argv = {"mwm", "-xrm", "Mwm*configFile: " + rc};
        spawn.env = {server_.display_env(), "HOME=" + home_.path().string(), "XENVIRONMENT=/nonexistent"};
        mwm_ = qortest::Process::start(spawn);
        // Up once it holds the root and has served a request through it.
        if (!qortest::wait_until([&] { return qorwm_test::root_redirect_taken(display); }, 20s) ||
            !frames_bench::window_manager_served(display, 20s)) {
            std::fprintf(stderr, "menus: mwm did not come up\n");
            return;
        }
        ready_at(600, 500, 5, 5);
    }

private:
    qortest::TempDir home_;
    std::unique_ptr<qortest::Process> mwm_;
};

// The demo's 30-entry menu in the toolkit's default look: the fixed font,
// shadow 2, margin 2 (the highlight width), the default indicator room,
// entry 5 a cascade; posted where the toolkit posted it.
FloorMenu big_menu_floor(int x, int y) {
    FloorMenu menu;
    menu.font = "fixed";
    menu.shadow = 2;
    menu.margin = 2;
    menu.indicator = -1;
    for (int i = 0; i < 30; i++)
        menu.entries.push_back({"Entry number " + std::to_string(i), i == 5 ? "->" : "", false});
    menu.x = x;
    menu.y = y;
    return menu;
}

}  // namespace

int ignore_errors(Display*, XErrorEvent*) { return 0; }

int main(int argc, char** argv) {
    // A pixel read races the menu going away; such a read just counts as "not yet".
    XSetErrorHandler(ignore_errors);
    const int rounds = argc > 1 ? std::max(atoi(argv[1]), 1) : 30;
    ToolkitSession toolkit_session;
    MwmSession mwm_session;
    // The menu's place: below the button, as the first post put it.
    int menu_x = 0, menu_y = 0;
    if (toolkit_session.ready()) {
        PostSite& site = toolkit_session.site();
        interleaved_posts({&site}, 0);
        Window child = 0;
        if (site.menu)
            XTranslateCoordinates(site.watcher, site.menu, DefaultRootWindow(site.watcher), 0, 0, &menu_x, &menu_y,
                                  &child);
    }
    const FloorMenu menu = big_menu_floor(menu_x, menu_y);
    const PostSite& button = toolkit_session.site();
    FloorSession floor(MENU_FLOOR_PATH, FloorWork::MapAndFill, menu, button.x, button.y);
    FloorSession menu_floor(MENU_FLOOR_PATH, FloorWork::CompleteMenu, menu, button.x, button.y);
    std::vector<PostSite*> sites;
    for (auto [ready, site] :
         {std::pair{toolkit_session.ready(), &toolkit_session.site()},
          std::pair{mwm_session.ready(), &mwm_session.site()}, std::pair{floor.ready(), &floor.site()},
          std::pair{menu_floor.ready(), &menu_floor.site()}})
        if (ready) sites.push_back(site);
    interleaved_posts(sites, rounds);
    const double toolkit_ms = median_ms(toolkit_session.site());
    const double mwm = median_ms(mwm_session.site());
    const double floor_ms = median_ms(floor.site());
    const double menu_floor_ms = median_ms(menu_floor.site());
    const int width = menu_floor.width(), height = menu_floor.height();
    const Figures toolkit = toolkit_session.figures(rounds);
    printf("menus: press to mapped and drawn, median of %d posts, the four taken in turn\n", rounds);
    printf("  toolkit menu (30 entries, one cascade)  %8.3f ms  (menu %ux%u)\n", toolkit_ms, toolkit.menu_width,
           toolkit.menu_height);
    printf("  mwm root menu                           %8.3f ms\n", mwm);
    printf(
        "  floor                                   %8.3f ms  (a ready window of the menu's size raised,\n"
        "                                                       mapped and filled: one write)\n",
        floor_ms);
    printf(
        "  menu floor                              %8.3f ms  (menu %dx%d; one ready-made write of all a\n"
        "                                                       post asks of the server: both grabs with the\n"
        "                                                       menu cursor, move, raise and map, backing store\n"
        "                                                       on, 30 labels, the cascade arrow, the raised\n"
        "                                                       frame; nothing else)\n",
        menu_floor_ms, width, height);
    if (menu_floor_ms > 0 && mwm > 0)
        printf("  ratio menu floor/mwm                    %8.3f  (no menu post can be drawn sooner)\n",
               menu_floor_ms / mwm);
    if (toolkit_ms > 0 && menu_floor_ms > 0)
        printf("  ratio toolkit/menu floor                %8.3f\n", toolkit_ms / menu_floor_ms);
    if (toolkit_ms > 0 && mwm > 0)
        printf("  ratio toolkit/mwm                       %8.3f  (goal <= 0.5: %s)\n", toolkit_ms / mwm,
               toolkit_ms / mwm <= 0.5 ? "met" : "NOT met");
    printf("menus: motion to highlight change, median  %8.3f ms\n", toolkit.motion_ms);
    printf("menus: per post: %.1f requests, %.1f replies\n", toolkit.requests, toolkit.replies);
    printf("menus: round trips of the menu program per post and cancel: %.2f (goal <= 3 per post)\n",
           toolkit.cycle_round_trips);
    printf("menus: resident memory after 50 posts %ld kB, after 1,050 posts %ld kB (goal: no growth: %s)\n",
           toolkit.rss_before, toolkit.rss_after,
           toolkit.rss_after >= 0 && toolkit.rss_after <= toolkit.rss_before ? "met" : "check");
    return 0;
}
