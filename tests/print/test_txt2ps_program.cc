// qortxt2ps as a program: golden documents for the edge cases, each one
// rendered by the real gs (text back through txtwrite, pages and
// orientation through bbox, no PostScript error), usage errors and a
// failing standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "print/txt2ps.h"
#include "tests/support/capture.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;
using qortest::RunResult;
using qortest::SpawnOptions;

// Both paths come from build-time macros; each golden document is read from golden_dir as
// <name>.ps.
const std::string program = QORTXT2PS_PATH;
const std::string golden_dir = QOR_SOURCE_DIR "/tests/print/data/txt2ps/";

// The none value marks a case that produces no page, so the bbox test checks only the page count
// for it.
enum class Orientation { none, portrait, landscape };

// One golden case: options and input go to the filter, and the page count and orientation are
// checked on what gs makes of the golden file.
struct DocumentCase {
    const char* name;  // golden file <name>.ps
    std::vector<std::string> options;
    std::string input;
    std::string text;  // what gs reads back, whitespace aside
    int pages;
    Orientation orientation;
};

// This line is 59 characters plus the newline, well over the 20-character threshold above which
// the portrait test expects a box wider than tall.
const std::string long_line = "The quick brown fox jumps over the lazy dog again and again\n";

// In form_feeds, "page one\n\f\fpage three" gives 3 pages: the first form feed ends page one, the
// second ends an empty page. In landscape_then_portrait the later option wins, so the page is
// portrait. Empty input gives no page at all.
const std::vector<DocumentCase> documents = {
    {"empty", {}, "", "", 0, Orientation::none},
    {"hi", {}, "hi\n", "hi", 1, Orientation::portrait},
    {"parentheses", {}, "a(b)c\\\n(x) \\( \\\\\n", "a(b)c\\(x)\\(\\\\", 1, Orientation::portrait},
    {"crlf", {}, "first line\r\nsecond line\r\n", "firstlinesecondline", 1, Orientation::portrait},
    {"form_feeds", {}, "page one\n\f\fpage three", "pageonepagethree", 3, Orientation::portrait},
    {"no_final_newline", {}, long_line + "tail", long_line + "tail", 1, Orientation::portrait},
    {"landscape_then_portrait", {"-l", "-p"}, long_line, long_line, 1, Orientation::portrait},
    {"landscape_twice", {"-l", "-l"}, long_line + long_line, long_line + long_line, 1, Orientation::landscape},
    {"lines_66", {"-n", "66"}, long_line, long_line, 1, Orientation::portrait},
    {"font", {"-f", "Helvetica"}, long_line, long_line, 1, Orientation::portrait},
};

// Every byte for which isspace holds is dropped, so the text comparison ignores how txtwrite
// spaces and breaks lines. The unsigned char loop variable keeps bytes above 127 from reaching
// isspace as negative values.
std::string without_space(const std::string& text) {
    std::string kept;
    for (unsigned char c : text)
        if (!std::isspace(c)) kept += static_cast<char>(c);
    return kept;
}

// The program path is argv[0], followed by the options; the input is fed on standard input.
RunResult run_filter(const std::vector<std::string>& options, const std::string& input) {
    SpawnOptions spawn;
    spawn.argv = {program};
    spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
    spawn.stdin_data = input;
    return qortest::run(spawn);
}

RunResult run_gs(const std::string& device, const std::string& document) {
    SpawnOptions spawn;
    // The final "-" makes gs read the document from standard input, and -dBATCH makes it exit
    // afterwards instead of waiting. -sOutputFile=- sends the device output to standard output.
    spawn.argv = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-sOutputFile=-", "-"};
    spawn.stdin_data = document;
    return qortest::run(spawn);
}

// Corners of one %%BoundingBox, in points: lower left, then upper right.
struct Box {
    int llx, lly, urx, ury;
};

// Yields one box per line reading "%%BoundingBox:" followed by four integers; the doubled %% in
// the format matches a literal %. Other lines, %%HiResBoundingBox included, fail the prefix and
// are skipped, so the count equals the pages the bbox device reported.
std::vector<Box> page_boxes(const std::string& bbox_output) {
    std::vector<Box> boxes;
    std::istringstream lines(bbox_output);
    for (std::string line; std::getline(lines, line);) {
        Box b;
        if (std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &b.llx, &b.lly, &b.urx, &b.ury) == 4)
            boxes.push_back(b);
    }
    return boxes;
}

// The golden file must match byte for byte; SCOPED_TRACE names the failing case, and a timeout
// stops the loop.
TEST(Txt2psProgram, MatchesGoldenDocuments) {
    for (const auto& c : documents) {
        SCOPED_TRACE(c.name);
        RunResult result = run_filter(c.options, c.input);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.stderr_text, "");
        EXPECT_EQ(result.stdout_text, qortest::read_file(golden_dir + c.name + ".ps"));
    }
}

