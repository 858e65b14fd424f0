/*
 * Reads a client's ICCCM properties and decodes their raw items into the Xlib structures, with the
 * same field layout as the X library's readers. Each reader asks wm_read_client_property for a
 * bounded length of one expected type and format, checks the item count, and frees the raw buffer
 * with XFree once decoded. Signed fields pass through signed_item so that negative positions and
 * sizes survive. WM_HINTS can also be read in two steps, and both paths share decode_wm_hints.
 */
#include "wm/props/icccm_readers.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wm/props/client_property_list.h"

namespace {

// Items of a format-32 property come zero-extended; the ICCCM's signed
// fields are 32-bit two's complement.
long signed_item(long item) { return static_cast<int32_t>(static_cast<uint32_t>(item)); }

constexpr long kOldSizeHintsItems = 15;  // base size and gravity came later
constexpr long kSizeHintsItems = 18;
constexpr long kWholeValue = 1000000;  // units: any sensible name or list

// Returns a malloc'd copy of exactly length bytes plus a zero byte, or null when allocation fails,
// so text without a terminator can be copied.
char* copy_string(const char* text, size_t length) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

constexpr long kWmHintsUnits = 9;  // the last, window_group, may be missing

XWMHints* decode_wm_hints(const long* items, unsigned long count) {
    // At least eight items are needed: with count 7 the result is null, and with count 8 the hints
    // are built without a window group.
    XWMHints* hints = items && count >= kWmHintsUnits - 1 ? XAllocWMHints() : nullptr;
    if (hints) {
        hints->flags = items[0];
        // Any non-zero item counts as True, not only 1.
        hints->input = items[1] ? True : False;
        hints->initial_state = static_cast<int>(signed_item(items[2]));
        hints->icon_pixmap = static_cast<Pixmap>(items[3]);
        hints->icon_window = static_cast<Window>(items[4]);
        hints->icon_x = static_cast<int>(signed_item(items[5]));
        hints->icon_y = static_cast<int>(signed_item(items[6]));
        hints->icon_mask = static_cast<Pixmap>(items[7]);
        hints->window_group = count >= kWmHintsUnits ? static_cast<XID>(items[8]) : None;
    }
    return hints;
}

}  // namespace

XWMHints* wm_read_wm_hints(Display* display, Window window) {
    unsigned long count = 0;
    auto* items = reinterpret_cast<long*>(
        wm_read_client_property(display, window, XA_WM_HINTS, kWmHintsUnits, XA_WM_HINTS, 32, &count));
    XWMHints* hints = decode_wm_hints(items, count);
    if (items) XFree(items);
    return hints;
}

xcb_get_property_cookie_t wm_ask_wm_hints(xcb_connection_t* connection, Window window) {
    // Any type is asked for here; wm_take_wm_hints rejects a reply unless its type is WM_HINTS and
    // its format 32.
    return xcb_get_property(connection, 0, static_cast<xcb_window_t>(window), XA_WM_HINTS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            static_cast<uint32_t>(kWmHintsUnits));
}

XWMHints* wm_take_wm_hints(xcb_connection_t* connection, xcb_get_property_cookie_t asked) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, &error);
    std::free(error);  // a window that is gone has no hints
    if (!reply) return nullptr;
    WmPropertyValue value;
    const bool read = wm_property_value_from(*reply, kWmHintsUnits, XA_WM_HINTS, &value);
    std::free(reply);
    // A reply of the wrong type or format yields null, as for a missing property.
    const bool usable = read && value.type == XA_WM_HINTS && value.format == 32;
    XWMHints* hints = usable ? decode_wm_hints(reinterpret_cast<const long*>(value.data), value.count) : nullptr;
    // The raw value is released whether or not it was decoded, since decode_wm_hints copies every
    // field into its own allocation.
    if (value.data) XFree(value.data);
    return hints;
}

