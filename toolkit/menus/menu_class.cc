// The menu class: creation, the argument codes a menu takes, its entry
// array and entry changes, the pinned copy's set-up, reference counting,
// destruction and the creation of the menu window.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/menus/menu_private.h"
#include "toolkit/menus/menu_look.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/runtime.h"

// The menu class has no parent class and nine slots. The last two handle grab cancellation and the
// destruction of a menu's owner.
MLClassRec MLMenuClassRec{nullptr,   MLCreateMenu,       MLPrepareMenu,     MLDestroyMenu,        MLMenuInit,
                          MLSetMenu, MLMenuEventHandler, _MLMenuCancelGrab, _MLMenuOwnerDestroyed};
MLClassRec* MLMenuClassPtr = &MLMenuClassRec;

namespace {

char* copy_text(const char* text) {
    // A null text gives null, and so does a failed allocation.
    if (!text) return nullptr;
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(MemMalloc(length + 1));
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Copies before freeing: the new text may be the old one itself.
void replace_text(char** field, const char* text) {
    char* old = *field;
    *field = copy_text(text);
    MemFree(old);
}

void free_entries(MLMenu* menu) {
    // Only the texts are freed. Submenu pointers are not released.
    for (int i = 0; menu->entries && i < menu->entry_count; i++) {
        MemFree(menu->entries[i].label);
        MemFree(menu->entries[i].right_text);
    }
    MemFree(menu->entries);
    menu->entries = nullptr;
    menu->entry_count = 0;
}

void take_gc(MLGCRec** field, MLGCRec* given) {
    // The given GC is stored as is, with no new reference, and then the old one is released. The
    // caller's reference moves to the field.
    MLGCRec* old = *field;
    *field = given;
    MLFreeGC(old);
}

// The default indicator size: the ascent of "M" when that is 4 or more,
// else the font's ascent less one, but at least 2.
int16_t default_indicator_size(const MLConnection* conn) {
    const MLFontRec* record = conn->common.menuFont ? conn->common.menuFont : conn->default_font;
    XFontStruct* font = record ? record->font : nullptr;
    // With no font at all, the size is 2.
    if (!font) return 2;
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    XTextExtents(font, "M", 1, &direction, &ascent, &descent, &overall);
    if (overall.ascent >= 4) return overall.ascent;
    // For example, an "M" ascent of 3 with a font ascent of 10 gives 9.
    return static_cast<int16_t>(std::max(font->ascent - 1, 2));
}

void intern_protocols(MLConnection* conn) {
    if (!conn->display) return;
    // Each atom is interned only once per connection; 0 means not yet interned.
    if (!conn->wm_protocols) conn->wm_protocols = XInternAtom(conn->display, "WM_PROTOCOLS", False);
    if (!conn->wm_delete_window) conn->wm_delete_window = XInternAtom(conn->display, "WM_DELETE_WINDOW", False);
}

// The copy starts as the master's twin: same title, hooks, look and entries
// less the pin line.
void set_up_copy(MLMenu* menu) {
    MLMenu* copy = menu->pinned;
    // Only set values are copied. Empty ones leave the copy's own value in place.
    if (menu->title) replace_text(&copy->title, menu->title);
    if (menu->activate) copy->activate = menu->activate;
    if (menu->callback) copy->callback = menu->callback;
    if (menu->indicator_size) copy->indicator_size = menu->indicator_size;
    if (menu->default_entry) copy->default_entry = menu->default_entry;
    // The copy gets one entry fewer: a master of 5, pin line included, gives a copy of 4.
    const int count = menu->entry_count > 0 ? menu->entry_count - 1 : 0;
    if (count > 0) {
        copy->entries = static_cast<MLMenuEntry*>(MemCalloc(sizeof(MLMenuEntry) * count));
        // A failed allocation leaves the copy with no entries.
        copy->entry_count = copy->entries ? static_cast<int16_t>(count) : 0;
        for (int i = 0; i < copy->entry_count; i++) {
            // Source index i + 1 skips the master's pin line at index 0.
            const MLMenuEntry& from = menu->entries[i + 1];
            MLMenuEntry& to = copy->entries[i];
            to.label = copy_text(from.label);
            to.right_text = copy_text(from.right_text);
            // The submenu pointer is shared, not copied.
            to.submenu = from.submenu;
            to.state = from.state;
        }
    }
    // The copy points back to its master and cannot itself be pinned.
    copy->master = menu;
    copy->pinned = nullptr;
    MemFree(copy->pin_title);
    copy->pin_title = nullptr;
    copy->mode = MLMenuModeButton;
    copy->user_data = menu->user_data;
    copy->state |= MLMenuLayoutNeeded;
}

// New entry array of `count` entries (the pin line counted); the old one
// goes when the count changes.
void resize_entries(MLMenu* menu, int asked) {
    const bool pinnable = menu->pinned != nullptr;
    int count = std::max(asked, 0);
    // A pinnable menu counts the pin line too: asked 4, it holds 5.
    if (pinnable && count > 0) count++;
    if (count > MLMenuMaxEntries) {
        fprintf(stderr, "ml:  menu of %d entries cut to %d\n", count, MLMenuMaxEntries);
        count = MLMenuMaxEntries;
    }
    // An unchanged count with its array present keeps the entries. So does a count of 0 with no
    // array.
    if (count == menu->entry_count && (count == 0 || menu->entries)) return;
    // Any other count frees every entry and its texts; new entries start zeroed.
    free_entries(menu);
    if (pinnable) {
        // The copy follows: its array is made again from the new count.
        MLMenu* copy = menu->pinned;
        // Freeing the copy's array lets MLSetMenu build it again from the new master through
        // set_up_copy.
        free_entries(copy);
    }
    if (count > 0) {
        menu->entries = static_cast<MLMenuEntry*>(MemCalloc(sizeof(MLMenuEntry) * count));
        if (menu->entries)
            menu->entry_count = static_cast<int16_t>(count);
        else
            msg_print(msg_UI, 0, MSG_COMMON_NOMEM, "MLSetMenu", "menu entries");
    }
    ml_menu_layout(menu);
}

// A menu made pinnable after it got its entries: they move down one to
// make room for the pin line, so none is lost.
void make_room_for_pin_line(MLMenu* menu) {
    // A menu with no entries has nothing to move. resize_entries counts the pin line when entries
    // come later.
    if (!menu->entries || menu->entry_count < 1) return;
    // At the limit, the last entry's texts are freed and it is dropped, making room.
    if (menu->entry_count >= MLMenuMaxEntries) {
        fprintf(stderr, "ml:  menu of %d entries cut to %d\n", menu->entry_count + 1, MLMenuMaxEntries);
        MLMenuEntry& last = menu->entries[menu->entry_count - 1];
        MemFree(last.label);
        MemFree(last.right_text);
        menu->entry_count--;
    }
    const int count = menu->entry_count + 1;
    auto* entries = static_cast<MLMenuEntry*>(MemCalloc(sizeof(MLMenuEntry) * count));
    if (!entries) {
        msg_print(msg_UI, 0, MSG_COMMON_NOMEM, "MLSetMenu", "menu entries");
        return;
    }
    // Entries move by value into slots 1 onward, so their texts change arrays without being
    // copied. Only the old array is freed.
    std::copy(menu->entries, menu->entries + menu->entry_count, entries + 1);
    MemFree(menu->entries);
    menu->entries = entries;
    menu->entry_count = static_cast<int16_t>(count);
    menu->entries[0].kind = MLEntryPinLine;
    menu->entries[0].state = MLEntrySelectable;
    menu->state |= MLMenuLayoutNeeded;
}

void apply_change(MLMenu* menu, MLMenuEntry& entry, const MLMenuEntry& change) {
    // Either label flag replaces the label.
    if (change.kind & (MLChangeLabel | MLChangeLabelToo)) replace_text(&entry.label, change.label);
    if (change.kind & MLChangeRightText) replace_text(&entry.right_text, change.right_text);
    if (change.kind & MLChangeState) entry.state = change.state;
    if (change.kind & MLChangeSubmenu) {
        // A cascade to the menu itself (or, in a copy, to its master) is a title.
        if (change.submenu == menu || (menu->master && change.submenu == menu->master))
            entry.state = static_cast<uint8_t>((entry.state & ~MLEntryCascade) | MLEntryTitle);
        else
            entry.submenu = change.submenu;
    }
}

// Applies the records to entries from `shift` on; false when a record's
// index lies outside the array (the rest are ignored).
bool apply_changes(MLMenu* menu, const MLMenuEntry* changes, int count, int shift) {
    for (int i = 0; i < count; i++) {
        // A record's y field is its index. With a shift of 1, y 0 changes entry 1.
        const int target = changes[i].y + shift;
        // Records before the bad one stay applied.
        if (changes[i].y < 0 || target >= menu->entry_count || !menu->entries) return false;
        apply_change(menu, menu->entries[target], changes[i]);
    }
    return true;
}

}  // namespace

// The copy's window is an ordinary top-level window: named with the pin
// title, closed through WM_DELETE_WINDOW.
void ml_menu_set_up_copy_window(MLMenu* copy) {
    MLConnection* conn = copy->connection;
    // Only a copy that has a window, a display and a master is set up.
    if (!copy->window || !conn->display || !copy->master) return;
    Display* display = conn->display;
    // The name comes from the master's pin title, since the copy's own pin title is cleared.
    if (copy->master->pin_title) XStoreName(display, copy->window, copy->master->pin_title);
    intern_protocols(conn);
    Atom protocols[] = {conn->wm_delete_window};
    XSetWMProtocols(display, copy->window, protocols, 1);
    char* name = const_cast<char*>(XrmQuarkToString(conn->name_quark));
    char* class_name = const_cast<char*>(XrmQuarkToString(conn->class_quark));
    // The class hint is set only when both names resolve.
    if (name && class_name) {
        XClassHint hint{name, class_name};
        XSetClassHint(display, copy->window, &hint);
    }
}

MLObject* MLCreateMenu(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* menu = static_cast<MLMenu*>(MemCalloc(sizeof(MLMenu)));
    if (!menu) return nullptr;
    _MLPrepareBaseObject(menu, conn, &MLMenuClassRec, parent);
    // On failure, MLPrepareMenu has already destroyed the object, so no child notification is
    // sent.
    if (!MLPrepareMenu(menu, args, count)) return nullptr;
    _MLNotifyChildHandler(menu, MLChildCreated);
    return menu;
}

int MLPrepareMenu(MLObject* object, MLArg* args, int count) {
    auto* menu = static_cast<MLMenu*>(object);
    MLConnection* conn = menu->connection;
    // This single reference belongs to the creator; MLFreeMenu drops it.
    menu->refcount = 1;
    MLCreateDefaultCursors(conn);
    // Every GC held here is referenced and released in MLDestroyMenu.
    menu->text_gc = MLRefGC(conn->menu_text_gc);
    menu->insensitive_gc = MLRefGC(conn->insensitive_text_gc);
    menu->top_gc = MLRefGC(conn->select_gc);
    menu->bottom_gc = MLRefGC(conn->bottom_shadow_gc);
    menu->dash_gc = nullptr;
    menu->shadow_width = 2;
    // A negative highlight width gives a margin of 0.
    menu->margin = static_cast<int16_t>(std::max(conn->common.highlightWidth, 0));
    menu->current = MLMenuNoEntry;
    menu->default_entry = MLMenuNoEntry;
    menu->title_index = menu->title_separator_index = MLMenuNoEntry;
    menu->cascade_entry = MLMenuNoEntry;
    bool wants_entries = false;
    // The last entry-count code decides whether entries are required.
    for (int i = 0; args && i < count; i++)
        if (args[i].code == MLArgEntryCount) wants_entries = args[i].value > 0;
    if (menu->class_rec->set) menu->class_rec->set(menu, args, count);
    // Entries were asked for but none were made, so the menu is destroyed and 0 reported.
    if (wants_entries && !menu->entries) {
        _MLDestroyObject(menu, 0);
        return 0;
    }
    return 1;
}

int MLSetMenu(MLObject* object, MLArg* args, int count) {
    auto* menu = static_cast<MLMenu*>(object);
    MLConnection* conn = menu->connection;
    // The base arguments apply first; the loop below consumes only menu codes.
    MLSetBaseArgs(menu, args, count);
    bool layout = false, new_count = false;
    int asked = 0;
    MLGCRec *top = nullptr, *bottom = nullptr;
    for (int i = 0; args && i < count; i++) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgMargin: {
            const auto margin = static_cast<int16_t>(value);
            // A negative margin would make entries of no height.
            menu->margin =
                margin == 0 ? static_cast<int16_t>(conn->common.shadowWidth + 1) : std::max<int16_t>(margin, 0);
            layout = true;
            break;
        }
        case MLArgEntryCount:
            // The count is clamped to 0 through 32767 before resize_entries applies the pin line
            // and the limit.
            asked = static_cast<int>(std::clamp<intptr_t>(value, 0, 0x7fff));
            new_count = layout = true;
            break;
        case MLArgTitle:
            replace_text(&menu->title, reinterpret_cast<const char*>(value));
            layout = true;
            break;
        // Only the low byte of the value is kept.
        case MLArgDefaultEntry: menu->default_entry = static_cast<uint8_t>(value & 0xff); break;
        case MLArgActivateCallback: menu->activate = reinterpret_cast<MLCallbackProc>(value); break;
        case MLArgCallback: menu->callback = reinterpret_cast<MLCallbackProc>(value); break;
        // The GC is taken over without a new reference, and a null value stores null.
        case MLArgTopShadowGC:
            top = reinterpret_cast<MLGCRec*>(value);
            take_gc(&menu->top_gc, top);
            layout = true;
            break;
        case MLArgBottomShadowGC:
            bottom = reinterpret_cast<MLGCRec*>(value);
            take_gc(&menu->bottom_gc, bottom);
            layout = true;
            break;
        case MLArgIndicatorSize:
            menu->indicator_size =
                value < 0 ? default_indicator_size(conn) : static_cast<int16_t>(std::min<intptr_t>(value, 0x7fff));
            layout = true;
            break;
        case MLArgPinTitle:
            replace_text(&menu->pin_title, reinterpret_cast<const char*>(value));
            intern_protocols(conn);
            // The copy is made only once. On failure the pin title is dropped and the menu stays
            // unpinnable.
            if (!menu->pinned) {
                menu->pinned = static_cast<MLMenu*>(MLCreateMenu(conn, nullptr, nullptr, 0));
                if (!menu->pinned) {
                    fputs("Could not create pinnable menu \n", stderr);
                    MemFree(menu->pin_title);
                    menu->pin_title = nullptr;
                } else {
                    // Entries already present shift down one for the pin line.
                    make_room_for_pin_line(menu);
                }
            }
            break;
        case MLArgPinCallback: menu->pin_callback = reinterpret_cast<MLCallbackProc>(value); break;
        // Codes not handled here skip the consume step below and stay for other handlers.
        default: continue;
        }
        args[i].code = MLArgConsumed;
    }
    MLMenu* copy = menu->pinned;
    if (layout) {
        menu->state |= MLMenuLayoutNeeded;
        if (copy) copy->state |= MLMenuLayoutNeeded;
    }
    if (copy) {
        // The copy shares the master's look; it takes its own references.
        take_gc(&copy->top_gc, MLRefGC(menu->top_gc));
        take_gc(&copy->bottom_gc, MLRefGC(menu->bottom_gc));
        // Every call re-references the master's GCs for the copy, so each menu owns its
        // references.
        if (top || bottom) copy->state |= MLMenuLayoutNeeded;
    }
    // Resizing runs after any pin title is handled, so the pin line is counted.
    if (new_count) resize_entries(menu, asked);
    // A copy without entries is rebuilt here, including after resize_entries freed them.
    if (copy && !copy->entries) set_up_copy(menu);
    return 1;
}

