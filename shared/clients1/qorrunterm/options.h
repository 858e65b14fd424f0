#pragma once
// The TELNET protocol engine: the receive state machine, the option state
// of both sides (RFC 855), subnegotiations, STATUS, flow-control reports,
// client settings applied to the pseudo-terminal and the special
// characters.

#include <cstddef>
#include <cstdint>

namespace qorrunterm {

// Bits of options[]: the server's WILL in force / wanted, the client's WILL
// (the server's DO) in force / wanted.
inline constexpr unsigned char kMyState = 0x01, kMyWant = 0x02, kHisState = 0x04, kHisWant = 0x08;

extern unsigned char options[256];
extern signed char do_dont_resp[256];
extern signed char will_wont_resp[256];

inline bool my_state_is_will(int o) { return options[o] & kMyState; }
inline bool my_want_state_is_will(int o) { return options[o] & kMyWant; }
inline bool his_state_is_will(int o) { return options[o] & kHisState; }
inline bool his_want_state_is_will(int o) { return options[o] & kHisWant; }
// A request of the server's own is still changing.
inline bool his_will_wont_is_changing(int o) { return his_state_is_will(o) != his_want_state_is_will(o); }
inline bool my_will_wont_is_changing(int o) { return my_state_is_will(o) != my_want_state_is_will(o); }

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
extern Clocks clocks;
inline void mark(int32_t &field) { field = ++clocks.tick; }
// A reply counts once its mark is at or after the start of the negotiation.
inline bool replied(int32_t field) { return field >= clocks.negotiation_start; }

extern int receive_state;
extern char terminalname[41];
extern char *terminaltype;
extern int def_tspeed, def_rspeed, def_row, def_col;
extern int not42;
extern int turn_on_sga;
extern int env_ovar, env_ovalue;
extern int flowmode;
extern int restartany;
extern unsigned char *slctab[19];

inline constexpr std::size_t kSubBufferSize = 512;

void telrcv();
void send_do(int option, int init);
void send_dont(int option, int init);
void send_will(int option, int init);
void send_wont(int option, int init);
void willoption(int option);
void wontoption(int option);
void dooption(int option);
void dontoption(int option);
void suboption(const unsigned char *data, int length);
void send_status();
void flowstat();
void clientstat(int code, int parm1, int parm2);
void get_slc_defaults();

// Parses a run of leading decimal digits, saturating at INT32_MAX.
int saturating_number(const unsigned char *&p, const unsigned char *end);

// Resets the whole protocol state to that of a new connection (tests).
void reset_protocol_state();

}  // namespace qorrunterm
