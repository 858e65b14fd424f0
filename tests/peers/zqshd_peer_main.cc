// The fake remote-shell daemon as a program, for benchmarks: on the display
// given as its argument it serves zqsh sessions one after the other, runs
// each command here and answers with its exit status. It prints "ready"
// once its window is published.
#include <cstdio>

#include "tests/peers/zqshd_peer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s display\n", argv[0]);
        return 2;
    }
    zqshd::FakeDaemon daemon(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    while (true) {
        auto session = daemon.WaitForSession(std::chrono::hours(24));
        if (!session) continue;
        daemon.SendExit(session->window, daemon.RunCommand(*session));
    }
}
