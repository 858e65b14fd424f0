#pragma once
// A scripted TELNET client for tests: sends exact bytes and decodes what
// the server sends into data, commands, option requests and
// subnegotiations, noting urgent data.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace telnetpeer {

using Bytes = std::string;
using namespace std::chrono_literals;

inline constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, DM = 242;

struct Event {
    enum Kind { Data, Command, Option, Sub } kind;
    unsigned char command = 0;  // Command: the byte after IAC; Option: WILL/WONT/DO/DONT
    unsigned char option = 0;   // Option: the option
    Bytes bytes;                // Data: the bytes; Sub: the subnegotiation (IAC undoubled, without IAC SB/SE)
};

// Opens a TCP connection to 127.0.0.1:port, from inside the network
// namespace of process `netns_pid` when it is not 0, retrying until the
// deadline while the port refuses. Returns the socket or -1.
int connect_loopback(int port, pid_t netns_pid, std::chrono::milliseconds deadline);

class Client {
public:
    explicit Client(int fd);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool send(const Bytes& bytes);
    // IAC cmd option
    bool send_option(unsigned char command, unsigned char option);
    // IAC SB payload IAC SE (IAC inside the payload doubled)
    bool send_sub(const Bytes& payload);

    // Reads until `done` holds over the decoded events or the deadline
    // passes (or the server closes). True when it holds.
    bool wait_for(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::milliseconds deadline = 10s);
    bool wait_option(unsigned char command, unsigned char option, std::chrono::milliseconds deadline = 10s);
    bool wait_data(const std::string& needle, std::chrono::milliseconds deadline = 10s);
    bool wait_sub(const Bytes& payload, std::chrono::milliseconds deadline = 10s);
    bool wait_closed(std::chrono::milliseconds deadline = 10s);

    // Answers every DO with WONT and every WILL with DONT, except those in
    // the lists, which get WILL or DO; replies once per request. The
    // answers are sent as the requests are decoded.
    void set_answers(std::vector<unsigned char> will, std::vector<unsigned char> accept_do);

    // Requests for these options get no answer at all.
    void set_silent(std::vector<unsigned char> options) { silent_ = std::move(options); }

    const std::vector<Event>& events() const { return events_; }
    std::string data() const;  // all data received so far
    bool urgent_seen() const { return urgent_; }
    bool closed() const { return closed_; }
    int fd() const { return fd_; }
    // Events from index `from` on with the given kind.
    std::size_t count_options(unsigned char command, unsigned char option) const;

private:
    void feed(const unsigned char* p, std::size_t n);
    void answer(unsigned char command, unsigned char option);
    bool read_some(std::chrono::milliseconds timeout);

    int fd_;
    std::vector<Event> events_;
    int state_ = 0;
    unsigned char pending_ = 0;
    Bytes sub_;
    bool urgent_ = false;
    bool closed_ = false;
    bool auto_answer_ = false;
    std::vector<unsigned char> will_, do_, silent_;
};

}  // namespace telnetpeer
