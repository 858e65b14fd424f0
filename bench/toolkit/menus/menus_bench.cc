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

long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Demo {
    std::unique_ptr<qortest::Process> process;
    menutest::DemoReport report;
};

Demo start_demo(const qortest::Xvfb& server, const std::vector<std::string>& extra_env)
{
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

Centre centre_of(Display* display, Window window)
{
    Window root = 0, child = 0;
    int x = 0, y = 0, rx = 0, ry = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child);
    return {rx + static_cast<int>(width) / 2, ry + static_cast<int>(height) / 2};
}

struct Figures {
    double post_ms = -1;
    double motion_ms = -1;
    double requests = -1, replies = -1;
    double cycle_round_trips = -1;
    long rss_before = -1, rss_after = -1;
    Centre press{0, 0};                       // where the menu button was pressed
    int menu_x = 0, menu_y = 0;               // where its menu was posted
    unsigned menu_width = 0, menu_height = 0;
};

Figures bench_toolkit(int rounds)
{
    Figures figures;
    qortest::Xvfb server({1280, 1024, 24});
    auto watcher = server.open();
    Display* display = watcher.get();
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    qortest::PreloadedRoundTrips trips;
    Demo demo = start_demo(server, trips.env());
    if (!demo.report.windows.count("button-big"))
        return figures;
    qortest::wait_until([&] { return viewable(display, demo.report.windows["button-big"]); }, 10s);
    qortest::XTestInput input(server.display_name());
    const Centre button = centre_of(display, demo.report.windows["button-big"]);
    unsigned long reference = ~0UL;
    Window menu = None;

    std::vector<double> posts, motions;
    for (int round = 0; round < rounds + 1; round++) {
        const double ms = post_once(display, input, button.x, button.y, &reference, &menu);
        if (round > 0 && ms >= 0)
            posts.push_back(ms);
        if (menu && round > 0 && !demo.report.layouts["big"].empty()) {
            // Motion onto entries 10..14: time to the highlight frame's corner.
            Window child = 0;
            int rx = 0, ry = 0;
            XTranslateCoordinates(display, menu, DefaultRootWindow(display), 0, 0, &rx, &ry, &child);
            for (int entry = 10; entry < 15; entry++) {
                const int y = demo.report.layouts["big"][static_cast<size_t>(entry)];
                const unsigned long before = pixel_at(display, menu, 2, y);
                const auto start = Clock::now();
                input.move_pointer(rx + 40, ry + y + demo.report.heights["big"] / 2);
                const auto end = Clock::now() + 2s;
                while (pixel_at(display, menu, 2, y) == before && Clock::now() < end) {}
                if (Clock::now() < end)
                    motions.push_back(ms_since(start));
            }
        }
        end_post(display, input, menu, 1200, 1000);
    }
    figures.post_ms = median(posts);
    figures.motion_ms = median(motions);
    figures.press = button;
    Window root = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(display, demo.report.windows["menu-big"], &root, &figures.menu_x, &figures.menu_y,
                 &figures.menu_width, &figures.menu_height, &border, &depth);

    // Requests and replies of the posting alone (press to drawn), one
    // recording per post; the cancel after it is not counted.
    const int counted = 20;
    long requests = 0, replies = 0;
    int recorded = 0;
    for (int i = 0; i < counted; i++) {
        frames_bench::RequestRecorder recorder(server.display_name());
        if (!recorder.available() || !recorder.start(demo.report.windows["shell"]))
            break;
        post_once(display, input, button.x, button.y, &reference, &menu);
        const frames_bench::RequestCounts counts = recorder.stop();
        requests += counts.requests;
        replies += counts.replies;
        recorded++;
        end_post(display, input, menu, 1200, 1000);
    }
    if (recorded) {
        figures.requests = static_cast<double>(requests) / recorded;
        figures.replies = static_cast<double>(replies) / recorded;
    }

    for (int i = 0; i < 50; i++) {
        post_once(display, input, button.x, button.y, &reference, &menu);
        end_post(display, input, menu, 1200, 1000);
    }
    figures.rss_before = resident_kb(demo.process->pid());
    const long trips_before = trips.count();
    for (int i = 0; i < 1000; i++) {
        post_once(display, input, button.x, button.y, &reference, &menu);
        end_post(display, input, menu, 1200, 1000);
    }
    figures.cycle_round_trips = static_cast<double>(trips.count() - trips_before) / 1000;
    figures.rss_after = resident_kb(demo.process->pid());
    return figures;
}

// mwm's root menu made like the toolkit menu: 30 entries, one of them a
// cascade, posted by a press on the root.
std::string mwmrc()
{
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu RootMenu\n}\nMenu RootMenu\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 29; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    rc += " \"More\" f.menu MoreMenu\n}\nMenu MoreMenu\n{\n";
    for (int i = 1; i < 6; ++i) rc += " \"More " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