MLMenuEntry* MLSetMenuEntries(MLMenu* menu, MLMenuEntry* changes, int count) {
    // The changes pointer is returned unchanged on every path.
    if (!menu || !changes || count < 1) return changes;
    MLMenu* copy = menu->pinned;
    // A pinnable master's entry 0 becomes the pin line if it is not one already, and its texts are
    // freed.
    if (copy && menu->entries && menu->entry_count > 0 && menu->entries[0].kind != MLEntryPinLine) {
        MLMenuEntry& pin = menu->entries[0];
        MemFree(pin.label);
        MemFree(pin.right_text);
        pin = MLMenuEntry{};
        pin.kind = MLEntryPinLine;
        pin.state = MLEntrySelectable;
    }
    // In a pinnable master, record y 0 changes entry 1. On failure the copy is left untouched.
    if (!apply_changes(menu, changes, count, copy ? 1 : 0)) return changes;
    menu->state |= MLMenuLayoutNeeded;
    if (!copy) return changes;
    // The copy uses the caller's indices directly, since its array lacks the pin line.
    apply_changes(copy, changes, count, 0);
    copy->state |= MLMenuLayoutNeeded;
    // The first change that reaches a windowless copy gives it its top-level window.
    if (!copy->window) {
        _MLManageObject(copy, 0);
        ml_menu_set_up_copy_window(copy);
    }
    return changes;
}

