// Two measurements on private Xvfb displays, each beside a Debian peer in
// the same run:
// - a 300 KB text selected in a text display and read by `xclip -o`, beside
//   `xclip -i` serving the same text to `xclip -o` (goal: ratio at most 1.0);
// - a text display taking 10 MB of output in lines of 80 characters, read
//   from a file in 64 KB blocks, beside `xterm -e cat` of the same file
//   (goal: at most 0.5 of xterm's time).
// The argument is the number of timed transfers (default 10).
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"
#include "toolkit/selection/selection.h"
#include "toolkit/text_display/text_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void pump(MLConnection* conn) {
    XEvent event;
    while (MLWaitForSomething(conn, MLWaitPoll, &event, nullptr, nullptr, nullptr, nullptr) & MLWaitXEvent)
        _MLDispatchEvent(conn, &event);
}

// Serves the connection's selections while a requestor runs; returns its
// output size, or -1.
long run_serving(MLConnection* conn, const qortest::Xvfb& server, std::vector<std::string> argv) {
    qortest::SpawnOptions options;
    options.argv = std::move(argv);
    options.env = {server.display_env()};
    auto process = qortest::Process::start(options);
    const int fd = ConnectionNumber(conn->display);
    while (process->running()) {
        fd_set read_set;
        FD_ZERO(&read_set);
        FD_SET(fd, &read_set);
        timeval timeout{0, 2000};
        XFlush(conn->display);
        if (!XPending(conn->display)) select(fd + 1, &read_set, nullptr, nullptr, &timeout);
        pump(conn);
    }
    if (!process->wait_exit(10s)) return -1;
    return static_cast<long>(process->stdout_text().size());
}

std::string text_of(size_t bytes, int line_length) {
    std::string text;
    text.reserve(bytes);
    for (long i = 0; text.size() < bytes; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        while (static_cast<int>(line.size()) < line_length - 1) line += static_cast<char>('a' + (line.size() + i) % 26);
        text += line + "\n";
    }
    text.resize(bytes);
    return text;
}

MLConnection* connect(const qortest::Xvfb& server) {
    MLConnection* conn = MLCreateConnection(server.display_name().c_str(), nullptr, "selbench", "QORbench", nullptr);
    if (!conn || !MLGetCommonResources(conn, 0, nullptr, 0) || !MLCommonSetup(conn, nullptr, 0)) {
        fprintf(stderr, "selections_bench: no toolkit connection\n");
        exit(1);
    }
    return conn;
}

void selection_transfer(int runs) {
    qortest::Xvfb server({1280, 1024, 24});
    MLConnection* conn = connect(server);
    const std::string text = text_of(300 * 1024, 160);
    MLArg args[] = {{MLArgRows, 2000}, {MLArgColumns, 160}, {MLArgWidth, 0}, {MLArgHeight, 0}};
    auto* display = static_cast<MLTextDisplay*>(MLCreateTextDisplay(conn, nullptr, args, 4));
    _MLManageObject(display, 0);
    MLTextDisplayAddString(display, text.data(), static_cast<int>(text.size()));
    display->selection_start = 0;
    display->selection_end = display->cell_count;
    display->selection_length = display->cell_count;
    display->owns_selection =
        static_cast<int16_t>(MLOwnStringSelections(display, ml_text_display_convert, ml_text_display_lose));

    std::vector<double> ours, peer;
    long our_size = 0, peer_size = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        our_size = run_serving(conn, server, {"xclip", "-o", "-selection", "primary"});
        ours.push_back(ms_since(start));
    }
    // xclip -i serving the same text; it takes the selection from us.
    const std::string path = "/tmp/selections_bench_text";
    std::ofstream(path) << text;
    qortest::SpawnOptions serve_options;
    serve_options.argv = {"xclip", "-i", "-quiet", "-selection", "primary", path};
    serve_options.env = {server.display_env()};
    auto serving = qortest::Process::start(serve_options);
    qortest::wait_until([&] { pump(conn); return !display->owns_selection; }, 10s);
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        peer_size = run_serving(conn, server, {"xclip", "-o", "-selection", "primary"});
        peer.push_back(ms_since(start));
    }
    serving.reset();
    remove(path.c_str());
    _MLDestroyObject(display, 1);
    MLDestroyConnection(conn);
    const double ratio = median(ours) / median(peer);
    printf("selection transfer of 300 KB to xclip -o: text display %.1f ms (%ld bytes), xclip -i %.1f ms (%ld bytes), "
           "ratio %.2f (goal at most 1.0: %s)\n",
           median(ours), our_size, median(peer), peer_size, ratio, ratio <= 1.0 ? "met" : "NOT met");
}

void output_speed() {
    qortest::Xvfb server({1280, 1024, 24});
    const std::string text = text_of(10 * 1024 * 1024, 80);
    const std::string path = "/tmp/selections_bench_output";
    std::ofstream(path) << text;

    MLConnection* conn = connect(server);
    MLArg args[] = {{MLArgWidth, 0}, {MLArgHeight, 0}};
    auto* display = static_cast<MLTextDisplay*>(MLCreateTextDisplay(conn, nullptr, args, 2));
    _MLManageObject(display, 1);
    qortest::wait_until([&] { XSync(conn->display, False); pump(conn); return (display->flags & MLObjectExposed) != 0; }, 10s);
    auto start = Clock::now();
    FILE* file = fopen(path.c_str(), "r");
    std::vector<char> block(64 * 1024);
    for (size_t n; (n = fread(block.data(), 1, block.size(), file)) > 0;) {
        MLTextDisplayAddString(display, block.data(), static_cast<int>(n));
        pump(conn);
    }
    fclose(file);
    XSync(conn->display, False);
    const double ours = ms_since(start);
    _MLDestroyObject(display, 1);
    MLDestroyConnection(conn);

    qortest::SpawnOptions options;
    options.argv = {"xterm", "-geometry", "80x24", "-e", "cat", path};
    options.env = {server.display_env()};
    start = Clock::now();
    qortest::RunResult result = qortest::run(options, 300s);
    const double theirs = ms_since(start);
    remove(path.c_str());
    const double ratio = ours / theirs;
    printf("10 MB of output in 80-character lines: text display %.0f ms, xterm -e cat %.0f ms (status %d), "
           "ratio %.2f (goal at most 0.5: %s)\n",
           ours, theirs, result.exit_status, ratio, ratio <= 0.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    unsetenv("XENVIRONMENT");
    unsetenv("XAPPLRESDIR");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    selection_transfer(runs);
    output_speed();
    return 0;
}
