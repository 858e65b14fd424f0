#pragma once
// The server's copy of the terminal modes and the small mode functions the
// option negotiation uses. The copy is read from and applied to the
// terminal through `termfd`: the master in the server (Linux applies
// termios calls on a master to its slave), the slave in the child.

#include <termios.h>

namespace qorrunterm {

extern struct termios termbuf;
extern struct termios termbuf2;
extern int termfd;

void init_termbuf();
void set_termbuf();

int tty_flowmode();
int tty_restartany();
void tty_setecho(int on);
void tty_binaryin(int on);
void tty_binaryout(int on);
void tty_tspeed(int speed);
void tty_rspeed(int speed);

// The speed code for a requested speed: the first table row whose speed is
// not below it, or the last row.
speed_t speed_code(int speed);

// Terminal modes of the runner's shell: `ttyinsane` answers 1 when a record
// is unusable; `ttysane` writes the defaults.
int ttyinsane(const struct termios &record);
void ttysane(struct termios &record);

}  // namespace qorrunterm
