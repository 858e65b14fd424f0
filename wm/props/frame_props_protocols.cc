// Atom-list properties: WM_PROTOCOLS and the lists other readers take.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

// A format-32 list of at least one atom, or null with count 0. With
// `lenient` the property may have any type.
Atom* read_atom_list(Display* display, Window window, Atom property, long length, bool lenient, int* count) {
    *count = 0;
    unsigned long items = 0;
    unsigned char* data =
        wm_read_client_property(display, window, property, length, lenient ? AnyPropertyType : XA_ATOM, 32, &items);
    if (data && items > 0 && items <= INT32_MAX) {
        *count = static_cast<int>(items);
        return reinterpret_cast<Atom*>(data);
    }
    if (data) XFree(data);
    return nullptr;
}

}  // namespace

int wm_get_protocols_property(Display* display, Window window, Atom** list, int* count) {
    int found = 0;
    Atom* atoms = read_atom_list(display, window, wm_atoms[WM_ATOM_WM_PROTOCOLS], 1000000,
                                 wm_resources.propertyLenience != 0, &found);
    if (list)
        *list = atoms;
    else if (atoms)
        XFree(atoms);
    if (count) *count = found;
    return atoms ? 1 : 0;
}

Atom* wm_get_atom_list_property(Atom property, Window window, int* count) {
    int found = 0;
    Atom* atoms = read_atom_list(wm_conn ? wm_conn->display : nullptr, window, property, 100000, false, &found);
    if (count) *count = found;
    return atoms;
}

// Protocol bits are only ever set here; the close protocol clears them.
void wm_frame_read_protocols(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    Atom* atoms = nullptr;
    int count = 0;
    if (!wm_get_protocols_property(wm_conn->display, frame->client, &atoms, &count)) return;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wm_atoms[WM_ATOM_WM_TAKE_FOCUS])
            frame->frame_flags |= WM_FRAME_TAKE_FOCUS;
        else if (atoms[i] == wm_atoms[WM_ATOM_WM_SAVE_YOURSELF])
            frame->frame_flags |= WM_FRAME_SAVE_YOURSELF;
        else if (atoms[i] == wm_atoms[WM_ATOM_WM_DELETE_WINDOW])
            frame->frame_flags |= WM_FRAME_DELETE_WINDOW;
    }
    XFree(atoms);
}
