// The window manager's menus from a launcher peer beside the same menus from
// its own rc file: qorlaunch started on a file of 250 menus of 20 items
// (5,000 items), its handshake and stream read into the store and the
// toolkit menus built, against reading that file and building its menus in
// process. The peer's transfer counts from the accepted connection (the
// listener waits in accept before the peer connects); the figure with the
// peer's own start and reading is printed beside it. Runs in a private
// network namespace (the port is fixed) on a private Xvfb; prints medians
// and the ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lib/rc_file.h"
#include "bench/lib/timing.h"
#include "launcher/menus.h"
#include "launcher/parse.h"
#include "launcher/screens.h"
#include "tests/support/namespaces.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "wm/launcher/lmenu.h"
#include "wm/launcher/protocol.h"
#include "wm/lifecycle/wm.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using bench::ms_since;

void new_store() { LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen))); }

size_t free_store() {
    size_t items = 0;
    for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) items += menu->item_count;
    ll_free_menus_and_keys();
    std::free(LaunchScr);
    LaunchScr = Scr = nullptr;
    return items;
}

// Starts qorlaunch on the file toward the loopback, its output discarded.
// posix_spawn shares the address space until the exec, so the window
// manager's side is not slowed by copy-on-write faults as after a fork.
pid_t spawn_launcher(const std::string& program, const std::string& rc) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char* argv[] = {path.data(),
                    const_cast<char*>("-f"),
                    const_cast<char*>(rc.c_str()),
                    const_cast<char*>("-h"),
                    const_cast<char*>("127.0.0.1"),
                    nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A second argument names another peer program (an older build, to compare).
    const std::string peer_program = argc > 2 ? argv[2] : QORLAUNCH_PATH;
    qortest::enter_private_network();
    qortest::Xvfb server;
    Display* display = XOpenDisplay(server.display_name().c_str());
    wm_conn = display
                  ? MLCreateConnection(server.display_name().c_str(), display, wm_program_name, wm_class_name, nullptr)
                  : nullptr;
    if (!wm_conn) {
        std::fprintf(stderr, "launch_protocol_bench: no connection to the private X server\n");
        return 1;
    }
    qortest::TempDir temp;
    const std::string rc = temp.write_file("rc", qorbench::rc_file_text(5000 / qorbench::kRcItemsPerMenu)).string();
    int listening = -1, peer = -1;
    if (ll_listen(&listening, &peer) < 0) return 1;

    std::vector<double> local, remote, transfer;
    size_t local_items = 0, remote_items = 0;
    for (int run = 0; run < runs; ++run) {
        new_store();
        auto start = Clock::now();
        ParseLrc(rc.c_str());
        ll_make_menus();
        XSync(display, False);
        local.push_back(ms_since(start));
        local_items = free_store();

        new_store();
        start = Clock::now();
        pid_t launcher = spawn_launcher(peer_program, rc);
        int fd = ll_accept_connection();
        double accepted = ms_since(start);
        int result = fd >= 0 ? ll_read_stream(fd) : -1;
        double streamed = ms_since(start);
        XSync(display, False);
        remote.push_back(ms_since(start));
        transfer.push_back(streamed - accepted);
        if (fd >= 0) close(fd);
        int status = 0;
        if (launcher > 0) waitpid(launcher, &status, 0);
        remote_items = free_store();
        if (result != 1) {
            std::fprintf(stderr, "launch_protocol_bench: the stream was not read\n");
            return 1;
        }
    }
    ll_fd_cleanup();
    double local_ms = bench::median(local), remote_ms = bench::median(remote), transfer_ms = bench::median(transfer);
    std::printf("menus from a launcher peer (%zu items) vs the rc file (%zu items), median of %d:\n", remote_items,
                local_items, runs);
    std::printf("  rc file read and built in process: %.1f ms\n", local_ms);
    std::printf("  connection accepted to menus built (handshake, stream, build): %.1f ms\n", transfer_ms);
    std::printf("  ratio peer/rc file: %.2f (goal <= 2)\n", transfer_ms / local_ms);
    std::printf("  with qorlaunch's start and its own reading of the file: %.1f ms (%.2f)\n", remote_ms,
                remote_ms / local_ms);
    MLDestroyConnection(wm_conn);
    XCloseDisplay(display);
    return 0;
}
