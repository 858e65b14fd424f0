#pragma once
// The server's copy of the terminal modes and the small mode functions the
// option negotiation uses. The copy is read from and applied to the
// terminal through `termfd`: the master in the server (Linux applies
// termios calls on a master to its slave), the slave in the child.

#include <termios.h>

namespace qorrunterm {

struct TermModes {
    struct termios termbuf {};
    struct termios termbuf2 {};  // as last read, to apply only a change
    int termfd = -1;
};

void init_termbuf(TermModes& modes);
void set_termbuf(const TermModes& modes);

int tty_flowmode(const TermModes& modes);
int tty_restartany(const TermModes& modes);
void tty_setecho(TermModes& modes, int on);
void tty_binaryin(TermModes& modes, int on);
void tty_binaryout(TermModes& modes, int on);
void tty_tspeed(TermModes& modes, int speed);
void tty_rspeed(TermModes& modes, int speed);

// The speed code for a requested speed: the first table row whose speed is
// not below it, or the last row.
speed_t speed_code(int speed);

// Terminal modes of the runner's shell: `ttyinsane` answers 1 when a record
// is unusable; `ttysane` writes the defaults.
int ttyinsane(const struct termios& record);
void ttysane(struct termios& record);

}  // namespace qorrunterm