MLMenu* MLRefMenu(MLMenu* menu) {
    if (menu) menu->refcount++;
    return menu;
}

MLMenu* MLFreeMenu(MLMenu* menu) {
    if (!menu) return nullptr;
    // At one reference or fewer, the menu is destroyed and null returned; otherwise the count
    // drops and the menu is returned.
    if (menu->refcount <= 1) {
        _MLDestroyObject(menu, 1);
        return nullptr;
    }
    menu->refcount--;
    return menu;
}

int MLDestroyMenu(MLObject* object, int) {
    auto* menu = static_cast<MLMenu*>(object);
    // While other references remain, destruction only drops one and reports 0.
    if (menu->refcount > 1) {
        menu->refcount--;
        return 0;
    }
    // A count below 1 is reported and nothing is freed.
    if (menu->refcount < 1) {
        msg_print(msg_UI, 0, MSG_COMMON_BADREFCNT, "MLDestroyMenu", static_cast<int>(menu->refcount));
        return 0;
    }
    menu->refcount = 0;
    // A posted menu goes down first; so does a cascade it posted.
    MLUnshowMenu(menu);
    ml_menu_stop_cascade_timer(menu);
    free_entries(menu);
    // The copy is unlinked both ways before its own destruction.
    if (MLMenu* copy = menu->pinned) {
        menu->pinned = nullptr;
        copy->master = nullptr;
        _MLDestroyObject(copy, 1);
    }
    MLFreeGC(menu->dash_gc);
    MLFreeGC(menu->text_gc);
    MLFreeGC(menu->insensitive_gc);
    MLFreeGC(menu->top_gc);
    MLFreeGC(menu->bottom_gc);
    menu->dash_gc = menu->text_gc = menu->insensitive_gc = menu->top_gc = menu->bottom_gc = nullptr;
    MemFree(menu->pin_title);
    MemFree(menu->title);
    menu->pin_title = menu->title = nullptr;
    return 1;
}

