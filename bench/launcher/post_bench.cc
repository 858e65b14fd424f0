// Root-menu post latency of qorwm beside twm and mwm, each on a fresh
// private Xvfb with an equivalent 30-item root menu on button 1: time from
// the XTest press on the root to the menu mapped and drawn.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lib/post_floor.h"
#include "bench/lib/post_timing.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace menu_timing;

std::string mwmrc()
{
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu RootMenu\n}\nMenu RootMenu\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 30; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

std::string twmrc()
{
    // Its menus are ordinary windows of its own; without shadows the menu
    // is the one window mapped.
    std::string rc = "NoGrabServer\nRandomPlacement\nNoMenuShadows\nButton1 = : root : f.menu \"RootMenu\"\n"
                     "menu \"RootMenu\"\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 30; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

struct Size {
    unsigned width = 0, height = 0;
};

// Median ms of `rounds` posts under the window manager `argv` ("@RC@" is
// the rc file's path), -1 when it did not come up; the menu's size goes to
// `size` when asked for.
double bench(std::vector<std::string> argv, const std::string& rc, int rounds, bool ordinary_menus = false,
             Size* size = nullptr)
{
    qortest::Xvfb server({1280, 1024, 24});
    auto watcher = server.open();
    Display* display = watcher.get();
    qortest::TempDir home;
    const std::string path = home.write_file("rc", rc).string();
    for (std::string& word : argv)
        if (auto at = word.find("@RC@"); at != std::string::npos) word.replace(at, 4, path);
    qortest::SpawnOptions spawn;
    spawn.argv = argv;
    spawn.env = {server.display_env(), "HOME=" + home.path().string(), "XENVIRONMENT=/nonexistent"};
    auto wm = qortest::Process::start(spawn);
    if (!qortest::wait_until([&] { return qorwm_test::root_redirect_taken(display); }, 30s)) return -1;
    qortest::wait_until([&] { return false; }, 500ms);   // settling pause, in the benchmark only
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    qortest::XTestInput input(server.display_name());
    Window menu = None;
    const double ms = median_post_ms(display, input, 600, 300, 5, 1000, rounds, ordinary_menus, &menu);
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    if (size && menu)
        XGetGeometry(display, menu, &root, &x, &y, &size->width, &size->height, &border, &depth);
    return ms;
}

// qorwm's root menu of the rc file above in its default look: the title
// with its separator, 29 commands, in the menu font, posted at the press.
FloorMenu root_menu_floor()
{
    FloorMenu menu;
    menu.font = "-adobe-helvetica-bold-r-normal--*-100-*-*-p-*-iso8859-1";
    menu.shadow = 2;
    menu.margin = 2;
    menu.title = "Root";
    for (int i = 1; i < 30; ++i)
        menu.entries.push_back({"Command " + std::to_string(i), "", false});
    menu.x = 600;
    menu.y = 300;
    return menu;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv)
{
    XSetErrorHandler(ignore_errors);   // a pixel read may race the menu going away
    const int rounds = argc > 1 ? std::max(atoi(argv[1]), 1) : 30;
    Size qorwm_size;
    const double qorwm = bench({QORWM_PATH, "-f", "@RC@"}, mwmrc(), rounds, false, &qorwm_size);
    const double twm = bench({"twm", "-f", "@RC@"}, twmrc(), rounds, true);
    const double mwm = bench({"mwm", "-xrm", "Mwm*configFile: @RC@"}, mwmrc(), rounds);
    const FloorMenu menu = root_menu_floor();
    int width = 0, height = 0;
    const double floor_ms = floor_post_ms(MENU_FLOOR_PATH, rounds, FloorWork::MapAndFill, menu, 600, 300);
    const double menu_floor_ms = floor_post_ms(MENU_FLOOR_PATH, rounds, FloorWork::CompleteMenu, menu, 600, 300, &width, &height);
    std::printf("root menu (30 items): press on the root to mapped and drawn, median of %d posts\n", rounds);
    std::printf("  qorwm %8.3f ms  (menu %ux%u)\n  twm   %8.3f ms\n  mwm   %8.3f ms\n", qorwm, qorwm_size.width,
                qorwm_size.height, twm, mwm);
    std::printf("  floor %8.3f ms  (a ready window of the menu's size raised, mapped and filled: one write)\n",
                floor_ms);
    std::printf("  menu floor %8.3f ms  (menu %dx%d; one ready-made write of all a post asks of the server: both\n"
                "             grabs with the menu cursor, move, raise and map, backing store on, title and its\n"
                "             etched line, 29 labels, the raised frame; nothing else)\n",
                menu_floor_ms, width, height);
    if (menu_floor_ms > 0 && mwm > 0)
        std::printf("  menu floor/mwm %.3f  (no menu post can be drawn sooner)\n", menu_floor_ms / mwm);
    if (qorwm > 0 && menu_floor_ms > 0)
        std::printf("  qorwm/menu floor %.3f\n", qorwm / menu_floor_ms);
    if (qorwm > 0 && twm > 0)
        std::printf("  qorwm/twm %.3f  (goal <= 1.0: %s)\n", qorwm / twm, qorwm / twm <= 1.0 ? "met" : "NOT met");
    if (qorwm > 0 && mwm > 0)
        std::printf("  qorwm/mwm %.3f  (goal <= 0.5: %s)\n", qorwm / mwm, qorwm / mwm <= 0.5 ? "met" : "NOT met");
    return 0;
}
