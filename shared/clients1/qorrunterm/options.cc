/*
 * Interprets TELNET input from the client and runs the server's side of option negotiation. telrcv
 * walks received bytes through a state machine kept in conn.receive_state. It passes data to the
 * pseudo-terminal buffer, IAC commands to do_command, WILL/WONT/DO/DONT to the four option
 * handlers and finished subnegotiations to suboption. The send_* functions and the handlers share
 * per-option want and state flags plus saturating reply counters, so an answer to our own request
 * is not taken as a fresh request and no negotiation loop forms. Subnegotiation results reach the
 * terminal through clientstat, the environment through apply_variable and the client through
 * send_status and flowstat.
 */
#include "shared/clients1/qorrunterm/options.h"

#include <sys/ioctl.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/clients1/qorrunterm/env_policy.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/server.h"
#include "shared/clients1/qorrunterm/slave.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/telcodes.h"
#include "shared/clients1/qorrunterm/termmodes.h"
#include "shared/clients1/qorrunterm/trace.h"

namespace qorrunterm {

namespace {

// Receive states: TS_CR follows a CR taken as text outside binary mode, TS_SB gathers
// subnegotiation bytes, TS_SE follows an IAC seen while gathering, and the four option states wait
// for the option byte.
enum ReceiveState { TS_DATA, TS_IAC, TS_CR, TS_SB, TS_SE, TS_WILL, TS_WONT, TS_DO, TS_DONT };

// Reply counts saturate: a flood of commands cannot wrap them.
void count_up(signed char& count) {
    if (count < SCHAR_MAX) ++count;
}

// A reply to a request of ours uses one count up, and a second one when
// it only confirms the state already in force.
void count_reply(signed char& count, bool confirms_state) {
    // Example: with two requests outstanding and a reply matching the current state, the count
    // drops 2 to 1 to 0; with one outstanding it only drops to 0, and a zero count is left alone.
    if (count) {
        --count;
        if (count && confirms_state) --count;
    }
}

bool tracing_options() { return diagnostic & kTraceOptions; }

void send_command(Connection& conn, unsigned char command, int option, const char* label) {
    const unsigned char bytes[3] = {IAC, command, static_cast<unsigned char>(option)};
    net_put(conn, bytes, sizeof bytes);
    if (tracing_options()) printoption(conn, label, option);
}

// Writes without a bound check and relies on telrcv testing pty room before it consumes each byte.
void to_pty(Connection& conn, int c) { *conn.pfrontp++ = static_cast<unsigned char>(c); }

// Flushes pending pty output and rereads the terminal modes so the slot holds the current
// character, then writes that character; a null table entry or a zero character writes nothing.
void special_char_to_pty(Connection& conn, int function) {
    ptyflush(conn);
    init_termbuf(conn.modes);
    if (conn.slctab[function] && *conn.slctab[function] != 0) to_pty(conn, *conn.slctab[function]);
}

void end_subnegotiation(Connection& conn) {
    // The terminating IAC and SE count against the buffer, so that at most
    // its size less two reaches suboption.
    std::size_t length = conn.sublength > kSubBufferSize - 2 ? kSubBufferSize - 2 : conn.sublength;
    suboption(conn, conn.subbuffer, static_cast<int>(length));
}

// Bytes beyond kSubBufferSize are dropped silently, so an oversized subnegotiation is passed on
// truncated.
void sub_accumulate(Connection& conn, unsigned char c) {
    if (conn.sublength < kSubBufferSize) conn.subbuffer[conn.sublength++] = c;
}

bool do_command(Connection& conn, int c);  // after IAC; false when a negotiation state was entered

}  // namespace

// Parses leading decimal digits and leaves p on the first non-digit; the value is clamped after
// each digit, so "99999999999" yields 2147483647 instead of overflowing, and with no digits it
// returns 0 with p unchanged.
int saturating_number(const unsigned char*& p, const unsigned char* end) {
    long long value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int>(value);
}

namespace {

// Acts on the byte after an IAC; SB and the four negotiation commands only set the next receive
// state, while every other command is carried out and resets the state to data.
bool do_command(Connection& conn, int c) {
    if (tracing_options() && c != SB && c != WILL && c != WONT && c != DO && c != DONT && c != IAC)
        printoption(conn, "td: recv IAC", c);
    switch (c) {
    case IP: interrupt(conn); break;
    case BREAK: sendbrk(conn); break;
    case AYT: recv_ayt(conn); break;
    // Abort Output sends the terminal's discard character to the pty, clears queued network
    // output, then queues IAC DM and records the DM byte's position in neturg.
    case AO:
        special_char_to_pty(conn, SLC_AO);
        netclear(conn);
        {
            const unsigned char dm[2] = {IAC, DM};
            net_put(conn, dm, sizeof dm);
            conn.neturg = conn.nfrontp - 1;
        }
        if (tracing_options()) printoption(conn, "td: send IAC", DM);
        break;
    case EC: special_char_to_pty(conn, SLC_EC); break;
    case EL: special_char_to_pty(conn, SLC_EL); break;
    case DM:
        // Data Mark stores what stilloob reports for the socket in SYNCHing and timestamps its
        // arrival.
        conn.SYNCHing = stilloob(conn.net);
        conn.mark(conn.clocks.dm_received);
        break;
    case SB:
        // The subnegotiation buffer restarts empty for each SB.
        conn.sublength = 0;
        conn.receive_state = TS_SB;
        return false;
    case WILL: conn.receive_state = TS_WILL; return false;
    case WONT: conn.receive_state = TS_WONT; return false;
    case DO: conn.receive_state = TS_DO; return false;
    case DONT: conn.receive_state = TS_DONT; return false;
    case xEOF: doeof(conn); break;
    case EOR:
        // End of record counts as end of file only while the client WILLs EOR.
        if (conn.his_state_is_will(TELOPT_EOR)) doeof(conn);
        break;
    case SUSP: sendsusp(conn); break;
    case ABORT: sendbrk(conn); break;
    // A doubled IAC is the data byte 255.
    case IAC: to_pty(conn, c); break;
    default: break;  // NOP, GA, SE and the rest
    }
    conn.receive_state = TS_DATA;
    return true;
}

}  // namespace

// Consumes bytes from netip while ncc counts them; because the room tests run before each byte is
// taken, unconsumed input stays in place for the next call.
void telrcv(Connection& conn) {
    while (conn.ncc > 0) {
        // Room for terminal input and for the replies a command may queue.
        if (pty_nominal_room(conn) < 2 || net_room(conn) < kSlack) return;
        int c = *conn.netip++;
        conn.ncc--;
        switch (conn.receive_state) {
        // After a CR outside binary mode, a following NUL or LF is dropped, since CR NUL and CR LF
        // both stand for the CR already written; any other byte falls through as data, so CR LF
        // reaches the pty as just CR.
        case TS_CR:
            conn.receive_state = TS_DATA;
            if (c == 0 || c == '\n') break;
            [[fallthrough]];
        case TS_DATA:
            if (c == IAC) {
                conn.receive_state = TS_IAC;
            } else if (c == '\r' && !conn.his_state_is_will(TELOPT_BINARY)) {
                to_pty(conn, c);
                conn.receive_state = TS_CR;
            } else {
                to_pty(conn, c);
            }
            break;
        case TS_IAC: do_command(conn, c); break;
        case TS_SB:
            // An IAC inside a subnegotiation is either an escaped 255 or the start of IAC SE;
            // TS_SE decides which.
            if (c == IAC)
                conn.receive_state = TS_SE;
            else
                sub_accumulate(conn, static_cast<unsigned char>(c));
            break;
        case TS_SE:
            if (c == SE) {
                end_subnegotiation(conn);
                conn.receive_state = TS_DATA;
            } else if (c == IAC) {
                sub_accumulate(conn, IAC);
                conn.receive_state = TS_SB;
            } else {
                // Ended without SE: act on what was gathered, then take the
                // byte as the command after an IAC.
                end_subnegotiation(conn);
                conn.receive_state = TS_IAC;
                do_command(conn, c);
            }
            break;
        case TS_WILL:
            // The state returns to data before the handler runs, because exactly one option byte
            // follows WILL, WONT, DO or DONT.
            conn.receive_state = TS_DATA;
            willoption(conn, c);
            break;
        case TS_WONT:
            conn.receive_state = TS_DATA;
            wontoption(conn, c);
            break;
        case TS_DO:
            conn.receive_state = TS_DATA;
            dooption(conn, c);
            break;
        case TS_DONT:
            conn.receive_state = TS_DATA;
            dontoption(conn, c);
            break;
        default:
            // An unknown receive state is logged, printed and ends the program with status 1.
            syslog(LOG_ERR, "telrund: panic state=%d\n", conn.receive_state);
            std::printf("telrund: panic state=%d\n", conn.receive_state);
            std::exit(1);
        }
    }
}

// With init this is a fresh request of ours: it is skipped when no replies are pending and the
// client already WILLs, or when we already asked; otherwise the wish is recorded and the count
// raised. Without init it only sends, as an answer. For TM the wish stays off, so every request
// goes out and willoption ignores the WILL TM that answers it.
void send_do(Connection& conn, int option, int init) {
    if (init) {
        if ((conn.do_dont_resp[option] == 0 && conn.his_state_is_will(option)) || conn.his_want_state_is_will(option))
            return;
        conn.set_his_want(option, option != TELOPT_TM);
        count_up(conn.do_dont_resp[option]);
    }
    send_command(conn, DO, option, "td: send do");
}

// Mirror of send_do: skipped when no replies are pending and the client already does not WILL, or
// when we already wish it off.
void send_dont(Connection& conn, int option, int init) {
    if (init) {
        if ((conn.do_dont_resp[option] == 0 && !conn.his_state_is_will(option)) || !conn.his_want_state_is_will(option))
            return;
        conn.set_his_want(option, false);
        count_up(conn.do_dont_resp[option]);
    }
    send_command(conn, DONT, option, "td: send dont");
}

// The same rules for our own side, using will_wont_resp and the my_* flags.
void send_will(Connection& conn, int option, int init) {
    if (init) {
        if ((conn.will_wont_resp[option] == 0 && conn.my_state_is_will(option)) || conn.my_want_state_is_will(option))
            return;
        conn.set_my_want(option, true);
        count_up(conn.will_wont_resp[option]);
    }
    send_command(conn, WILL, option, "td: send will");
}

void send_wont(Connection& conn, int option, int init) {
    if (init) {
        if ((conn.will_wont_resp[option] == 0 && !conn.my_state_is_will(option)) || !conn.my_want_state_is_will(option))
            return;
        conn.set_my_want(option, false);
        count_up(conn.will_wont_resp[option]);
    }
    send_command(conn, WONT, option, "td: send wont");
}

// Handles the client's WILL: a pending reply count is consumed first, and only at zero is the WILL
// treated as news. Unwanted options are accepted with DO or refused with DONT; a WILL we had asked
// for is the confirmation. The state becomes WILL in every case but TM.
void willoption(Connection& conn, int option) {
    if (tracing_options()) printoption(conn, "td: recv will", option);
    bool run_flowstat = false;
    count_reply(conn.do_dont_resp[option], conn.his_state_is_will(option));
    if (conn.do_dont_resp[option] == 0) {
        if (!conn.his_want_state_is_will(option)) {
            bool accept = false;
            switch (option) {
            case TELOPT_BINARY:
                init_termbuf(conn.modes);
                tty_binaryin(conn.modes, 1);
                set_termbuf(conn.modes);
                accept = true;
                break;
            // ECHO from the client is never accepted: not42 is cleared and the option falls to the
            // refusal below.
            case TELOPT_ECHO: conn.not42 = 0; break;
            case TELOPT_TM: return;  // no reply; the state stays WONT
            case TELOPT_LFLOW:
            case TELOPT_SGA:
            case TELOPT_TTYPE:
            case TELOPT_NAWS:
            case TELOPT_TSPEED:
            case TELOPT_XDISPLOC:
            case TELOPT_OLD_ENVIRON:
            case TELOPT_NEW_ENVIRON: accept = true; break;
            default: break;
            }
            if (accept) {
                conn.set_his_want(option, true);
                send_do(conn, option, 0);
            } else {
                // Raising the count lets count_reply absorb the client's WONT answer instead of
                // handling it as a new refusal.
                count_up(conn.do_dont_resp[option]);
                send_dont(conn, option, 0);
            }
        } else {
            switch (option) {
            case TELOPT_ECHO:
                conn.not42 = 0;
                // Even when we had asked, ECHO is turned down with a fresh DONT request.
                send_dont(conn, option, 1);
                break;
            // flowstat runs only after the state is set, since it checks that the client WILLs
            // LFLOW.
            case TELOPT_LFLOW: run_flowstat = true; break;
            default: break;
            }
        }
    }
    conn.set_his_state(option, true);
    if (run_flowstat) flowstat(conn);
}

// Handles the client's WONT: when it ends something we wanted, the local side is undone. For the
// queried options the reply clock is marked as suboption does on an answer, and NAWS gives up on
// the size pipe. A DONT acknowledges only if the client had been in WILL state.
void wontoption(Connection& conn, int option) {
    if (tracing_options()) printoption(conn, "td: recv wont", option);
    count_reply(conn.do_dont_resp[option], !conn.his_state_is_will(option));
    if (conn.do_dont_resp[option] == 0 && conn.his_want_state_is_will(option)) {
        switch (option) {
        case TELOPT_ECHO: conn.not42 = 1; break;
        case TELOPT_BINARY:
            init_termbuf(conn.modes);
            tty_binaryin(conn.modes, 0);
            set_termbuf(conn.modes);
            break;
        // TM returns before the state update, so it is never recorded as on.
        case TELOPT_TM: conn.set_his_want(option, false); return;
        case TELOPT_TTYPE: conn.mark(conn.clocks.ttype_reply); break;
        case TELOPT_TSPEED: conn.mark(conn.clocks.tspeed_reply); break;
        case TELOPT_XDISPLOC: conn.mark(conn.clocks.xdisploc_reply); break;
        case TELOPT_OLD_ENVIRON: conn.mark(conn.clocks.old_environ_reply); break;
        case TELOPT_NEW_ENVIRON: conn.mark(conn.clocks.new_environ_reply); break;
        case TELOPT_NAWS: sizepipe_give_up(conn); break;
        default: break;
        }
        conn.set_his_want(option, false);
        if (conn.his_state_is_will(option)) send_dont(conn, option, 0);
    }
    conn.set_his_state(option, false);
}

// Handles the client's DO, the mirror of willoption for our side: accepted options adjust the pty
// modes where needed and get WILL, the rest get WONT with the count raised. A DO that confirms our
// own request only updates the state.
void dooption(Connection& conn, int option) {
    if (tracing_options()) printoption(conn, "td: recv do", option);
    count_reply(conn.will_wont_resp[option], conn.my_state_is_will(option));
    if (conn.will_wont_resp[option] == 0 && !conn.my_want_state_is_will(option)) {
        bool accept = false;
        switch (option) {
        case TELOPT_ECHO:
            init_termbuf(conn.modes);
            tty_setecho(conn.modes, 1);
            set_termbuf(conn.modes);
            accept = true;
            break;
        case TELOPT_BINARY:
            init_termbuf(conn.modes);
            tty_binaryout(conn.modes, 1);
            set_termbuf(conn.modes);
            accept = true;
            break;
        case TELOPT_SGA:
            // Resetting turn_on_sga means the next DONT SGA toggles it to 1 and re-offers SGA
            // once.
            conn.turn_on_sga = 0;
            accept = true;
            break;
        case TELOPT_STATUS: accept = true; break;
        case TELOPT_TM:
            // Answered every time: neither the wish nor the state changes.
            send_will(conn, option, 0);
            conn.set_my_want(option, false);
            conn.set_my_state(option, false);
            return;
        case TELOPT_LOGOUT:
            // LOGOUT is confirmed, then output gets up to ten seconds to drain before cleanup.
            conn.set_my_want(option, true);
            send_will(conn, option, 0);
            conn.set_my_state(option, true);
            netdrain(conn, 10000);
            cleanup(conn);
        default: break;
        }
        if (accept) {
            conn.set_my_want(option, true);
            send_will(conn, option, 0);
        } else {
            count_up(conn.will_wont_resp[option]);
            send_wont(conn, option, 0);
        }
    }
    conn.set_my_state(option, true);
}

// Handles the client's DONT for our side: binary output or echo is turned off on the pty, and WONT
// acknowledges only if we were in WILL state.
void dontoption(Connection& conn, int option) {
    if (tracing_options()) printoption(conn, "td: recv dont", option);
    count_reply(conn.will_wont_resp[option], !conn.my_state_is_will(option));
    if (conn.will_wont_resp[option] == 0 && conn.my_want_state_is_will(option)) {
        switch (option) {
        case TELOPT_BINARY:
            init_termbuf(conn.modes);
            tty_binaryout(conn.modes, 0);
            set_termbuf(conn.modes);
            break;
        case TELOPT_ECHO:
            init_termbuf(conn.modes);
            tty_setecho(conn.modes, 0);
            set_termbuf(conn.modes);
            break;
        case TELOPT_SGA:
            conn.set_my_want(option, false);
            if (conn.my_state_is_will(option)) send_wont(conn, option, 0);
            conn.set_my_state(option, false);
            // The toggle makes alternate refusals meet a fresh WILL SGA: from 0, a DONT sets 1 and
            // re-offers; the next DONT sets 0 and stops, so the offer cannot repeat endlessly.
            conn.turn_on_sga ^= 1;
            if (conn.turn_on_sga) send_will(conn, option, 1);
            return;
        default: break;
        }
        conn.set_my_want(option, false);
        if (conn.my_state_is_will(option)) send_wont(conn, option, 0);
    }
    conn.set_my_state(option, false);
}

namespace {

// Sets one client-supplied variable or, when value is null, removes it; a name failing
// env_name_allowed is ignored, and a value failing env_value_allowed leaves the environment
// untouched.
void apply_variable(const std::string& name, const std::string* value) {
    if (!env_name_allowed(name)) {
        if (debug) std::fprintf(dbg, "%s: refused variable from the client: %s\n", basename, name.c_str());
        return;
    }
    if (!value)
        ::unsetenv(name.c_str());
    else if (env_value_allowed(name, *value))
        ::setenv(name.c_str(), value->c_str(), 1);
}

// Which of the bytes 0 and 1 this OLD-ENVIRON client uses for VAR.
void decide_old_environ(Connection& conn, const unsigned char* p, const unsigned char* end) {
    // Decides at the first decisive sign: a type byte at the very start, two like type bytes in a
    // row, or a type byte after an empty segment. Example: a list beginning with byte 1 is read as
    // the usual layout at once, one beginning with 0 as reversed.
    constexpr int kOldVar = 1, kOldValue = 0;
    int last = -1;
    bool empty = false;
    int got_var = 0, got_value = 0, got_uservar = 0;
    auto usual = [&] {
        conn.env_ovar = kOldVar;
        conn.env_ovalue = kOldValue;
    };
    auto reversed = [&] {
        conn.env_ovar = kOldValue;
        conn.env_ovalue = kOldVar;
        if (diagnostic & kTraceOptions) net_printf(conn, "ENVIRON VALUE and VAR are reversed!\r\n");
    };
    // empty is true right after a type byte until a data byte follows; an escaped byte counts as
    // data.
    while (p < end) {
        int c = *p++;
        switch (c) {
        case kOldVar:
            if (last < 0 || last == kOldVar || (empty && last == kOldValue)) return usual();
            got_var++;
            last = kOldVar;
            break;
        case kOldValue:
            if (last < 0 || last == kOldValue || (empty && last == kOldVar)) return reversed();
            got_value++;
            last = kOldValue;
            break;
        case ENV_USERVAR:
            if (last != ENV_USERVAR) got_uservar++;
            if (empty) {
                if (last == kOldValue) return usual();
                if (last == kOldVar) return reversed();
            }
            last = ENV_USERVAR;
            break;
        case ENV_ESC:
            if (p < end) ++p;
            [[fallthrough]];
        default: empty = false; continue;
        }
        empty = true;
    }
    if (empty) {
        if (last == kOldValue) return usual();
        if (last == kOldVar) return reversed();
    }
    // Without a decisive sign the markers are counted, expecting one value per variable: USERVAR X
    // 0 a gives 1 + 0 == 1, the usual layout. If neither balance holds, env_ovar is left unchanged
    // and the next OLD-ENVIRON list is examined again.
    if (got_uservar + got_var == got_value)
        usual();
    else if (got_uservar + got_value == got_var)
        reversed();
}

// Bytes before the first VAR or USERVAR are skipped; after that each VAR or USERVAR closes the
// previous variable, VALUE switches collection to the value, and ESC takes the next byte
// literally. A variable without VALUE is unset, and one with an empty VALUE is passed on with an
// empty value.
void read_environment(Connection& conn, int option, const unsigned char* p, const unsigned char* end) {
    bool old = option == TELOPT_OLD_ENVIRON;
    // While the OLD-ENVIRON layout is undecided, kind leaves bytes 0 and 1 at face value.
    if (old && conn.env_ovar < 0) decide_old_environ(conn, p, end);
    auto kind = [&](int c) {
        if (old) {
            if (c == conn.env_ovar) return static_cast<int>(ENV_VAR);
            if (c == conn.env_ovalue) return static_cast<int>(ENV_VALUE);
        }
        return c;
    };
    bool found = false;
    while (p < end && !found) {
        int c = kind(*p++);
        found = c == ENV_VAR || c == ENV_USERVAR;
    }
    // A list ending right after its first marker changes nothing.
    if (!found || p >= end) return;
    std::string name, value;
    bool has_value = false;
    auto finish = [&] {
        apply_variable(name, has_value ? &value : nullptr);
        name.clear();
        value.clear();
        has_value = false;
    };
    while (p < end) {
        int raw = *p++;
        int c = kind(raw);
        switch (c) {
        case ENV_VALUE: has_value = true; break;
        case ENV_VAR:
        case ENV_USERVAR: finish(); break;
        case ENV_ESC:
            if (p < end) raw = *p++;
            [[fallthrough]];
        default: (has_value ? value : name).push_back(static_cast<char>(raw)); break;
        }
    }
    finish();
}

}  // namespace

// data starts at the option byte and excludes the closing IAC SE; each case checks its qualifier
// and length before reading, and malformed input is dropped without a reply.
void suboption(Connection& conn, const unsigned char* data, int length) {
    if (tracing_options()) {
        netflush(conn);
        printsub(conn, '<', data, length);
    }
    if (length < 1) return;
    const unsigned char *p = data + 1, *end = data + length;
    switch (data[0]) {
    case TELOPT_TSPEED: {
        if (!conn.his_state_is_will(TELOPT_TSPEED)) break;
        conn.mark(conn.clocks.tspeed_reply);
        // After IS the form is "xspeed,rspeed": "38400,9600" gives transmit 38400 and receive
        // 9600, while a missing comma or missing second number drops the report.
        if (p >= end || *p++ != TELQUAL_IS) break;
        int xspeed = saturating_number(p, end);
        while (p < end && *p != ',') ++p;
        if (p < end) ++p;
        if (p >= end) break;
        int rspeed = saturating_number(p, end);
        clientstat(conn, TELOPT_TSPEED, xspeed, rspeed);
        break;
    }
    case TELOPT_TTYPE: {
        if (!conn.his_state_is_will(TELOPT_TTYPE)) break;
        conn.mark(conn.clocks.ttype_reply);
        if (p >= end || *p++ != TELQUAL_IS) break;
        // The name is lowercased and cut to fit terminalname with its NUL; a refused type leaves
        // the previous terminal type in place.
        char name[sizeof conn.terminalname];
        std::size_t n = 0;
        while (p < end && n < sizeof name - 1) name[n++] = static_cast<char>(std::tolower(*p++));
        name[n] = '\0';
        if (!terminal_type_acceptable(name)) {
            if (debug) std::fprintf(dbg, "%s: terminal type refused\n", basename);
            break;
        }
        std::memcpy(conn.terminalname, name, n + 1);
        conn.terminaltype = conn.terminalname;
        break;
    }
    case TELOPT_NAWS: {
        if (!conn.his_state_is_will(TELOPT_NAWS)) break;
        if (end - p < 4) break;
        // Width and height are big-endian 16-bit values: bytes 0 80 0 24 give 80 columns and 24
        // rows, and bytes after the fourth are ignored.
        int width = (p[0] << 8) | p[1];
        int height = (p[2] << 8) | p[3];
        clientstat(conn, TELOPT_NAWS, width, height);
        break;
    }
    case TELOPT_STATUS:
        // Status goes out only for a SEND request and only while we WILL STATUS.
        if (p < end && *p == TELQUAL_SEND && conn.my_state_is_will(TELOPT_STATUS)) send_status(conn);
        break;
    case TELOPT_XDISPLOC: {
        if (p >= end || *p++ != TELQUAL_IS) break;
        conn.mark(conn.clocks.xdisploc_reply);
        // The rest of the subnegotiation is the display value; one containing a NUL byte is not
        // applied.
        std::string value(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
        if (value.find('\0') == std::string::npos && env_value_allowed("DISPLAY", value))
            ::setenv("DISPLAY", value.c_str(), 1);
        break;
    }
    case TELOPT_OLD_ENVIRON:
    case TELOPT_NEW_ENVIRON: {
        if (p >= end) break;
        int qualifier = *p++;
        // IS answers our request and marks its clock, INFO updates are applied without marking,
        // and any other qualifier is ignored.
        if (qualifier == TELQUAL_IS)
            conn.mark(data[0] == TELOPT_NEW_ENVIRON ? conn.clocks.new_environ_reply : conn.clocks.old_environ_reply);
        else if (qualifier != TELQUAL_INFO)
            break;
        read_environment(conn, data[0], p, end);
        break;
    }
    default: break;
    }
}

// Reports every option we or the client want as WILL/DO pairs, then the LFLOW modes as nested SB
// ... SE reports without IAC, all inside IAC SB STATUS IS ... IAC SE. Pending output is flushed
// first so the report follows it, and flushed again after writing.
void send_status(Connection& conn) {
    unsigned char statusbuf[256];
    unsigned char* p = statusbuf;
    netflush(conn);
    *p++ = IAC;
    *p++ = SB;
    *p++ = TELOPT_STATUS;
    *p++ = TELQUAL_IS;
    for (int i = 0; i < NTELOPTS; i++) {
        if (conn.my_want_state_is_will(i)) {
            *p++ = WILL;
            *p++ = static_cast<unsigned char>(i);
        }
        if (conn.his_want_state_is_will(i)) {
            *p++ = DO;
            *p++ = static_cast<unsigned char>(i);
        }
    }
    if (conn.his_want_state_is_will(TELOPT_LFLOW)) {
        *p++ = SB;
        *p++ = TELOPT_LFLOW;
        *p++ = conn.flowmode ? LFLOW_ON : LFLOW_OFF;
        *p++ = SE;
        // A negative restartany is not reported.
        if (conn.restartany >= 0) {
            *p++ = SB;
            *p++ = TELOPT_LFLOW;
            *p++ = conn.restartany ? LFLOW_RESTART_ANY : LFLOW_RESTART_XON;
            *p++ = SE;
        }
    }
    *p++ = IAC;
    *p++ = SE;
    std::size_t length = static_cast<std::size_t>(p - statusbuf);
    writenet(conn, statusbuf, length);
    netflush(conn);
    // The trace skips the leading IAC SB.
    if (tracing_options()) printsub(conn, '>', statusbuf + 2, static_cast<int>(length) - 2);
}

// Reports only changes: flowmode and restartany hold the values last told to the client, and each
// differing tty value is stored and sent as its own LFLOW subnegotiation.
void flowstat(Connection& conn) {
    if (!conn.his_state_is_will(TELOPT_LFLOW)) return;
    if (tty_flowmode(conn.modes) != conn.flowmode) {
        conn.flowmode = tty_flowmode(conn.modes);
        const unsigned char report[6] = {
            IAC, SB, TELOPT_LFLOW, static_cast<unsigned char>(conn.flowmode ? LFLOW_ON : LFLOW_OFF), IAC, SE};
        net_put(conn, report, sizeof report);
    }
    if (tty_restartany(conn.modes) != conn.restartany) {
        conn.restartany = tty_restartany(conn.modes);
        const unsigned char report[6] = {
            IAC, SB, TELOPT_LFLOW, static_cast<unsigned char>(conn.restartany ? LFLOW_RESTART_ANY : LFLOW_RESTART_XON),
            IAC, SE};
        net_put(conn, report, sizeof report);
    }
}

// Applies a client-reported setting. NAWS records the size as the defaults, sets the window size
// while the pty is open and feeds the size pipe when in use. TSPEED records both speeds and
// applies them to the terminal modes. Network output is flushed afterwards in every case.
void clientstat(Connection& conn, int code, int parm1, int parm2) {
    init_termbuf(conn.modes);
    switch (code) {
    case TELOPT_NAWS: {
        conn.def_col = parm1;
        conn.def_row = parm2;
        if (debug)
            std::fprintf(dbg, "%s: pid: %d clientstat TIOSGWINSZ rows:%u cols:%u\n", progname,
                         static_cast<int>(::getpid()), static_cast<unsigned>(conn.def_row),
                         static_cast<unsigned>(conn.def_col));
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(parm1);
        ws.ws_row = static_cast<unsigned short>(parm2);
        if (conn.pty >= 0) ::ioctl(conn.pty, TIOCSWINSZ, &ws);
        if (conn.use_sizepipe) sizepipe_step(conn, ws);
        break;
    }
    case TELOPT_TSPEED:
        conn.def_tspeed = parm1;
        conn.def_rspeed = parm2;
        tty_rspeed(conn.modes, parm2);
        tty_tspeed(conn.modes, parm1);
        set_termbuf(conn.modes);
        break;
    default: break;
    }
    netflush(conn);
}

// Points each supported SLC function at its slot in the connection's termios copy, so entries read
// the current characters after each init_termbuf; functions not listed stay null and
// special_char_to_pty skips them.
void get_slc_defaults(Connection& conn) {
    init_termbuf(conn.modes);
    for (auto& entry : conn.slctab) entry = nullptr;
    cc_t* cc = conn.modes.termbuf.c_cc;
    conn.slctab[SLC_IP] = &cc[VINTR];
    conn.slctab[SLC_AO] = &cc[VDISCARD];
    conn.slctab[SLC_ABORT] = &cc[VQUIT];
    conn.slctab[SLC_EOF] = &cc[VEOF];
    conn.slctab[SLC_SUSP] = &cc[VSUSP];
    conn.slctab[SLC_EC] = &cc[VERASE];
    conn.slctab[SLC_EL] = &cc[VKILL];
    conn.slctab[SLC_EW] = &cc[VWERASE];
    conn.slctab[SLC_RP] = &cc[VREPRINT];
    conn.slctab[SLC_LNEXT] = &cc[VLNEXT];
    conn.slctab[SLC_XON] = &cc[VSTART];
    conn.slctab[SLC_XOFF] = &cc[VSTOP];
    conn.slctab[SLC_FORW1] = &cc[VEOL];
    conn.slctab[SLC_FORW2] = &cc[VEOL2];
}

}  // namespace qorrunterm