double bench_mwm(int rounds)
{
    qortest::Xvfb server({1280, 1024, 24});
    auto watcher = server.open();
    Display* display = watcher.get();
    qortest::TempDir home;
    const std::string rc = home.write_file("mwmrc", mwmrc()).string();
    qortest::SpawnOptions spawn;
    spawn.argv = {"mwm", "-xrm", "Mwm*configFile: " + rc};
    spawn.env = {server.display_env(), "HOME=" + home.path().string(), "XENVIRONMENT=/nonexistent"};
    auto mwm = qortest::Process::start(spawn);
    // Up once it holds the root and has served a request through it.
    if (!qortest::wait_until([&] { return qorwm_test::root_redirect_taken(display); }, 20s) ||
        !frames_bench::window_manager_served(display, 20s)) {
        std::fprintf(stderr, "menus: mwm did not come up\n");
        return -1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    qortest::XTestInput input(server.display_name());
    return median_post_ms(display, input, 600, 500, 5, 5, rounds);
}

// The demo's 30-entry menu in the toolkit's default look: the fixed font,
// shadow 2, margin 2 (the highlight width), the default indicator room,
// entry 5 a cascade; posted where the toolkit posted it.
FloorMenu big_menu_floor(const Figures& toolkit)
{
    FloorMenu menu;
    menu.font = "fixed";
    menu.shadow = 2;
    menu.margin = 2;
    menu.indicator = -1;
    for (int i = 0; i < 30; i++)
        menu.entries.push_back({"Entry number " + std::to_string(i), i == 5 ? "->" : "", false});
    menu.x = toolkit.menu_x;
    menu.y = toolkit.menu_y;
    return menu;
}

}  // namespace

int ignore_errors(Display*, XErrorEvent*) { return 0; }

int main(int argc, char** argv)
{
    // A pixel read races the menu going away; such a read just counts as "not yet".
    XSetErrorHandler(ignore_errors);
    const int rounds = argc > 1 ? std::max(atoi(argv[1]), 1) : 30;
    const Figures toolkit = bench_toolkit(rounds);
    const double mwm = bench_mwm(rounds);
    const FloorMenu menu = big_menu_floor(toolkit);
    int width = 0, height = 0;
    const double floor_ms = floor_post_ms(MENU_FLOOR_PATH, rounds, FloorWork::MapAndFill, menu, toolkit.press.x, toolkit.press.y);
    const double menu_floor_ms =
        floor_post_ms(MENU_FLOOR_PATH, rounds, FloorWork::CompleteMenu, menu, toolkit.press.x, toolkit.press.y, &width, &height);
    printf("menus: press to mapped and drawn, median of %d posts\n", rounds);
    printf("  toolkit menu (30 entries, one cascade)  %8.3f ms  (menu %ux%u)\n", toolkit.post_ms,
           toolkit.menu_width, toolkit.menu_height);
    printf("  mwm root menu                           %8.3f ms\n", mwm);
    printf("  floor                                   %8.3f ms  (a ready window of the menu's size raised,\n"
           "                                                       mapped and filled: one write)\n",
           floor_ms);
    printf("  menu floor                              %8.3f ms  (menu %dx%d; one ready-made write of all a\n"
           "                                                       post asks of the server: both grabs with the\n"
           "                                                       menu cursor, move, raise and map, backing store\n"
           "                                                       on, 30 labels, the cascade arrow, the raised\n"
           "                                                       frame; nothing else)\n",
           menu_floor_ms, width, height);
    if (menu_floor_ms > 0 && mwm > 0)
        printf("  ratio menu floor/mwm                    %8.3f  (no menu post can be drawn sooner)\n",
               menu_floor_ms / mwm);
    if (toolkit.post_ms > 0 && menu_floor_ms > 0)
        printf("  ratio toolkit/menu floor                %8.3f\n", toolkit.post_ms / menu_floor_ms);
    if (toolkit.post_ms > 0 && mwm > 0)
        printf("  ratio toolkit/mwm                       %8.3f  (goal <= 0.5: %s)\n", toolkit.post_ms / mwm,
               toolkit.post_ms / mwm <= 0.5 ? "met" : "NOT met");
    printf("menus: motion to highlight change, median  %8.3f ms\n", toolkit.motion_ms);
    printf("menus: per post: %.1f requests, %.1f replies\n", toolkit.requests, toolkit.replies);
    printf("menus: round trips of the menu program per post and cancel: %.2f (goal <= 3 per post)\n",
           toolkit.cycle_round_trips);
    printf("menus: resident memory after 50 posts %ld kB, after 1,050 posts %ld kB (goal: no growth: %s)\n",
           toolkit.rss_before, toolkit.rss_after,
           toolkit.rss_after >= 0 && toolkit.rss_after <= toolkit.rss_before ? "met" : "check");
    return 0;
}