// A golden document rendered by gs on `device`, which must take it
// without a PostScript error.
RunResult rendered(const DocumentCase& c, const std::string& device) {
    // The golden file is rendered, not a fresh filter run, so these tests check the stored
    // documents themselves.
    RunResult gs = run_gs(device, qortest::read_file(golden_dir + c.name + ".ps"));
    EXPECT_FALSE(gs.timed_out);
    EXPECT_EQ(gs.exit_status, 0) << gs.stderr_text;
    // An "Error" anywhere on gs's stderr fails the case, even with exit status 0.
    EXPECT_EQ(gs.stderr_text.find("Error"), std::string::npos) << gs.stderr_text;
    return gs;
}

TEST(Txt2psProgram, GhostscriptReadsTheTextBack) {
    for (const auto& c : documents) {
        SCOPED_TRACE(c.name);
        RunResult gs = rendered(c, "txtwrite");
        // Stricter than rendered(): txtwrite must print nothing at all on stderr.
        EXPECT_EQ(gs.stderr_text, "");
        EXPECT_EQ(without_space(gs.stdout_text), without_space(c.text));
    }
}

TEST(Txt2psProgram, GhostscriptCountsPagesAndOrientation) {
    for (const auto& c : documents) {
        SCOPED_TRACE(c.name);
        RunResult gs = rendered(c, "bbox");
        // Both streams are searched, so the boxes are found whichever stream the bbox device
        // writes them to.
        std::vector<Box> boxes = page_boxes(gs.stderr_text + gs.stdout_text);
        // An ASSERT, so front() below is never taken on an empty list.
        ASSERT_EQ(static_cast<int>(boxes.size()), c.pages);
        if (c.orientation == Orientation::none) continue;
        // The first page's text: across a tall page near its top in
        // portrait, up the page from its bottom edge in landscape.
        const Box& b = boxes.front();
        SCOPED_TRACE(testing::Message() << "box " << b.llx << " " << b.lly << " " << b.urx << " " << b.ury);
        if (c.orientation == Orientation::portrait) {
            // Portrait means the text begins high on the page (top above 700) at a left margin of
            // 36 ± 4. Only text over 20 characters must also run wider than tall; "hi" is too
            // short for that.
            EXPECT_GT(b.ury, 700);
            EXPECT_NEAR(b.llx, 36, 4);
            if (c.text.size() > 20) {
                EXPECT_GT(b.urx - b.llx, b.ury - b.lly);
            }
        } else {
            // Landscape means the text starts 36 ± 4 from the bottom edge and stays in a strip
            // left of x = 100, taller than wide.
            EXPECT_NEAR(b.lly, 36, 4);
            EXPECT_LT(b.urx, 100);
            EXPECT_GT(b.ury - b.lly, b.urx - b.llx);
        }
    }
}

TEST(Txt2psProgram, EmptyPagesAreStillPages) {
    // Three form feeds with no text still make three pages, and bbox reports a box for each blank
    // one.
    RunResult filter = run_filter({}, "\f\f\f");
    ASSERT_EQ(filter.exit_status, 0);
    RunResult gs = run_gs("bbox", filter.stdout_text);
    EXPECT_EQ(gs.exit_status, 0) << gs.stderr_text;
    EXPECT_EQ(page_boxes(gs.stderr_text).size(), 3u);
}

TEST(Txt2psProgram, LargeInputMatchesTheConverter) {
    // Many blocks of input, with lines, form feeds and escapes falling on
    // block boundaries.
    std::string input;
    // The input grows to 600 KiB. A line ends in a form feed when i % 97 == 0 (i = 0 included), in
    // CRLF when i % 13 == 0, and in LF otherwise.
    for (int i = 0; input.size() < 600 * 1024; i++) {
        input += "line " + std::to_string(i) + " (with \\ escapes)";
        input += i % 97 == 0 ? "\f" : i % 13 == 0 ? "\r\n" : "\n";
    }
    std::string expected;
    Prologue(expected, 0, "Courier", 64);
    Txt2psBody body;
    body.feed(input.data(), input.size(), expected);
    Trailer(expected, body.finish(expected));

    RunResult result = run_filter({}, input);
    ASSERT_EQ(result.exit_status, 0);
    // EXPECT_TRUE on == instead of EXPECT_EQ, so a mismatch does not print two 600 KiB strings.
    EXPECT_TRUE(result.stdout_text == expected) << "output differs from the in-process conversion";
}

