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

unsigned char options[256];
signed char do_dont_resp[256];
signed char will_wont_resp[256];
Clocks clocks;
int receive_state = 0;
char terminalname[41];
char *terminaltype = nullptr;
int def_tspeed = -1, def_rspeed = -1, def_row = 0, def_col = 0;
int not42 = 1;
int turn_on_sga = 0;
int env_ovar = -1, env_ovalue = -1;
int flowmode = 1;
int restartany = -1;
unsigned char *slctab[19];

namespace {

enum ReceiveState { TS_DATA, TS_IAC, TS_CR, TS_SB, TS_SE, TS_WILL, TS_WONT, TS_DO, TS_DONT };

unsigned char subbuffer[kSubBufferSize];
std::size_t sublength = 0;

void set_his_want(int o, bool will) { will ? options[o] |= kHisWant : options[o] &= ~kHisWant; }
void set_his_state(int o, bool will) { will ? options[o] |= kHisState : options[o] &= ~kHisState; }
void set_my_want(int o, bool will) { will ? options[o] |= kMyWant : options[o] &= ~kMyWant; }
void set_my_state(int o, bool will) { will ? options[o] |= kMyState : options[o] &= ~kMyState; }

// Reply counts saturate: a flood of commands cannot wrap them.
void count_up(signed char &count) {
    if (count < SCHAR_MAX) ++count;
}

bool tracing_options() { return diagnostic & kTraceOptions; }

void send_command(unsigned char command, int option, const char *label) {
    const unsigned char bytes[3] = {IAC, command, static_cast<unsigned char>(option)};
    net_put(bytes, sizeof bytes);
    if (tracing_options()) printoption(label, option);
}

void to_pty(int c) { *pfrontp++ = static_cast<unsigned char>(c); }

void special_char_to_pty(int function) {
    ptyflush();
    init_termbuf();
    if (slctab[function] && *slctab[function] != 0) to_pty(*slctab[function]);
}

void end_subnegotiation() {
    // The terminating IAC and SE count against the buffer, so that at most
    // its size less two reaches suboption.
    std::size_t length = sublength > kSubBufferSize - 2 ? kSubBufferSize - 2 : sublength;
    suboption(subbuffer, static_cast<int>(length));
}

void sub_accumulate(unsigned char c) {
    if (sublength < kSubBufferSize) subbuffer[sublength++] = c;
}

bool do_command(int c);  // after IAC; false when a negotiation state was entered

}  // namespace

void reset_protocol_state() {
    std::memset(options, 0, sizeof options);
    std::memset(do_dont_resp, 0, sizeof do_dont_resp);
    std::memset(will_wont_resp, 0, sizeof will_wont_resp);
    std::memset(&clocks, 0, sizeof clocks);
    receive_state = TS_DATA;
    std::memset(terminalname, 0, sizeof terminalname);
    terminaltype = nullptr;
    def_tspeed = def_rspeed = -1;
    def_row = def_col = 0;
    not42 = 1;
    turn_on_sga = 0;
    env_ovar = env_ovalue = -1;
    flowmode = 1;
    restartany = -1;
    sublength = 0;
}

int saturating_number(const unsigned char *&p, const unsigned char *end) {
    long long value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int>(value);
}

namespace {

bool do_command(int c) {
    if (tracing_options() && c != SB && c != WILL && c != WONT && c != DO && c != DONT && c != IAC)
        printoption("td: recv IAC", c);
    switch (c) {
    case IP: interrupt(); break;
    case BREAK: sendbrk(); break;
    case AYT: recv_ayt(); break;
    case AO:
        special_char_to_pty(SLC_AO);
        netclear();
        {
            const unsigned char dm[2] = {IAC, DM};
            net_put(dm, sizeof dm);
            neturg = nfrontp - 1;
        }
        if (tracing_options()) printoption("td: send IAC", DM);
        break;
    case EC: special_char_to_pty(SLC_EC); break;
    case EL: special_char_to_pty(SLC_EL); break;
    case DM:
        SYNCHing = stilloob(net);
        mark(clocks.dm_received);
        break;
    case SB:
        sublength = 0;
        receive_state = TS_SB;
        return false;
    case WILL: receive_state = TS_WILL; return false;
    case WONT: receive_state = TS_WONT; return false;
    case DO: receive_state = TS_DO; return false;
    case DONT: receive_state = TS_DONT; return false;
    case xEOF: doeof(); break;
    case EOR:
        if (his_state_is_will(TELOPT_EOR)) doeof();
        break;
    case SUSP: sendsusp(); break;
    case ABORT: sendbrk(); break;
    case IAC: to_pty(c); break;
    default: break;  // NOP, GA, SE and the rest
    }
    receive_state = TS_DATA;
    return true;
}

}  // namespace

