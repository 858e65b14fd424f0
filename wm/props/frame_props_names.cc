// The client's names (WM_NAME, WM_CLASS, WM_ICON_NAME) and the title the
// frame shows for them.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/props/icccm_readers.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

void free_name(char** name) {
    if (*name) XFree(*name);
    *name = nullptr;
}

bool filled(const char* text) { return text && *text; }

// The atom of COMPOUND_TEXT when the server has it; asked only for names
// that are not STRING.
Atom compound_text_atom(Display* display) { return XInternAtom(display, "COMPOUND_TEXT", True); }

// The first text of a COMPOUND_TEXT value in the locale's encoding.
char* decode_compound_text(Display* display, XTextProperty* text) {
    char** list = nullptr;
    int count = 0;
    if (XmbTextPropertyToTextList(display, text, &list, &count) < Success || !list) return nullptr;
    char* result = count > 0 && list[0] ? strdup(list[0]) : nullptr;
    XFreeStringList(list);
    return result;
}

const char* choose_title(const WmFrame* frame) {
    if (frame->wm_name && (*frame->wm_name || wm_resources.ignoreBlankNames)) return frame->wm_name;
    if (filled(frame->instance_name)) return frame->instance_name;
    if (filled(frame->class_name)) return frame->class_name;
    if (filled(frame->icon_name)) return frame->icon_name;
    return "*****";
}

}  // namespace

// The title never points at a name that was just freed: it is chosen again
// from the names read here.
void wm_frame_read_names(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    Display* display = wm_conn->display;
    free_name(&frame->wm_name);
    free_name(&frame->instance_name);
    free_name(&frame->class_name);
    free_name(&frame->icon_name);
    const Window client = frame->client;
    frame->wm_name = wm_fetch_text_name(display, client, XA_WM_NAME);
    XClassHint hint{};
    if (wm_read_class_hint(display, client, &hint)) {
        frame->instance_name = hint.res_name;
        frame->class_name = hint.res_class;
    }
    frame->icon_name = wm_fetch_text_name(display, client, XA_WM_ICON_NAME);
    wm_frame_set_title(frame);
}

char* wm_fetch_text_name(Display* display, Window window, Atom property) {
    XTextProperty text{};
    if (!wm_read_text_property(display, window, property, &text) || !text.value) return nullptr;
    char* name = nullptr;
    if (text.format == 8 && text.encoding == XA_STRING) {
        name = reinterpret_cast<char*>(text.value);  // as Xlib hands it out: terminated, freed with XFree
        text.value = nullptr;
    } else if (text.format == 8 && text.encoding != None && text.encoding == compound_text_atom(display)) {
        name = decode_compound_text(display, &text);
    }
    if (text.value) XFree(text.value);
    return name;
}

void wm_frame_set_title(WmFrame* frame) {
    if (!frame) return;
    frame->title = choose_title(frame);
    if (!frame->title_button) return;
    MLArg arg{MLArgLabel, reinterpret_cast<intptr_t>(frame->title)};
    MLSetButton(frame->title_button, &arg, 1);
}
