// OPEN LOOK clients describe their windows by type (base, command, notice...)
// and by decorations to add or remove, and show messages in a footer.
#include <X11/Xatom.h>

#include <algorithm>

#include "toolkit/display/connection.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Which of the attribute words were given.
enum OlAttrFlag : long {
    // Bit i marks word i + 1 of the attribute array as given; wm_get_ol_win_attr copies only those
    // words.
    OL_ATTR_WINDOW_TYPE = 0x1,
    OL_ATTR_MENU_TYPE = 0x2,
    OL_ATTR_PIN_STATE = 0x4,
    OL_ATTR_FIFTH = 0x8,
};

// Decorations a window type carries.
enum OlDecor : unsigned {
    // Only these four bits are tested when a window type's row is applied.
    OL_HEADER = 0x1,
    OL_PUSHPIN = 0x4,
    OL_CLOSE = 0x8,
    OL_RESIZE = 0x20,
};

enum OlMenuType { OL_MENU_FULL = 1, OL_MENU_LIMITED = 2, OL_MENU_NONE = 3 };

// One row per window type: its atom index, the decorations it carries, and its default menu type.
struct OlWindowType {
    WmAtomIndex atom;
    unsigned decor;
    int menu;
};

// Types not listed here are treated as base windows.
constexpr OlWindowType ol_base_type{WM_ATOM_OL_WT_BASE, OL_HEADER | OL_CLOSE | OL_RESIZE, OL_MENU_FULL};
constexpr OlWindowType ol_window_types[] = {
    ol_base_type,
    {WM_ATOM_OL_WT_CMD, OL_HEADER | OL_PUSHPIN | OL_CLOSE | OL_RESIZE, OL_MENU_LIMITED},
    {WM_ATOM_OL_WT_PROP, OL_HEADER | OL_PUSHPIN | OL_CLOSE | OL_RESIZE, OL_MENU_LIMITED},
    {WM_ATOM_OL_WT_NOTICE, OL_HEADER, OL_MENU_NONE},
    {WM_ATOM_OL_WT_HELP, OL_HEADER | OL_CLOSE, OL_MENU_LIMITED},
    {WM_ATOM_OL_WT_OTHER, 0, OL_MENU_NONE},
};

// The first matching row wins; None and unknown atoms give the base row.
const OlWindowType& window_type_row(Atom type) {
    for (const OlWindowType& row : ol_window_types)
        if (type != None && wm_atoms[row.atom] == type) return row;
    return ol_base_type;
}

// An unrecognised or None menu atom keeps the window type's own menu.
int menu_type_of(Atom type, int fallback) {
    if (type == None) return fallback;
    if (type == wm_atoms[WM_ATOM_OL_MENU_FULL]) return OL_MENU_FULL;
    if (type == wm_atoms[WM_ATOM_OL_MENU_LIMITED]) return OL_MENU_LIMITED;
    if (type == wm_atoms[WM_ATOM_OL_NONE]) return OL_MENU_NONE;
    return fallback;
}

// A format-32 property of exactly the requested type, or null.
long* read_longs(Display* display, Window window, Atom property, long length, Atom wanted, unsigned long* count) {
    return reinterpret_cast<long*>(wm_read_client_property(display, window, property, length, wanted, 32, count));
}

// A null list counts as listing nothing.
bool atom_listed(const Atom* list, int count, WmAtomIndex index) {
    return list && std::find(list, list + count, wm_atoms[index]) != list + count;
}

}  // namespace

// Fills words with a flag word and four values, all zero unless given, and returns whether any
// OPEN LOOK attribute or pin state was found.
int wm_get_ol_win_attr(Window window, long words[5]) {
    std::fill(words, words + 5, 0L);
    if (!wm_conn || !window) return 0;
    Display* display = wm_conn->display;
    int found = 0;
    unsigned long count = 0;
    const Atom attr = wm_atoms[WM_ATOM_OL_WIN_ATTR];
    if (long* items = read_longs(display, window, attr, 20, attr, &count)) {
        // The three-word form sets all three flags; the pin counts as in unless the atom is the
        // pin-out atom.
        if (count == 3) {  // the older form: window type, menu type, pin
            words[0] = OL_ATTR_WINDOW_TYPE | OL_ATTR_MENU_TYPE | OL_ATTR_PIN_STATE;
            words[1] = items[0];
            words[2] = items[1];
            words[3] = static_cast<Atom>(items[2]) == wm_atoms[WM_ATOM_OL_PIN_OUT] ? 0 : 1;
            found = 1;
        } else if (count >= 5) {
            words[0] = items[0];
            for (int i = 0; i < 4; ++i)
                if (items[0] & (1L << i)) words[i + 1] = items[i + 1];
            found = 1;
        }
        XFree(items);
    }
    // The separate pin-state property is consulted only when the attributes lacked a pin, and only
    // a single value is accepted.
    if (!(words[0] & OL_ATTR_PIN_STATE)) {
        if (long* pin = read_longs(display, window, wm_atoms[WM_ATOM_OL_PIN_STATE], 1, XA_INTEGER, &count)) {
            if (count == 1) {
                words[0] |= OL_ATTR_PIN_STATE;
                words[3] = pin[0];
                found = 1;
            }
            XFree(pin);
        }
    }
    return found;
}

