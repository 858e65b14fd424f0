// The connection's keyboard map and the translation of key events into
// keysyms.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

MLConnection* MLRefreshKeyboardMapping(MLConnection* conn, XMappingEvent* event);
KeySym MLEventToKeysym(MLConnection* conn, XKeyEvent* event);
KeySym MLEventToStandardKeysym(MLConnection* conn, XKeyEvent* event);
MLConnection* MLConvertCase(MLConnection* conn, KeySym keysym, KeySym* lower, KeySym* upper);