void telrcv() {
    while (ncc > 0) {
        // Room for terminal input and for the replies a command may queue.
        if (pty_nominal_room() < 2 || net_room() < kSlack) return;
        int c = *netip++;
        ncc--;
        switch (receive_state) {
        case TS_CR:
            receive_state = TS_DATA;
            if (c == 0 || c == '\n') break;
            [[fallthrough]];
        case TS_DATA:
            if (c == IAC) {
                receive_state = TS_IAC;
            } else if (c == '\r' && !his_state_is_will(TELOPT_BINARY)) {
                to_pty(c);
                receive_state = TS_CR;
            } else {
                to_pty(c);
            }
            break;
        case TS_IAC:
            do_command(c);
            break;
        case TS_SB:
            if (c == IAC)
                receive_state = TS_SE;
            else
                sub_accumulate(static_cast<unsigned char>(c));
            break;
        case TS_SE:
            if (c == SE) {
                end_subnegotiation();
                receive_state = TS_DATA;
            } else if (c == IAC) {
                sub_accumulate(IAC);
                receive_state = TS_SB;
            } else {
                // Ended without SE: act on what was gathered, then take the
                // byte as the command after an IAC.
                end_subnegotiation();
                receive_state = TS_IAC;
                do_command(c);
            }
            break;
        case TS_WILL: receive_state = TS_DATA; willoption(c); break;
        case TS_WONT: receive_state = TS_DATA; wontoption(c); break;
        case TS_DO: receive_state = TS_DATA; dooption(c); break;
        case TS_DONT: receive_state = TS_DATA; dontoption(c); break;
        default:
            syslog(LOG_ERR, "telrund: panic state=%d\n", receive_state);
            std::printf("telrund: panic state=%d\n", receive_state);
            std::exit(1);
        }
    }
}

void send_do(int option, int init) {
    if (init) {
        if ((do_dont_resp[option] == 0 && his_state_is_will(option)) || his_want_state_is_will(option))
            return;
        set_his_want(option, option != TELOPT_TM);
        count_up(do_dont_resp[option]);
    }
    send_command(DO, option, "td: send do");
}

void send_dont(int option, int init) {
    if (init) {
        if ((do_dont_resp[option] == 0 && !his_state_is_will(option)) || !his_want_state_is_will(option))
            return;
        set_his_want(option, false);
        count_up(do_dont_resp[option]);
    }
    send_command(DONT, option, "td: send dont");
}

void send_will(int option, int init) {
    if (init) {
        if ((will_wont_resp[option] == 0 && my_state_is_will(option)) || my_want_state_is_will(option))
            return;
        set_my_want(option, true);
        count_up(will_wont_resp[option]);
    }
    send_command(WILL, option, "td: send will");
}

void send_wont(int option, int init) {
    if (init) {
        if ((will_wont_resp[option] == 0 && !my_state_is_will(option)) || !my_want_state_is_will(option))
            return;
        set_my_want(option, false);
        count_up(will_wont_resp[option]);
    }
    send_command(WONT, option, "td: send wont");
}

void willoption(int option) {
    if (tracing_options()) printoption("td: recv will", option);
    bool run_flowstat = false;
    if (do_dont_resp[option]) {
        --do_dont_resp[option];
        if (do_dont_resp[option] && his_state_is_will(option)) --do_dont_resp[option];
    }
    if (do_dont_resp[option] == 0) {
        if (!his_want_state_is_will(option)) {
            bool accept = false;
            switch (option) {
            case TELOPT_BINARY:
                init_termbuf();
                tty_binaryin(1);
                set_termbuf();
                accept = true;
                break;
            case TELOPT_ECHO:
                not42 = 0;
                break;
            case TELOPT_TM:
                return;  // no reply; the state stays WONT
            case TELOPT_LFLOW:
            case TELOPT_SGA:
            case TELOPT_TTYPE:
            case TELOPT_NAWS:
            case TELOPT_TSPEED:
            case TELOPT_XDISPLOC:
            case TELOPT_OLD_ENVIRON:
            case TELOPT_NEW_ENVIRON:
                accept = true;
                break;
            default:
                break;
            }
            if (accept) {
                set_his_want(option, true);
                send_do(option, 0);
            } else {
                count_up(do_dont_resp[option]);
                send_dont(option, 0);
            }
        } else {
            switch (option) {
            case TELOPT_ECHO:
                not42 = 0;
                send_dont(option, 1);
                break;
            case TELOPT_LFLOW:
                run_flowstat = true;
                break;
            default:
                break;
            }
        }
    }
    set_his_state(option, true);
    if (run_flowstat) flowstat();
}