void wm_frame_read_ol_win_attr(WmFrame* frame) {
    long words[5];
    if (!frame || !wm_get_ol_win_attr(frame->client, words)) return;
    const long given = words[0];
    const OlWindowType& row =
        window_type_row(given & OL_ATTR_WINDOW_TYPE ? static_cast<Atom>(words[1]) : wm_atoms[WM_ATOM_OL_WT_BASE]);
    if (!(row.decor & OL_RESIZE)) {
        frame->functions &= ~WM_FUNC_RESIZE;
        frame->decorations &= ~WM_DECOR_RESIZEH;
    }
    if (!(row.decor & OL_CLOSE)) frame->functions &= ~WM_FUNC_CLOSE;
    if (!(row.decor & OL_HEADER)) {
        frame->functions &= ~(WM_FUNC_MINIMIZE | WM_FUNC_MAXIMIZE);
        frame->decorations &= ~(WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE);
    }
    if (row.decor & OL_PUSHPIN)
        frame->frame_flags |= WM_FRAME_HAS_PUSHPIN;
    else
        frame->frame_flags &= ~WM_FRAME_HAS_PUSHPIN;
    // The pinned flag changes only when a pin state was given.
    if (given & OL_ATTR_PIN_STATE) {
        if (words[3])
            frame->frame_flags |= WM_FRAME_PINNED;
        else
            frame->frame_flags &= ~WM_FRAME_PINNED;
    }
    const int menu = given & OL_ATTR_MENU_TYPE ? menu_type_of(static_cast<Atom>(words[2]), row.menu) : row.menu;
    if (menu == OL_MENU_LIMITED) {
        frame->functions &= ~(WM_FUNC_MINIMIZE | WM_FUNC_MAXIMIZE);
        frame->decorations &= ~(WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE);
    } else if (menu == OL_MENU_NONE) {
        frame->decorations &= ~WM_DECOR_MENU;
    }
}

// Additions are applied before deletions, so an atom listed in both ends up removed.
void wm_frame_read_ol_decor(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    int count = 0;
    if (Atom* added = wm_get_atom_list_property(wm_atoms[WM_ATOM_OL_DECOR_ADD], frame->client, &count)) {
        if (atom_listed(added, count, WM_ATOM_OL_DECOR_FOOTER))
            frame->footer_height = static_cast<int16_t>(wm_font_height(wm_conn->common.font) + 6);
        if (atom_listed(added, count, WM_ATOM_OL_DECOR_RESIZE)) {
            frame->functions |= WM_FUNC_RESIZE;
            frame->decorations |= WM_DECOR_RESIZEH;
        }
        if (atom_listed(added, count, WM_ATOM_OL_DECOR_CLOSE)) {  // an OPEN LOOK close is an iconify
            frame->functions |= WM_FUNC_MINIMIZE;
            frame->decorations |= WM_DECOR_MINIMIZE;
        }
        if (atom_listed(added, count, WM_ATOM_OL_DECOR_PIN)) frame->frame_flags |= WM_FRAME_HAS_PUSHPIN;
        XFree(added);
    }
    if (Atom* deleted = wm_get_atom_list_property(wm_atoms[WM_ATOM_OL_DECOR_DEL], frame->client, &count)) {
        if (atom_listed(deleted, count, WM_ATOM_OL_DECOR_RESIZE)) {
            frame->functions &= ~WM_FUNC_RESIZE;
            frame->decorations &= ~WM_DECOR_RESIZEH;
        }
        // Deleting the header removes the title and its buttons but leaves the minimize and
        // maximize functions.
        if (atom_listed(deleted, count, WM_ATOM_OL_DECOR_HEADER))
            frame->decorations &= ~(WM_DECOR_TITLE | WM_DECOR_MENU | WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE);
        if (atom_listed(deleted, count, WM_ATOM_OL_DECOR_CLOSE)) {
            frame->functions &= ~WM_FUNC_MINIMIZE;
            frame->decorations &= ~WM_DECOR_MINIMIZE;
        }
        if (atom_listed(deleted, count, WM_ATOM_OL_DECOR_PIN)) frame->frame_flags &= ~WM_FRAME_HAS_PUSHPIN;
        XFree(deleted);
    }
}

void wm_frame_read_footer(WmFrame* frame, int error) {
    if (!frame || !wm_conn || !frame->footer_height) return;
    WmFooterText& footer = error ? frame->footer_error : frame->footer_state;
    const Atom property = wm_atoms[error ? WM_ATOM_OL_WINMSG_ERROR : WM_ATOM_OL_WINMSG_STATE];
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 1000 32-bit units, which is at most 4000 bytes of text. A failed request
    // clears the message.
    if (XGetWindowProperty(wm_conn->display, frame->client, property, 0, 1000, False, XA_STRING, &type, &format, &count,
                           &after, &data) != Success) {
        if (footer.text) XFree(footer.text);
        footer = {};
    } else if (type != XA_STRING || format != 8 || !data) {
        if (data) XFree(data);  // gone or not text: the last message stays up
        return;
    } else {
        if (footer.text) XFree(footer.text);
        const XFontStruct* font = wm_conn->common.font ? wm_conn->common.font->font : nullptr;
        // At most 4000 bytes come back, but their width can exceed the field.
        const int width =
            font ? XTextWidth(const_cast<XFontStruct*>(font), reinterpret_cast<char*>(data), static_cast<int>(count))
                 : 0;
        // The frame takes ownership of data. The count of at most 4000 fits in int16_t, and the
        // width is capped at 32767.
        footer = {reinterpret_cast<char*>(data), static_cast<int16_t>(count),
                  static_cast<int16_t>(std::min(width, 32767))};
    }
    // Redraws after a clear or a new message; the kept-message path returns before this.
    wm_frame_draw_footer(frame, 1);
}
