#include "shared/clients1/qorrunterm/termmodes.h"

#include <cstring>
#include <initializer_list>

namespace qorrunterm {

void init_termbuf(TermModes& modes) {
    if (modes.termfd >= 0) ::tcgetattr(modes.termfd, &modes.termbuf);
    modes.termbuf2 = modes.termbuf;
}

void set_termbuf(const TermModes& modes) {
    if (std::memcmp(&modes.termbuf, &modes.termbuf2, sizeof modes.termbuf) != 0 && modes.termfd >= 0)
        ::tcsetattr(modes.termfd, TCSANOW, &modes.termbuf);
}

int tty_flowmode(const TermModes& modes) { return (modes.termbuf.c_iflag & IXON) ? 1 : 0; }
int tty_restartany(const TermModes& modes) { return (modes.termbuf.c_iflag & IXANY) ? 1 : 0; }

void tty_setecho(TermModes& modes, int on) {
    struct termios& termbuf = modes.termbuf;
    if (on)
        termbuf.c_lflag |= ECHO;
    else
        termbuf.c_lflag &= ~ECHO;
}

void tty_binaryin(TermModes& modes, int on) {
    struct termios& termbuf = modes.termbuf;
    if (on)
        termbuf.c_iflag &= ~ISTRIP;
    else
        termbuf.c_iflag |= ISTRIP;
}

// A pseudo-terminal refuses 7-bit characters and parity: the 7-bit form
// keeps the character size and only brings output processing back.
void tty_binaryout(TermModes& modes, int on) {
    struct termios& termbuf = modes.termbuf;
    if (on) {
        termbuf.c_cflag &= ~(CSIZE | PARENB);
        termbuf.c_cflag |= CS8;
        termbuf.c_oflag &= ~OPOST;
    } else {
        termbuf.c_oflag |= OPOST;
    }
}

namespace {
struct SpeedRow {
    int speed;
    speed_t code;
};
constexpr SpeedRow termspeeds[] = {
    {0, B0},       {50, B50},     {75, B75},      {110, B110},    {134, B134},   {150, B150},
    {200, B200},   {300, B300},   {600, B600},    {1200, B1200},  {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B9600}, {38400, B9600}, {-1, B9600},
};
}  // namespace

speed_t speed_code(int speed) {
    for (const SpeedRow& row : termspeeds)
        if (row.speed == -1 || row.speed >= speed) return row.code;
    return B9600;
}

void tty_tspeed(TermModes& modes, int speed) { ::cfsetospeed(&modes.termbuf, speed_code(speed)); }
void tty_rspeed(TermModes& modes, int speed) { ::cfsetispeed(&modes.termbuf, speed_code(speed)); }

int ttyinsane(const struct termios& t) {
    const tcflag_t i = t.c_iflag, o = t.c_oflag, c = t.c_cflag, l = t.c_lflag;
    if (i == 0 || (i & (INLCR | IGNCR | IUCLC)) || !(i & ICRNL)) return 1;
    if (o == 0 || !(o & OPOST) || (o & OLCUC) || !(o & ONLCR) || (o & OCRNL)) return 1;
    speed_t speed = ::cfgetospeed(&t);
    if (c == 0 || (speed >= B50 && speed <= B200) || (c & CSIZE) == CS5 || (c & CSIZE) == CS6 || (c & CSTOPB) ||
        ::cfgetispeed(&t) != speed || !(c & CREAD))
        return 1;
    if (l == 0 || !(l & ISIG) || !(l & ICANON) || (l & XCASE) || !(l & ECHO) || !(l & ECHOE)) return 1;
    for (int index : {VINTR, VQUIT, VERASE, VKILL, VLNEXT, VWERASE, VEOF})
        if (t.c_cc[index] == 0) return 1;
    return 0;
}

// The speeds stay as they are: their bits are kept rather than set again
// through cfsetispeed, which marks a zero input speed with a flag in the
// input-mode word. The 7-bit size and parity are asked for; a Linux
// pseudo-terminal keeps 8 bits without parity when the modes are applied.
void ttysane(struct termios& t) {
    t.c_iflag = BRKINT | IGNPAR | ISTRIP | ICRNL | IXON | IXANY | IMAXBEL;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & (CBAUD | CIBAUD)) | CS7 | CREAD | PARENB | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VERASE] = 0x08;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VEOL] = 0;
    t.c_cc[VEOL2] = 0;
    t.c_cc[VSWTC] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VREPRINT] = 0x12;
    t.c_cc[VDISCARD] = 0x0f;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VLNEXT] = 0x16;
    t.c_cc[VMIN] = 1;  // canonical input ignores them; raw programs expect 1 and 0
    t.c_cc[VTIME] = 0;
}

}  // namespace qorrunterm