int MLMenuInit(MLObject* object, int map) {
    auto* menu = static_cast<MLMenu*>(object);
    MLConnection* conn = menu->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask;
    // When the connection gives no background pixel, the highlight pixel is used.
    if (!(mask & CWBackPixel)) {
        mask = (mask | CWBackPixel) & ~CWBackPixmap;
        attributes.background_pixel = conn->highlight_pixel;
    }
    // Only a pinned copy is left to the window manager; a posted menu bypasses it.
    attributes.override_redirect = menu->master ? False : True;
    attributes.save_under = True;
    attributes.backing_store = NotUseful;
    long own =
        ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | ButtonMotionMask | ExposureMask;
    // A pinned copy is a top-level window of its own: it hears keys and focus too.
    if (menu->master) own |= KeyPressMask | KeyReleaseMask | FocusChangeMask;
    attributes.event_mask = ((mask & CWEventMask) ? attributes.event_mask : 0) | own;
    mask |= CWOverrideRedirect | CWSaveUnder | CWBackingStore | CWEventMask;
    // A pending layout runs, and so does the first one.
    if ((menu->state & MLMenuLayoutNeeded) || !(menu->state & MLMenuLaidOut)) ml_menu_layout(menu);
    // _MLCreateWindow sees no parent while the window is made, and the owner link is restored
    // right after.
    MLObject* owner = menu->parent;
    menu->parent = nullptr;
    _MLCreateWindow(menu, mask, &attributes, 0, 0);
    menu->parent = owner;
    (void)map;
    return 1;
}

