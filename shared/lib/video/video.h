// Client library of a terminal's video decoder: the player connection
// (player arguments, one result), the data connection (a movie streamed
// in chunks while the decoder sends play, pause, seek and quit events) and
// the control connection (commands and statistics). One decoder per
// process: the state is global. Failures leave their reason in VID_ERR.
//
// Results: > 0 success; 0 failure without a connection problem; -1 a
// result that did not come in time; -2 a missing or broken connection
// (closed and set to -1).
#pragma once

#include <cstdint>
#include <cstdio>

namespace qorvideo {

constexpr int kControlPort = 6745;
constexpr int kPlayerPort = 6746;
constexpr int kDataPort = 6747;
constexpr int kVidErrSize = 256;
// The largest chunk this side allocates, whatever the decoder grants.
constexpr int kMaxChunk = 1 << 20;

extern int comm_sock;        // control connection (the player connection while open)
extern int sendvideo_sock;   // data connection
extern int sendvideo_chunk;  // chunk size granted by the decoder (capped at kMaxChunk)
extern int pause_flag;       // streaming is paused
extern FILE* sendvideo_fp;   // the movie being streamed
extern int report_stats;     // request statistics at the end of the file
extern int TIME_OUT;         // seconds a result is awaited
extern char VID_ERR[kVidErrSize];
// Set when the decoder closed the data connection between two events (an
// orderly end, as opposed to an event cut short or a failed read).
extern int sendvideo_closed;

// Time settings (build settings; the defaults are the decoder protocol's).
extern int stats_time_out;    // seconds a statistics reply is awaited (15)
extern int connect_attempts;  // attempts while the decoder refuses (29)
extern int connect_pause_ms;  // pause between refused attempts (1000)

// Called with the 32-byte answer to the statistics request on the data
// connection; does nothing unless a program sets it.
extern void (*print_stats)(const unsigned char* reply, int length);

struct VideoDecoderStats {
    std::uint32_t s1, s2, s3, s4, s5, s6;
    std::uint8_t b1;
    std::uint32_t b2, b3, b4;
    char version[10];
};

struct VideoMovieStats {
    std::uint16_t w1, w2;
    std::uint8_t c1, c2;
    std::uint8_t not_stdin;  // 1 unless the movie comes from standard input
    std::uint16_t w3;
    std::uint32_t d1, d2, d3, d4;
    std::int32_t type;  // movie-open type: 0, 1, 2 or 4
    char* name;         // heap copy, owned by the caller
};

// Connections.
int make_connection(const char* host, int port);
int send_init_args(int socket, int argc, char** argv);
int playerConnect(char* host, int argc, char** argv);
int videoConnect(char* host, int argc, char** argv);
int sendvideoConnect(char* host, int* socket, int* chunk);
int sendvideo_init_packet(int socket, int* chunk);
int check_result_code();
int check_sendvideo_result_code();

// Control commands.
int videoCando();
int videoSetTrigger();
int videoPlay(int a, int b);
int videoQuit();
int videoPause(int value);
int videoSeek(int kind, int position);
int videoMovieOpen(int type, const char* name, const char* volume, const char* extra);
int videoMovieClose();
int videoLoopMode(int value);
int videoSetAudio(int setting, int value);
int videoSetVideo(int setting, int a, int b);
int videoStep(int count);
int videoGetDecoderStats(VideoDecoderStats* record);
int videoGetMovieStats(VideoMovieStats* record);

// Streaming.
int sendvideoProcess(const char* host);
int sendvideoEvent(int socket);
int sendvideoWrite(int socket, int chunk);
int sendvideo_data_chunk(int socket, const char* bytes, int count);
int send_stats_request(int socket);

}  // namespace qorvideo
