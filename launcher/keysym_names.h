// Key names as X names keysyms, read without Xlib: the rc reader and the
// peer name keys, and the peer program links no X library.
#pragma once

#include <X11/X.h>

// The keysym of a name: a name of the X keysym headers ("F2", "Return",
// "XF86AudioMute"), "U" and the hexadecimal code of a Unicode character,
// or "0x" and the keysym's value; NoSymbol for anything else.
KeySym keysym_from_name(const char* name);