bool wm_read_normal_hints(Display* display, Window window, XSizeHints* hints) {
    unsigned long count = 0;
    auto* items = reinterpret_cast<long*>(
        wm_read_client_property(display, window, XA_WM_NORMAL_HINTS, kSizeHintsItems, XA_WM_SIZE_HINTS, 32, &count));
    // Fewer than 15 items is malformed; 15 to 17 items is the older layout without base size and
    // gravity.
    if (!items || count < kOldSizeHintsItems) {
        if (items) XFree(items);
        return false;
    }
    // Each item is sign-extended, so a stored 0xFFFFFFFF reads as -1.
    auto field = [&](int index) { return static_cast<int>(signed_item(items[index])); };
    *hints = XSizeHints{};
    // The client's flags are masked to the fields actually read: with only 15 items a set
    // PBaseSize or PWinGravity bit is dropped, and those fields stay 0.
    long supplied = USPosition | USSize | PAllHints;
    hints->x = field(1);
    hints->y = field(2);
    hints->width = field(3);
    hints->height = field(4);
    hints->min_width = field(5);
    hints->min_height = field(6);
    hints->max_width = field(7);
    hints->max_height = field(8);
    hints->width_inc = field(9);
    hints->height_inc = field(10);
    hints->min_aspect = {field(11), field(12)};
    hints->max_aspect = {field(13), field(14)};
    if (count >= kSizeHintsItems) {
        supplied |= PBaseSize | PWinGravity;
        hints->base_width = field(15);
        hints->base_height = field(16);
        hints->win_gravity = field(17);
    }
    hints->flags = items[0] & supplied;
    XFree(items);
    return true;
}

bool wm_read_class_hint(Display* display, Window window, XClassHint* hint) {
    unsigned long count = 0;
    auto* text = reinterpret_cast<char*>(
        wm_read_client_property(display, window, XA_WM_CLASS, kWholeValue, XA_STRING, 8, &count));
    if (!text) return false;
    // Two strings, each ended by a zero byte; a missing class is empty.
    const size_t name_length = strnlen(text, count);
    // With "xterm\0XTerm\0" and count 12 the name is 5 bytes and the class starts at 6; with
    // "xterm" and count 5 no zero byte is found, so the class starts at 5 and is empty.
    const size_t class_start = name_length < count ? name_length + 1 : count;
    hint->res_name = copy_string(text, name_length);
    hint->res_class = copy_string(text + class_start, strnlen(text + class_start, count - class_start));
    XFree(text);
    // If either copy failed, both are freed and nulled so that the caller never holds half a hint.
    if (hint->res_name && hint->res_class) return true;
    std::free(hint->res_name);
    std::free(hint->res_class);
    hint->res_name = hint->res_class = nullptr;
    return false;
}

bool wm_read_transient_for(Display* display, Window window, Window* leader) {
    unsigned long count = 0;
    auto* items = reinterpret_cast<long*>(
        wm_read_client_property(display, window, XA_WM_TRANSIENT_FOR, 1, XA_WINDOW, 32, &count));
    // An existing property with no items still returns true, with the leader set to None.
    if (!items) return false;
    *leader = count > 0 ? static_cast<Window>(items[0]) : None;
    XFree(items);
    return true;
}

bool wm_read_text_property(Display* display, Window window, Atom property, XTextProperty* text) {
    *text = XTextProperty{};
    WmPropertyValue value;
    // A type of None marks a property that does not exist; any data is released before returning
    // false.
    if (!wm_get_client_property(display, window, property, kWholeValue, AnyPropertyType, &value) ||
        value.type == None) {
        if (value.data) XFree(value.data);
        return false;
    }
    text->value = value.data;
    text->encoding = value.type;
    text->format = value.format;
    text->nitems = value.count;
    return true;
}

bool wm_read_window_list(Display* display, Window window, Atom property, Window** list, int* count) {
    *list = nullptr;
    *count = 0;
    unsigned long items = 0;
    unsigned char* data = wm_read_client_property(display, window, property, kWholeValue, XA_WINDOW, 32, &items);
    if (!data) return false;
    // Counts above INT32_MAX are refused because the count is returned as an int.
    if (items > INT32_MAX) {
        XFree(data);
        return false;
    }
    *list = reinterpret_cast<Window*>(data);
    *count = static_cast<int>(items);
    return true;
}
