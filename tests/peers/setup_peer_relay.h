// One client connection through the setup extension's fake X server. The
// client's requests go to a real X server one for one, so both keep the
// same sequence numbers: a request of the extension is logged and replaced
// by NoOperation, or by GetInputFocus when it is to be answered, and that
// request's reply is swallowed and the scripted messages go out in its
// place, in order with everything else. QueryExtension for the extension
// is forwarded and its reply rewritten to say present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "tests/peers/setup_peer_script.h"

namespace setup_peer {

class Relay {
public:
    using Answers = std::function<std::vector<Bytes>(int minor)>;
    using Logger = std::function<void(const Bytes& request)>;

    Relay(Answers answers, Logger logger) : answers_(std::move(answers)), logger_(std::move(logger)) {}

    // Take bytes read from either side; false when the stream is malformed
    // and the connection should end.
    bool from_client(const char* data, std::size_t n);
    bool from_server(const char* data, std::size_t n);

    // Bytes waiting to be written to either side; the caller erases what it
    // wrote.
    std::string& to_server() { return to_server_; }
    std::string& to_client() { return to_client_; }

private:
    struct Pending {
        unsigned sequence;  // low 16 bits of the request's number
        bool rewrite_query;
        std::vector<Bytes> messages;
    };

    unsigned get16(const std::string& s, std::size_t at) const;
    std::uint32_t get32(const std::string& s, std::size_t at) const;
    void put16(char* at, unsigned value) const;

    bool client_step();  // one unit from the client, or false to wait
    bool server_step();
    void handle_request(const std::string& request);
    void answer(std::string& reply);

    Answers answers_;
    Logger logger_;
    std::string from_client_, from_server_, to_server_, to_client_;
    bool client_setup_done_ = false;
    bool server_setup_done_ = false;
    bool big_endian_ = false;
    bool broken_ = false;
    std::uint32_t sequence_ = 0;
    std::deque<Pending> pending_;
};

}  // namespace setup_peer
