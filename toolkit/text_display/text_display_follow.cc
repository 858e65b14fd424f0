// Following the end inside a pane: the display keeps its newest line in
// the pane's viewport as it writes, and tells the pane where its end is
// when the pane's height changes.
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/text_display/text_display.h"

namespace {

// The bottom of the text in the display's own coordinates.
int text_display_end(MLObject* content, int* end) {
    if (!content || content->class_rec != &MLTextDisplayClassRec) return 0;
    auto* d = static_cast<MLTextDisplay*>(content);
    *end = d->shadow_width + d->line * d->line_height;
    return 1;
}

}  // namespace

void ml_text_display_hook_pane() { ml_pane_follow_end = text_display_end; }

void ml_text_display_follow_end(MLTextDisplay* d) {
    MLObject* pane = d->parent;
    if (!d->follow_end || !pane || !_MLIsSubclass(pane, &MLPaneClassRec)) return;
    int viewport = 0;
    MLGetPaneSizes(pane, nullptr, &viewport);
    // The bottom of the text written so far (the top of the current line)
    // goes to the viewport's bottom when it lies below it.
    const int end = d->shadow_width + d->line * d->line_height;
    if (d->y + end > viewport) MLScrollPane(pane, viewport - end);
}
