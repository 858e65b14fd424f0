// Cascade placement of new windows that name no position of their own.
#include <cstdint>

#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {
constexpr int UNPLACED_X = 100;
constexpr int UNPLACED_Y = 100;
}  // namespace

// An entry's in-use word holds the frame that took it, so that whoever frees
// the entry can tell it still belongs to that frame.
void wm_place_grid_take(WmFrame* frame, int* x, int* y) {
    WmScreen* screen = wm_sinfo;
    if (frame && screen && screen->cascade) {
        for (int i = 0; i < screen->cascade_count; ++i) {
            WmCascadeEntry& entry = screen->cascade[i];
            if (entry.in_use) continue;
            entry.in_use = reinterpret_cast<intptr_t>(frame);
            frame->cascade_slot = static_cast<int16_t>(i);
            *x = entry.x;
            *y = entry.y;
            return;
        }
    }
    if (frame) frame->cascade_slot = -1;
    *x = UNPLACED_X;
    *y = UNPLACED_Y;
}
