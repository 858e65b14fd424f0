// Root-menu post latency of qorwm beside twm and mwm, each on a fresh
// private Xvfb with an equivalent 30-item root menu on button 1: time from
// the XTest press on the root to the menu mapped and drawn.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::string mwmrc() {
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu RootMenu\n}\nMenu RootMenu\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 30; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

std::string twmrc() {
    // Its menus are ordinary windows of its own; without shadows the menu
    // is the one window mapped.
    std::string rc =
        "NoGrabServer\nRandomPlacement\nNoMenuShadows\nButton1 = : root : f.menu \"RootMenu\"\n"
        "menu \"RootMenu\"\n{\n";
    rc += " \"Root\" f.title\n";
    for (int i = 1; i < 30; ++i) rc += " \"Command " + std::to_string(i) + "\" f.exec \"true\"\n";
    return rc + "}\n";
}

// A window manager `argv` ("@RC@" is the rc file's path) on a fresh
// private server with its root menu on button 1, posted at (600, 300).
class WmSession : public PostServer {
public:
    WmSession(std::vector<std::string> argv, const std::string& rc, bool ordinary_menus = false) {
        Display* display = watcher_.get();
        const std::string path = home_.write_file("rc", rc).string();
        for (std::string& word : argv)
            if (auto at = word.find("@RC@"); at != std::string::npos) word.replace(at, 4, path);
        qortest::SpawnOptions spawn;
        spawn.argv = argv;
        spawn.env = {server_.display_env(), "HOME=" + home_.path().string(), "XENVIRONMENT=/nonexistent"};
        wm_ = qortest::Process::start(spawn);
        if (!qortest::wait_until([&] { return qorwm_test::root_redirect_taken(display); }, 30s)) {
            std::fprintf(stderr, "root menu: %s did not come up\n", argv[0].c_str());
            return;
        }
        qortest::wait_until([&] { return false; }, 500ms);  // settling pause, in the benchmark only
        ready_at(600, 300, 5, 1000, ordinary_menus);
    }
    // The size of the menu window of the last post.
    std::pair<unsigned, unsigned> menu_size() const {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (site_.menu) XGetGeometry(site_.watcher, site_.menu, &root, &x, &y, &width, &height, &border, &depth);
        return {width, height};
    }

private:
    qortest::TempDir home_;
    std::unique_ptr<qortest::Process> wm_;
};

// qorwm's root menu of the rc file above in its default look: the title
// with its separator, 29 commands, in the menu font, posted at the press.
FloorMenu root_menu_floor() {
    FloorMenu menu;
    menu.font = "-adobe-helvetica-bold-r-normal--*-100-*-*-p-*-iso8859-1";
    menu.shadow = 2;
    menu.margin = 2;
    menu.title = "Root";
    for (int i = 1; i < 30; ++i) menu.entries.push_back({"Command " + std::to_string(i), "", false});
    menu.x = 600;
    menu.y = 300;
    return menu;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    XSetErrorHandler(ignore_errors);  // a pixel read may race the menu going away
    const int rounds = argc > 1 ? std::max(atoi(argv[1]), 1) : 30;
    WmSession qorwm_session({QORWM_PATH, "-f", "@RC@"}, mwmrc());
    WmSession twm_session({"twm", "-f", "@RC@"}, twmrc(), true);
    WmSession mwm_session({"mwm", "-xrm", "Mwm*configFile: @RC@"}, mwmrc());
    const FloorMenu menu = root_menu_floor();
    FloorSession floor(MENU_FLOOR_PATH, FloorWork::MapAndFill, menu, 600, 300);
    FloorSession menu_floor(MENU_FLOOR_PATH, FloorWork::CompleteMenu, menu, 600, 300);
    std::vector<PostSite*> sites;
    for (auto [ready, site] :
         {std::pair{qorwm_session.ready(), &qorwm_session.site()}, std::pair{twm_session.ready(), &twm_session.site()},
          std::pair{mwm_session.ready(), &mwm_session.site()}, std::pair{floor.ready(), &floor.site()},
          std::pair{menu_floor.ready(), &menu_floor.site()}})
        if (ready) sites.push_back(site);
    interleaved_posts(sites, rounds);
    const double qorwm = median_ms(qorwm_session.site()), twm = median_ms(twm_session.site());
    const double mwm = median_ms(mwm_session.site());
    const double floor_ms = median_ms(floor.site()), menu_floor_ms = median_ms(menu_floor.site());
    const auto [qorwm_width, qorwm_height] = qorwm_session.menu_size();
    const int width = menu_floor.width(), height = menu_floor.height();
    std::printf(
        "root menu (30 items): press on the root to mapped and drawn, median of %d posts, the five taken\n"
        "in turn\n",
        rounds);
    std::printf("  qorwm %8.3f ms  (menu %ux%u)\n  twm   %8.3f ms\n  mwm   %8.3f ms\n", qorwm, qorwm_width,
                qorwm_height, twm, mwm);
    std::printf("  qorwm first post %8.3f ms  (press to mapped: the menu's window is made then)\n",
                qorwm_session.site().first_ms);
    std::printf("  floor %8.3f ms  (a ready window of the menu's size raised, mapped and filled: one write)\n",
                floor_ms);
    std::printf(
        "  menu floor %8.3f ms  (menu %dx%d; one ready-made write of all a post asks of the server: both\n"
        "             grabs with the menu cursor, move, raise and map, backing store on, title and its\n"
        "             etched line, 29 labels, the raised frame; nothing else)\n",
        menu_floor_ms, width, height);
    if (menu_floor_ms > 0 && mwm > 0)
        std::printf("  menu floor/mwm %.3f  (no menu post can be drawn sooner)\n", menu_floor_ms / mwm);
    if (qorwm > 0 && menu_floor_ms > 0) std::printf("  qorwm/menu floor %.3f\n", qorwm / menu_floor_ms);
    if (qorwm > 0 && twm > 0)
        std::printf("  qorwm/twm %.3f  (goal <= 1.0: %s)\n", qorwm / twm, qorwm / twm <= 1.0 ? "met" : "NOT met");
    if (qorwm > 0 && mwm > 0)
        std::printf("  qorwm/mwm %.3f  (goal <= 0.5: %s)\n", qorwm / mwm, qorwm / mwm <= 0.5 ? "met" : "NOT met");
    return 0;
}
