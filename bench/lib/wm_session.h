// A window manager on a fresh private server, with three connections of the
// benchmark's own: one that creates the clients, one that watches the root
// and one that sends the XTest input. Shared by the window-manager
// benchmarks that drive a manager with the pointer.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/lib/bench_clients.h"
#include "bench/lib/wm_contenders.h"

namespace wm_bench {

struct WmSession {
    qortest::Xvfb server;
    qortest::DisplayPtr display, watch, input;
    std::unique_ptr<qortest::Process> wm;

    // A bare server: no manager at all.
    explicit WmSession(const qortest::ScreenSpec& screen)
        : server(screen), display(server.open()), watch(server.open()), input(server.open()) {
        XSelectInput(watch.get(), DefaultRootWindow(watch.get()), SubstructureNotifyMask);
        XSync(watch.get(), False);
        XTestGrabControl(input.get(), True);
    }
    // `bench` names the benchmark in the message when the manager does not come up.
    WmSession(const char* bench, const Contender& who, const std::string& home, const qortest::ScreenSpec& screen)
        : WmSession(screen) {
        double ready_ms = -1;
        wm = start_until_ready(server, display.get(), who, home, &ready_ms);
        if (ready_ms < 0) {
            std::fprintf(stderr, "%s: %s did not come up\n", bench, who.name.c_str());
            stop(std::move(wm), display.get());
        }
    }
    ~WmSession() {
        if (wm) stop(std::move(wm), display.get());
    }
    WmSession(const WmSession&) = delete;
    WmSession& operator=(const WmSession&) = delete;

    bool up() const { return wm != nullptr; }
    bool served(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        return frames_bench::window_manager_served(display.get(), deadline);
    }
};

}  // namespace wm_bench
