#pragma once
// Everything one TELNET connection holds: its descriptors, the network and
// pseudo-terminal buffers, the option state of both sides (RFC 855), what
// the client has told about itself and the terminal modes. The receive
// state machine, the subnegotiations and the server loop are given this
// record; a new connection (or a test) starts from a fresh one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/termmodes.h"

namespace qorrunterm {

// Nominal size of the server's buffers; output buffers have a slack behind
// it for short command and trace sequences. 8 KB rather than 1 KB: a
// fourth of the system calls per megabyte of session output.
inline constexpr std::size_t kBufSize = 8192;
inline constexpr std::size_t kSlack = 64;
inline constexpr std::size_t kSubBufferSize = 512;

// Bits of Connection::options: the server's WILL in force / wanted, the
// client's WILL (the server's DO) in force / wanted.
inline constexpr unsigned char kMyState = 0x01, kMyWant = 0x02, kHisState = 0x04, kHisWant = 0x08;

// Marks that tell when replies arrived: marking a field takes the next
// value of the running counter.
struct Clocks {
    int32_t tick;
    int32_t ttype_reply;
    int32_t tspeed_reply;
    int32_t new_environ_reply;
    int32_t old_environ_reply;
    int32_t xdisploc_reply;
    int32_t negotiation_start;
    int32_t dm_received;
};

struct Connection {
    Connection() = default;
    // The buffer pointers point into the record itself.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // ---- descriptors and the slave side
    int net = -1;        // the client's socket
    int pty = -1;        // the pseudo-terminal master
    char line[64] = "";  // slave path
    char remote_host_name[kHostNameSize] = "";
    pid_t child_pid = 0;           // the slave-side process, 0 before the fork
    int child_pipe[2] = {-1, -1};  // self-pipe written when SIGCHLD arrives
    int sizepipe[2] = {-1, -1};    // the runner's first window size to its shell; -1 once closed
    int use_sizepipe = 0;

    // ---- network input and output
    unsigned char netibuf[kBufSize];
    unsigned char* netip = netibuf;
    int ncc = 0;
    unsigned char netobuf[kBufSize + kSlack];
    unsigned char *nfrontp = netobuf, *nbackp = netobuf, *neturg = nullptr;
    int SYNCHing = 0;

    // ---- pseudo-terminal input and output
    unsigned char ptyibuf[kBufSize];
    unsigned char* ptyip = ptyibuf;
    int pcc = 0;
    unsigned char ptyibuf2[kBufSize];
    unsigned char ptyobuf[kBufSize + kSlack];
    unsigned char *pfrontp = ptyobuf, *pbackp = ptyobuf;
    int flowison = -1;  // the last flow-control state seen on the pty

    // ---- option negotiation
    unsigned char options[256] = {};
    signed char do_dont_resp[256] = {};
    signed char will_wont_resp[256] = {};
    Clocks clocks{};
    int receive_state = 0;
    unsigned char subbuffer[kSubBufferSize];
    std::size_t sublength = 0;

    // ---- what the client told, and the special characters
    char terminalname[41] = "";
    char* terminaltype = nullptr;
    int def_tspeed = -1, def_rspeed = -1, def_row = 0, def_col = 0;
    int not42 = 1;
    int turn_on_sga = 0;
    int env_ovar = -1, env_ovalue = -1;
    int flowmode = 1;
    int restartany = -1;
    unsigned char* slctab[19] = {};

    // ---- the server's copy of the terminal modes
    TermModes modes;

    bool my_state_is_will(int o) const { return options[o] & kMyState; }
    bool my_want_state_is_will(int o) const { return options[o] & kMyWant; }
    bool his_state_is_will(int o) const { return options[o] & kHisState; }
    bool his_want_state_is_will(int o) const { return options[o] & kHisWant; }
    // A request of the server's own is still changing.
    bool his_will_wont_is_changing(int o) const { return his_state_is_will(o) != his_want_state_is_will(o); }

    void set_his_want(int o, bool will) { will ? options[o] |= kHisWant : options[o] &= ~kHisWant; }
    void set_his_state(int o, bool will) { will ? options[o] |= kHisState : options[o] &= ~kHisState; }
    void set_my_want(int o, bool will) { will ? options[o] |= kMyWant : options[o] &= ~kMyWant; }
    void set_my_state(int o, bool will) { will ? options[o] |= kMyState : options[o] &= ~kMyState; }

    void mark(int32_t& field) { field = ++clocks.tick; }
    // A reply counts once its mark is at or after the start of the negotiation.
    bool replied(int32_t field) const { return field >= clocks.negotiation_start; }
};

}  // namespace qorrunterm