void wontoption(int option) {
    if (tracing_options()) printoption("td: recv wont", option);
    if (do_dont_resp[option]) {
        --do_dont_resp[option];
        if (do_dont_resp[option] && !his_state_is_will(option)) --do_dont_resp[option];
    }
    if (do_dont_resp[option] == 0 && his_want_state_is_will(option)) {
        switch (option) {
        case TELOPT_ECHO: not42 = 1; break;
        case TELOPT_BINARY:
            init_termbuf();
            tty_binaryin(0);
            set_termbuf();
            break;
        case TELOPT_TM:
            set_his_want(option, false);
            return;
        case TELOPT_TTYPE: mark(clocks.ttype_reply); break;
        case TELOPT_TSPEED: mark(clocks.tspeed_reply); break;
        case TELOPT_XDISPLOC: mark(clocks.xdisploc_reply); break;
        case TELOPT_OLD_ENVIRON: mark(clocks.old_environ_reply); break;
        case TELOPT_NEW_ENVIRON: mark(clocks.new_environ_reply); break;
        case TELOPT_NAWS: sizepipe_give_up(); break;
        default: break;
        }
        set_his_want(option, false);
        if (his_state_is_will(option)) send_dont(option, 0);
    }
    set_his_state(option, false);
}

void dooption(int option) {
    if (tracing_options()) printoption("td: recv do", option);
    if (will_wont_resp[option]) {
        --will_wont_resp[option];
        if (will_wont_resp[option] && my_state_is_will(option)) --will_wont_resp[option];
    }
    if (will_wont_resp[option] == 0 && !my_want_state_is_will(option)) {
        bool accept = false;
        switch (option) {
        case TELOPT_ECHO:
            init_termbuf();
            tty_setecho(1);
            set_termbuf();
            accept = true;
            break;
        case TELOPT_BINARY:
            init_termbuf();
            tty_binaryout(1);
            set_termbuf();
            accept = true;
            break;
        case TELOPT_SGA:
            turn_on_sga = 0;
            accept = true;
            break;
        case TELOPT_STATUS:
            accept = true;
            break;
        case TELOPT_TM:
            // Answered every time: neither the wish nor the state changes.
            send_will(option, 0);
            set_my_want(option, false);
            set_my_state(option, false);
            return;
        case TELOPT_LOGOUT:
            set_my_want(option, true);
            send_will(option, 0);
            set_my_state(option, true);
            netdrain(10000);
            cleanup();
        default:
            break;
        }
        if (accept) {
            set_my_want(option, true);
            send_will(option, 0);
        } else {
            count_up(will_wont_resp[option]);
            send_wont(option, 0);
        }
    }
    set_my_state(option, true);
}

void dontoption(int option) {
    if (tracing_options()) printoption("td: recv dont", option);
    if (will_wont_resp[option]) {
        --will_wont_resp[option];
        if (will_wont_resp[option] && !my_state_is_will(option)) --will_wont_resp[option];
    }
    if (will_wont_resp[option] == 0 && my_want_state_is_will(option)) {
        switch (option) {
        case TELOPT_BINARY:
            init_termbuf();
            tty_binaryout(0);
            set_termbuf();
            break;
        case TELOPT_ECHO:
            init_termbuf();
            tty_setecho(0);
            set_termbuf();
            break;
        case TELOPT_SGA:
            set_my_want(option, false);
            if (my_state_is_will(option)) send_wont(option, 0);
            set_my_state(option, false);
            turn_on_sga ^= 1;
            if (turn_on_sga) send_will(option, 1);
            return;
        default:
            break;
        }
        set_my_want(option, false);
        if (my_state_is_will(option)) send_wont(option, 0);
    }
    set_my_state(option, false);
}

