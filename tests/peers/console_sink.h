// The terminal's console port: accepts the relay's connections one at a
// time on 127.0.0.1, records every byte received, sends bytes on request,
// and can close the connection or stop listening to play a port that is
// down. A thread of its own serves it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qorpeer {

using namespace std::chrono_literals;

class ConsoleSink {
public:
    // Listens on `port` (0: any free port). With `echo`, every byte
    // received is also sent back.
    explicit ConsoleSink(std::uint16_t port = 0, bool echo = false);
    ~ConsoleSink();
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    std::uint16_t port() const { return port_; }

    // Everything received so far, over all connections, and its length.
    std::string received() const;
    std::size_t received_size() const;
    int connections() const;     // accepted so far
    int closed_by_peer() const;  // connections the relay closed

    bool wait_received(std::size_t bytes, std::chrono::milliseconds deadline = 10s) const;
    bool wait_received_text(std::string_view text, std::chrono::milliseconds deadline = 10s) const;
    bool wait_connections(int count, std::chrono::milliseconds deadline = 10s) const;
    bool wait_closed_by_peer(int count, std::chrono::milliseconds deadline = 10s) const;

    // Queues bytes for the current connection.
    void send(std::string_view bytes);
    // Closes the current connection once what was queued has gone out, and
    // returns when it is closed.
    void close_connection();
    // Stops listening (connections are refused) or listens again on the same
    // port; each returns once done.
    void stop_listening();
    void listen_again();

private:
    void serve();
    void open_listener();
    void wake();
    void set_listening(bool on);
    template <class Pred>
    bool wait_for(Pred pred, std::chrono::milliseconds deadline) const;

    std::uint16_t port_ = 0;
    bool echo_;
    int listen_fd_ = -1;
    int conn_fd_ = -1;
    int wake_fd_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::string outgoing_;
    int connections_ = 0;
    int closed_by_peer_ = 0;
    bool close_requested_ = false;
    bool listen_change_ = false;
    bool want_listening_ = true;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qorpeer
