// The close protocol: ask politely, ask again, then kill.
#include "wm/frame.h"
#include "wm/screen.h"
#include "wm/wm.h"

// Any other window operation starts the close count again.
void wm_frame_cancel_close()
{
    if (wm_sinfo) wm_sinfo->pending_close = nullptr;
}
