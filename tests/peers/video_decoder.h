// A terminal's video decoder on its three ports of 127.0.0.1 (player 6746,
// data 6747, control 6745; tests run it in a private network namespace).
// It answers as its script says, records what the host sends, and sends
// events on the data connection when the test asks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorpeer {

using namespace std::chrono_literals;

enum class Answer {
    Reply,   // answer as scripted
    Stall,   // read the request, never answer
    Close,   // read the request, then close the connection
    Absent,  // nothing listens on the port
};

struct DecoderScript {
    Answer player = Answer::Reply;
    std::uint16_t player_result = 1;
    Answer handshake = Answer::Reply;
    std::string handshake_reply;  // the 8 bytes; empty: accepted, version 0, `chunk`
    std::uint32_t chunk = 65536;
    Answer control = Answer::Reply;
    std::uint16_t control_result = 1;
    std::string stats_reply;            // sent after a statistics request (either connection)
    std::size_t read_buffer = 1 << 20;  // the data connection's receive buffer
    bool keep_movie = true;             // false: take the movie's bytes and keep none (a benchmark's gigabytes)
    bool end_event = false;  // answer the empty chunk that ends the movie at once: event 1, played to its end
};

// One message the host sent after the handshake (data or control
// connection): its 8-byte header fields and payload.
struct DecoderMessage {
    int kind;
    int op;
    std::uint32_t length;
    std::string payload;
};

class VideoDecoder {
public:
    explicit VideoDecoder(DecoderScript script = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The player connection's argument message as received, whole.
    std::string player_message() const;
    // The data connection: handshake bytes, the movie-open message (header
    // included), the movie bytes in order and each chunk's length.
    std::string handshake() const;
    std::string announcement() const;
    std::string movie() const;
    std::vector<std::uint32_t> chunk_lengths() const;
    int end_chunks() const;  // empty chunks received
    int stats_requests() const;
    bool data_closed() const;  // the host closed the data connection
    std::vector<DecoderMessage> control_messages() const;

    bool wait_movie(std::size_t bytes, std::chrono::milliseconds deadline = 20s) const;
    bool wait_end_chunks(int count, std::chrono::milliseconds deadline = 20s) const;
    bool wait_announcement(std::chrono::milliseconds deadline = 10s) const;
    bool wait_data_closed(std::chrono::milliseconds deadline = 10s) const;
    bool wait_control_messages(std::size_t count, std::chrono::milliseconds deadline = 10s) const;

    // Sends an event (or any bytes) on the data connection.
    void send_event(std::int32_t code, std::uint32_t argument);
    void send_data_bytes(const std::string& bytes);
    // Closes the data connection from the decoder's side.
    void close_data();

private:
    void serve_player();
    void serve_data();
    void serve_control();
    // Accepts one connection on `listen_fd` and records it in `connection`;
    // -1 when accepting failed or the decoder is stopping.
    int accept_into(int listen_fd, int& connection);
    bool read_message(int fd, DecoderMessage& message, bool data);
    template <class Pred>
    bool wait_for(Pred pred, std::chrono::milliseconds deadline) const;

    DecoderScript script_;
    int player_fd_ = -1, data_listen_fd_ = -1, control_fd_ = -1;
    int data_fd_ = -1, control_conn_fd_ = -1, player_conn_fd_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string player_message_, handshake_, announcement_, movie_;
    std::vector<std::uint32_t> chunks_;
    std::vector<DecoderMessage> control_messages_;
    int end_chunks_ = 0;
    int stats_requests_ = 0;
    bool data_closed_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qorpeer