namespace {

void apply_variable(const std::string &name, const std::string *value) {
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
void decide_old_environ(const unsigned char *p, const unsigned char *end) {
    constexpr int kOldVar = 1, kOldValue = 0;
    int last = -1;
    bool empty = false;
    int got_var = 0, got_value = 0, got_uservar = 0;
    auto usual = [] { env_ovar = kOldVar; env_ovalue = kOldValue; };
    auto reversed = [] {
        env_ovar = kOldValue;
        env_ovalue = kOldVar;
        if (diagnostic & kTraceOptions) net_printf("ENVIRON VALUE and VAR are reversed!\r\n");
    };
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
        default:
            empty = false;
            continue;
        }
        empty = true;
    }
    if (empty) {
        if (last == kOldValue) return usual();
        if (last == kOldVar) return reversed();
    }
    if (got_uservar + got_var == got_value)
        usual();
    else if (got_uservar + got_value == got_var)
        reversed();
}

void read_environment(int option, const unsigned char *p, const unsigned char *end) {
    bool old = option == TELOPT_OLD_ENVIRON;
    if (old && env_ovar < 0) decide_old_environ(p, end);
    auto kind = [&](int c) {
        if (old) {
            if (c == env_ovar) return static_cast<int>(ENV_VAR);
            if (c == env_ovalue) return static_cast<int>(ENV_VALUE);
        }
        return c;
    };
    bool found = false;
    while (p < end && !found) {
        int c = kind(*p++);
        found = c == ENV_VAR || c == ENV_USERVAR;
    }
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
        case ENV_VALUE:
            has_value = true;
            break;
        case ENV_VAR:
        case ENV_USERVAR:
            finish();
            break;
        case ENV_ESC:
            if (p < end) raw = *p++;
            [[fallthrough]];
        default:
            (has_value ? value : name).push_back(static_cast<char>(raw));
            break;
        }
    }
    finish();
}

}  // namespace

void suboption(const unsigned char *data, int length) {
    if (tracing_options()) {
        netflush();
        printsub('<', data, length);
    }
    if (length < 1) return;
    const unsigned char *p = data + 1, *end = data + length;
    switch (data[0]) {
    case TELOPT_TSPEED: {
        if (!his_state_is_will(TELOPT_TSPEED)) break;
        mark(clocks.tspeed_reply);
        if (p >= end || *p++ != TELQUAL_IS) break;
        int xspeed = saturating_number(p, end);
        while (p < end && *p != ',') ++p;
        if (p < end) ++p;
        if (p >= end) break;
        int rspeed = saturating_number(p, end);
        clientstat(TELOPT_TSPEED, xspeed, rspeed);
        break;
    }
    case TELOPT_TTYPE: {
        if (!his_state_is_will(TELOPT_TTYPE)) break;
        mark(clocks.ttype_reply);
        if (p >= end || *p++ != TELQUAL_IS) break;
        char name[sizeof terminalname];
        std::size_t n = 0;
        while (p < end && n < sizeof name - 1) name[n++] = static_cast<char>(std::tolower(*p++));
        name[n] = '\0';
        if (!terminal_type_acceptable(name)) {
            if (debug) std::fprintf(dbg, "%s: terminal type refused\n", basename);
            break;
        }
        std::memcpy(terminalname, name, n + 1);
        terminaltype = terminalname;
        break;
    }
    case TELOPT_NAWS: {
        if (!his_state_is_will(TELOPT_NAWS)) break;
        if (end - p < 4) break;
        int width = (p[0] << 8) | p[1];
        int height = (p[2] << 8) | p[3];
        clientstat(TELOPT_NAWS, width, height);
        break;
    }
    case TELOPT_STATUS:
        if (p < end && *p == TELQUAL_SEND && my_state_is_will(TELOPT_STATUS)) send_status();
        break;
    case TELOPT_XDISPLOC: {
        if (p >= end || *p++ != TELQUAL_IS) break;
        mark(clocks.xdisploc_reply);
        std::string value(reinterpret_cast<const char *>(p), static_cast<std::size_t>(end - p));
        if (value.find('\0') == std::string::npos && env_value_allowed("DISPLAY", value))
            ::setenv("DISPLAY", value.c_str(), 1);
        break;
    }
    case TELOPT_OLD_ENVIRON:
    case TELOPT_NEW_ENVIRON: {
        if (p >= end) break;
        int qualifier = *p++;
        if (qualifier == TELQUAL_IS)
            mark(data[0] == TELOPT_NEW_ENVIRON ? clocks.new_environ_reply : clocks.old_environ_reply);
        else if (qualifier != TELQUAL_INFO)
            break;
        read_environment(data[0], p, end);
        break;
    }
    default:
        break;
    }
}