struct UsageCase {
    std::vector<std::string> options;
};

TEST(Txt2psProgram, RefusesBadCommandLines) {
    const std::vector<UsageCase> cases = {
        {{"notes.txt"}},  // operands: the filter reads standard input only
        {{"-l", "notes.txt"}}, {{"-x"}}, {{"-n"}}, {{"-f"}},
        {{"-n", "abc"}},  // 0 lines per page would fail on every printer
        {{"-n", "0"}},
    };
    // The program path appears both as the message prefix and in the usage text, since the filter
    // is started with it as argv[0].
    const std::string usage = program + ": Usage: " + program + " [-f font] [-l] [-n length] [-p]\n";
    for (const auto& c : cases) {
        // The last option names the case; every case needs exit 1, no output and exactly the usage
        // line.
        SCOPED_TRACE(c.options.back());
        RunResult result = run_filter(c.options, "text\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.stdout_text, "");
        EXPECT_EQ(result.stderr_text, usage);
    }
}

TEST(Txt2psProgram, WriteErrorIsReportedAndFails) {
    SpawnOptions spawn;
    // The shell only redirects; the filter is its $0.
    spawn.argv = {"/bin/sh", "-c", "exec \"$0\" >/dev/full", program};
    spawn.stdin_data = "hi\n";
    RunResult result = qortest::run(spawn);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, program + ": write error on standard output: No space left on device\n");
}

TEST(Txt2psProgram, UnreadableInputEndsLikeEmptyInput) {
    // Reading a directory fails at once: the document is still complete.
    SpawnOptions spawn;
    // Standard input is the root directory, so the first read fails; the output must still equal
    // the empty golden document, with exit status 0.
    spawn.argv = {"/bin/sh", "-c", "exec \"$0\" </", program};
    RunResult result = qortest::run(spawn);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text, qortest::read_file(golden_dir + "empty.ps"));
}

TEST(Txt2psProgram, NonBlockingDescriptorsLoseNothing) {
    // Standard input and output handed over non-blocking: the filter must
    // wait on them, never take "try again" for an end or a write error.
    std::signal(SIGPIPE, SIG_IGN);  // a filter that quits early must fail the test, not kill it
    int in[2], out[2];
    // O_NONBLOCK sits on the open file description, which the child's dup2 copies share, so the
    // filter's stdin and stdout are non-blocking too. O_CLOEXEC keeps the test's own ends out of
    // the child; dup2 clears it on descriptors 0 and 1.
    ASSERT_EQ(::pipe2(in, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_NONBLOCK | O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);

    std::string input;
    for (int i = 0; input.size() < 300 * 1024; i++) input += "line " + std::to_string(i) + "\n";
    std::string expected;
    Prologue(expected, 0, "Courier", 64);
    Txt2psBody body;
    body.feed(input.data(), input.size(), expected);
    Trailer(expected, body.finish(expected));

    // Feed in small pieces while draining in small pieces, so that the
    // filter meets both an empty input pipe and a full output pipe.
    std::string output;
    std::size_t sent = 0;
    // The loop runs until out[0] reaches end of file or 30 seconds pass.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (out[0] >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        // Once the input is closed, only the output pipe is polled; EINTR just loops again.
        if (::poll(fds, in[1] >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) {
            char chunk[4096];
            // A read that fails with EAGAIN changes nothing; a read of 0 closes out[0] and sets it
            // to -1 through the comma operator.
            ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n > 0)
                output.append(chunk, static_cast<std::size_t>(n));
            else if (n == 0)
                out[0] = (::close(out[0]), -1);
        }
        if (in[1] >= 0 && fds[1].revents != 0) {
            // At most 1000 bytes per write, so the filter keeps meeting an empty input pipe.
            std::size_t piece = std::min<std::size_t>(1000, input.size() - sent);
            ssize_t n = ::write(in[1], input.data() + sent, piece);
            if (n > 0) sent += static_cast<std::size_t>(n);
            // Input is closed when everything has been sent, or on any write error other than
            // EAGAIN.
            if (sent == input.size() || (n < 0 && errno != EAGAIN)) in[1] = (::close(in[1]), -1);
        }
    }
    bool finished = out[0] < 0;
    // If the filter has not finished, it is killed so that the waitpid below cannot hang.
    if (!finished) {
        ::kill(pid, SIGKILL);
        ::close(out[0]);
    }
    if (in[1] >= 0) ::close(in[1]);
    int status = -1;
    // The child is reaped before the ASSERT on finished, so a failure leaves no process behind.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(finished) << "the filter did not finish within the deadline";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(output == expected) << "got " << output.size() << " bytes of " << expected.size();
}

}  // namespace
