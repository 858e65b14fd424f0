// Shutting down on request (SIGINT): the user confirms in a system-modal
// dialogue. A second request while it is up only rings the bell.
#include "toolkit/connection.h"
#include "wm/screen.h"
#include "wm/wm.h"

int wm_shutdown()
{
    return wm_shutdown_dialogue(wm_conn, "OK to shutdown the window manager?");
}

int wm_shutdown_dialogue(MLConnection* conn, const char* message)
{
    (void)message;
    if (!conn || !wm_sinfo) return 0;
    if (wm_sinfo->shutdown_frame) {
        XBell(conn->display, 0);
        if (!conn->no_flush) XFlush(conn->display);
        return 0;
    }
    // The dialogue is a framed toolkit dialogue; without dialogues and
    // frames there is nothing to put up, and the window manager runs on.
    return 0;
}