void send_status() {
    unsigned char statusbuf[256];
    unsigned char *p = statusbuf;
    netflush();
    *p++ = IAC;
    *p++ = SB;
    *p++ = TELOPT_STATUS;
    *p++ = TELQUAL_IS;
    for (int i = 0; i < NTELOPTS; i++) {
        if (my_want_state_is_will(i)) {
            *p++ = WILL;
            *p++ = static_cast<unsigned char>(i);
        }
        if (his_want_state_is_will(i)) {
            *p++ = DO;
            *p++ = static_cast<unsigned char>(i);
        }
    }
    if (his_want_state_is_will(TELOPT_LFLOW)) {
        *p++ = SB;
        *p++ = TELOPT_LFLOW;
        *p++ = flowmode ? LFLOW_ON : LFLOW_OFF;
        *p++ = SE;
        if (restartany >= 0) {
            *p++ = SB;
            *p++ = TELOPT_LFLOW;
            *p++ = restartany ? LFLOW_RESTART_ANY : LFLOW_RESTART_XON;
            *p++ = SE;
        }
    }
    *p++ = IAC;
    *p++ = SE;
    std::size_t length = static_cast<std::size_t>(p - statusbuf);
    writenet(statusbuf, length);
    netflush();
    if (tracing_options()) printsub('>', statusbuf + 2, static_cast<int>(length) - 2);
}

void flowstat() {
    if (!his_state_is_will(TELOPT_LFLOW)) return;
    if (tty_flowmode() != flowmode) {
        flowmode = tty_flowmode();
        const unsigned char report[6] = {IAC, SB, TELOPT_LFLOW,
                                         static_cast<unsigned char>(flowmode ? LFLOW_ON : LFLOW_OFF), IAC, SE};
        net_put(report, sizeof report);
    }
    if (tty_restartany() != restartany) {
        restartany = tty_restartany();
        const unsigned char report[6] = {
            IAC, SB, TELOPT_LFLOW,
            static_cast<unsigned char>(restartany ? LFLOW_RESTART_ANY : LFLOW_RESTART_XON), IAC, SE};
        net_put(report, sizeof report);
    }
}

void clientstat(int code, int parm1, int parm2) {
    init_termbuf();
    switch (code) {
    case TELOPT_NAWS: {
        def_col = parm1;
        def_row = parm2;
        if (debug)
            std::fprintf(dbg, "%s: pid: %d clientstat TIOSGWINSZ rows:%u cols:%u\n", progname,
                         static_cast<int>(::getpid()), static_cast<unsigned>(def_row),
                         static_cast<unsigned>(def_col));
        struct winsize ws{};
        ws.ws_col = static_cast<unsigned short>(parm1);
        ws.ws_row = static_cast<unsigned short>(parm2);
        if (pty >= 0) ::ioctl(pty, TIOCSWINSZ, &ws);
        if (use_sizepipe) sizepipe_step(ws);
        break;
    }
    case TELOPT_TSPEED:
        def_tspeed = parm1;
        def_rspeed = parm2;
        tty_rspeed(parm2);
        tty_tspeed(parm1);
        set_termbuf();
        break;
    default:
        break;
    }
    netflush();
}

void get_slc_defaults() {
    init_termbuf();
    for (auto &entry : slctab) entry = nullptr;
    cc_t *cc = termbuf.c_cc;
    slctab[SLC_IP] = &cc[VINTR];
    slctab[SLC_AO] = &cc[VDISCARD];
    slctab[SLC_ABORT] = &cc[VQUIT];
    slctab[SLC_EOF] = &cc[VEOF];
    slctab[SLC_SUSP] = &cc[VSUSP];
    slctab[SLC_EC] = &cc[VERASE];
    slctab[SLC_EL] = &cc[VKILL];
    slctab[SLC_EW] = &cc[VWERASE];
    slctab[SLC_RP] = &cc[VREPRINT];
    slctab[SLC_LNEXT] = &cc[VLNEXT];
    slctab[SLC_XON] = &cc[VSTART];
    slctab[SLC_XOFF] = &cc[VSTOP];
    slctab[SLC_FORW1] = &cc[VEOL];
    slctab[SLC_FORW2] = &cc[VEOL2];
}

}  // namespace qorrunterm
