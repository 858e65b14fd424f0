// Restart in place: the same process id runs the program again with the
// arguments it was started with. Every descriptor of ours is close-on-exec,
// so the old X connection closes with the old image and nothing leaks.
#include <unistd.h>

#include "toolkit/display/connection.h"
#include "wm/lifecycle/wm.h"

void wm_restart() {
    wm_cleanup();
    sleep(1);
    if (wm_saved_argv && wm_saved_argv[0]) execvp(wm_saved_argv[0], wm_saved_argv);
    // Still here: the clients are back on the root; say so and run on.
    if (wm_conn && wm_conn->display) {
        XBell(wm_conn->display, 0);
        XBell(wm_conn->display, 0);
        XFlush(wm_conn->display);
    }
}
