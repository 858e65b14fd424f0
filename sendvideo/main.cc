// qorsendvideo: plays a movie file on a terminal's video decoder by
// streaming it over the decoder's data connection.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/lib/video/video.h"

using namespace qorvideo;

namespace {

const char* program = "qorsendvideo";

[[noreturn]] void usage() {
    std::fprintf(stderr, "Usage: %s -hostname <hostname> -report_stats [file] [-- video player arguments]\n", program);
    std::exit(-1);
}

[[noreturn]] void fatal_error(const char* text) {
    std::fprintf(stderr, "Fatal error: %s\n", text);
    std::exit(-1);
}

// The statistics the decoder reports at the end of the movie (-r): its
// eight 32-bit values.
void report(const unsigned char* reply, int length) {
    std::fputs("Statistics:", stderr);
    for (int i = 0; i + 4 <= length; i += 4)
        std::fprintf(
            stderr, " %lu",
            static_cast<unsigned long>(reply[i]) << 24 | reply[i + 1] << 16 | reply[i + 2] << 8 | reply[i + 3]);
    std::fputs("\n", stderr);
}

struct CommandLine {
    char* host = nullptr;
    const char* file = nullptr;
    int player_argc = 0;
    char** player_argv = nullptr;
};

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strncmp(word, "-h", 2) == 0 || std::strncmp(word, "-d", 2) == 0) {
            if (i + 1 >= argc) usage();
            line.host = argv[++i];
            if (word[1] == 'd') {
                if (char* colon = std::strchr(line.host, ':')) *colon = '\0';
            }
        } else if (std::strncmp(word, "-r", 2) == 0) {
            report_stats = 1;
            print_stats = report;
        } else if (std::strncmp(word, "--", 2) == 0) {
            if (i + 1 >= argc) usage();
            line.player_argc = argc - (i + 1);
            line.player_argv = argv + i + 1;
            break;
        } else {
            line.file = word;
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && argv[0]) program = argv[0];
    CommandLine line = read_command_line(argc, argv);
    if (!line.file || !line.file[0]) {
        std::fputs("No file specified, using stdin.\n", stderr);
        line.file = nullptr;
    }
    if (playerConnect(line.host, line.player_argc, line.player_argv) < 1) std::fprintf(stderr, "%s\n", VID_ERR);
    int socket = -1, chunk = 0;
    if (sendvideoConnect(line.host, &socket, &chunk) < 1) {
        std::fprintf(stderr, "%s\n", VID_ERR);
        fatal_error("Failed to connect to videodecoder.");
    }
    if (videoMovieOpen(2, line.file, nullptr, nullptr) < 1) {
        std::fprintf(stderr, "%s\n", VID_ERR);
        fatal_error("Failed to open movie.");
    }
    int result = sendvideoProcess(line.host);
    std::fprintf(stderr, "Exiting: %s.\n", VID_ERR);
    // Clean ends: the decoder quit, or it closed the connection once the
    // whole movie had been sent. Anything else ended the stream early.
    const bool whole_movie_sent = sendvideo_fp && std::feof(sendvideo_fp) && sendvideo_closed;
    return result == 2 || whole_movie_sent ? 0 : 1;
}
