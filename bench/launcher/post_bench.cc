// Root-menu post latency of qorwm beside twm and mwm, each on a fresh
// private Xvfb with an equivalent 30-item root menu on button 1: time from
// the XTest press on the root to the menu mapped and drawn.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Median ms of `rounds` posts under the window manager `argv` ("@RC@" is
// the rc file's path), -1 when it did not come up.
double bench(std::vector<std::string> argv, const std::string& rc, int rounds, bool ordinary_menus = false)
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
    return median_post_ms(display, input, 600, 300, 5, 1000, rounds, ordinary_menus);
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv)
{
    XSetErrorHandler(ignore_errors);   // a pixel read may race the menu going away
    const int rounds = argc > 1 ? std::max(atoi(argv[1]), 1) : 30;
    const double qorwm = bench({QORWM_PATH, "-f", "@RC@"}, mwmrc(), rounds);
    const double twm = bench({"twm", "-f", "@RC@"}, twmrc(), rounds, true);
    const double mwm = bench({"mwm", "-xrm", "Mwm*configFile: @RC@"}, mwmrc(), rounds);
    const double floor_ms = floor_post_ms(rounds);
    const double menu_floor_ms = floor_post_ms(rounds, FloorWork::MenuLike);
    std::printf("root menu (30 items): press on the root to mapped and drawn, median of %d posts\n", rounds);
    std::printf("  qorwm %8.3f ms\n  twm   %8.3f ms\n  mwm   %8.3f ms\n", qorwm, twm, mwm);
    std::printf("  floor %8.3f ms  (a client mapping a ready window and filling it in one write)\n", floor_ms);
    std::printf("  menu floor %8.3f ms  (mapping it, 30 lines of text and a bevel in one write, then both grabs)\n",
                menu_floor_ms);
    if (menu_floor_ms > 0 && mwm > 0)
        std::printf("  menu floor/mwm %.3f  (no menu post can be drawn sooner)\n", menu_floor_ms / mwm);
    if (qorwm > 0 && twm > 0)
        std::printf("  qorwm/twm %.3f  (goal <= 1.0: %s)\n", qorwm / twm, qorwm / twm <= 1.0 ? "met" : "NOT met");
    if (qorwm > 0 && mwm > 0)
        std::printf("  qorwm/mwm %.3f  (goal <= 0.5: %s)\n", qorwm / mwm, qorwm / mwm <= 0.5 ? "met" : "NOT met");
    return 0;
}