MLMenu* MLCreateSimpleMenu(MLConnection* conn, MLArg* args, int count, MLMenuEntry* changes, int entry_count) {
    // The arguments are copied, so consumption marks the copy, not the caller's array.
    std::vector<MLArg> all(args, args + std::max(count, 0));
    // The entry count goes last, so it overrides any count in the caller's arguments.
    all.push_back({MLArgEntryCount, entry_count});
    auto* menu = static_cast<MLMenu*>(MLCreateMenu(conn, nullptr, all.data(), static_cast<int>(all.size())));
    if (!menu) return nullptr;
    // Change indices start at 0 whether or not the menu is pinnable.
    MLSetMenuEntries(menu, changes, entry_count);
    _MLManageObject(menu, 0);
    return menu;
}

MLMenu* MLMenuGetEntryLocation(MLMenu* menu, int index, int* x, int* y) {
    // An invalid index returns the menu and leaves x and y untouched.
    if (!menu || index < 0 || index >= menu->entry_count || !menu->entries) return menu;
    const MLMenuMetrics k = ml_menu_metrics(menu);
    if (x) *x = k.pad;
    // For example, an entry y of 20, a margin of 4 and an ascent of 10 give 20 + 6 + 10 = 36.
    if (y) *y = menu->entries[index].y + (3 * k.margin) / 2 + k.ascent;
    return menu;
}
