// What the main thread's parts share: the X connection, the windows of the
// exchange, the atoms and the program's environment.
#pragma once

#include <X11/Xlib.h>

#include "winshell/rex/rex_env.h"
#include "winshell/rex/rex_xprops.h"

namespace rex {

struct ShellContext {
    Display* dpy = nullptr;
    Window root = 0;
    Window own = 0;             // zqsh's window: every property of the exchange lives on it
    Window daemon = 0;          // the terminal daemon's window
    Window daemon_service = 0;  // its request-service window (0: none offered)
    Atom atoms[kAtomCount] = {};
    Environment env;
    bool host_nt = true;  // VRNZQ_HOST_TYPE is "nt": paths go in slash form
};

}  // namespace rex
