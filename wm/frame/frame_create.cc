// Framing a client: its properties and per-client settings decide the
// frame's functions and decorations, its place and size; then the windows
// are made, the client is reparented and shown in its initial state.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "wm/icon/icon.h"
#include "wm/dynamics/dynamics.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/frame/frame_create.h"
#include "wm/frame/frame_create_test_seam.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/colormap/colormap.h"
#include "wm/launcher/lmenu.h"
#include "wm/winmenu/winmenu.h"

namespace {

// The user's per-client settings applied to the bits the hints gave.
WmClientResources apply_client_resources(WmFrame* frame, int shaped) {
    // The transient and group flags are read before the settings, because they choose which rows
    // are read and their defaults.
    const int transient = (frame->frame_flags & WM_FRAME_TRANSIENT) != 0;
    const int group_member = (frame->frame_flags & WM_FRAME_GROUP_MEMBER) != 0;
    WmClientResources settings{};
    wm_read_client_resources(frame->instance_name, frame->class_name, transient, group_member, shaped, &settings);
    // A shaped client never has a border, whatever the settings say.
    if (shaped) frame->border_width = 0;
    if (settings.hideIcon) frame->frame_flags |= WM_FRAME_HIDE_ICON;
    if (settings.groupIconify) frame->frame_flags |= WM_FRAME_GROUP_ICONIFY;
    if (settings.groupColormap) frame->frame_flags |= WM_FRAME_GROUP_COLORMAP;
    frame->autoraise = static_cast<int>(settings.focusAutoRaise);
    // Without a title bar, the menu, minimize and maximize buttons that sit on it go as well.
    if (!settings.titlebar || shaped)
        frame->decorations &=
            ~static_cast<unsigned long>(WM_DECOR_TITLE | WM_DECOR_MENU | WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE);
    // Decorations are set in order of precedence. The client or transient decoration words can
    // only take bits away. A decorations word replaces the set, parsed over the current bits.
    // Otherwise transients are limited to menu, title and resize handles.
    if (settings.clientDecoration)
        frame->decorations &= wm_parse_decorations(settings.clientDecoration, 0);
    else if (settings.decorations)
        frame->decorations = wm_parse_decorations(settings.decorations, frame->decorations);
    else
        frame->decorations &= wm_parse_decorations(transient ? "menu title resizeh" : "all", 0);
    if (!shaped) {
        // WM_BORDER_CLIENTS_OWN keeps the client's own border and sets KEEP_BORDER, so later
        // border requests are honoured. Any other non-negative value is clamped to 32767 to fit
        // int16_t. WM_BORDER_NOT_GIVEN leaves resizeBorderWidth in place.
        if (settings.borderWidth == WM_BORDER_CLIENTS_OWN) {
            frame->border_width = frame->client_border_width;
            frame->frame_flags |= WM_FRAME_KEEP_BORDER;
        } else if (settings.borderWidth >= 0) {
            frame->border_width = static_cast<int16_t>(settings.borderWidth > 32767 ? 32767 : settings.borderWidth);
        }
    }
    if (settings.maximumClientSize) wm_frame_parse_max_size(frame, settings.maximumClientSize);
    // The value is -1 when no clientSizeHints word is given.
    frame->honoured_size_hints = settings.clientSizeHints ? wm_parse_size_hints(settings.clientSizeHints) : -1;
    // The function words can only take functions away. RECOLOR and LOWER survive if the hints gave
    // them.
    if (settings.clientFunctions)
        frame->functions &= wm_parse_functions(settings.clientFunctions) | WM_FUNC_RECOLOR | WM_FUNC_LOWER;
    // Decorations are trimmed to the functions that are left, so no button is left without its
    // function.
    frame->decorations &= wm_decor_allowed(frame->functions);
    return settings;
}

// The frame's window menu: the rc file's menu named by "windowMenu", else
// the menu of the frame's function set, which every frame with that set
// shares (a "windowMenu" no rc menu has names a menu of the rows, found by
// that name from then on). The frame owns only the reference it takes on
// the screen's fallback menu.
void make_window_menu(WmFrame* frame, const char* name) {
    WmScreen* screen = wm_sinfo;
    LaunchMenu* menu = name ? ll_find_menu_root(name) : nullptr;
    // This branch applies to an internal frame with no menu name while the screen has an icon box
    // menu but no icon box frame yet. That frame takes a reference on the screen's icon box menu
    // and owns its menu map.
    if (!menu && !name && (frame->frame_flags & WM_FRAME_INTERNAL) && screen->iconbox_launch_menu &&
        !screen->iconbox_frame && screen->iconbox_menu) {
        frame->launch_menu = screen->iconbox_launch_menu;
        frame->menu = MLRefMenu(screen->iconbox_menu);
        frame->menu_map = screen->iconbox_menu_map;
        frame->menu_map_owned = 1;
        return;
    }
    // Extra rows or an unknown name each need a menu of their own. Otherwise the frame uses the
    // shared menu for its function set.
    const bool extra = frame->extra_rows && frame->extra_row_count > 0;
    if (!menu && (name || extra))
        menu = wm_menu_create_default_wmenu(frame->functions, frame->extra_rows, frame->extra_row_count, name);
    else if (!menu)
        menu = wm_window_menu_for(frame->functions);
    if (menu && menu->ml_menu) {
        // Holding the menu keeps it from being dropped while frames point at it.
        menu->held = 1;
        frame->launch_menu = menu;
        frame->menu = menu->ml_menu;
        frame->menu_map = ll_window_menu_map(menu);
        return;
    }
    std::fprintf(stderr, "wm: unable to create menu for window 0x%lx\n", frame->client);
    // The fallback is a copy of the default menu, and the frame owns its map only if the copy
    // succeeded.
    frame->menu = wm_menu_copy_default(&frame->menu_map);
    frame->menu_map_owned = frame->menu != nullptr;
}

// The state the client starts in: the one it had when adopted, else its
// hint; iconic only when it may be minimized, and with an iconic leader.
int initial_state(WmFrame* frame, int adopted) {
    int state = NormalState;
    long wm_state = 0;
    if (adopted && wm_frame_get_wm_state(frame, &wm_state, nullptr) &&
        (wm_state == NormalState || wm_state == IconicState))
        state = static_cast<int>(wm_state);
    else if (frame->wm_hints && (frame->wm_hints->flags & StateHint))
        state = frame->wm_hints->initial_state;
    // Any state other than iconic, such as withdrawn, starts as normal. A leader that is iconic
    // still forces iconic below, even without minimize, unless transientLenience is set.
    if (state != IconicState) state = NormalState;
    if (state == IconicState && !(frame->functions & WM_FUNC_MINIMIZE)) state = NormalState;
    if (!wm_resources.transientLenience && frame->leader && frame->leader->state == WM_STATE_ICONIC)
        state = IconicState;
    return state;
}

// Where the frame goes and how big it is.
void place_frame(WmFrame* frame, int adopted, int auto_place) {
    int x = frame->client_x, y = frame->client_y;
    const long position = USPosition | PPosition;
    // Only a new, non-transient client with no user or program position and auto placement on gets
    // a grid slot.
    if (!adopted && !(frame->frame_flags & WM_FRAME_TRANSIENT) && !(frame->size_hints.flags & position) && auto_place)
        wm_place_grid_take(frame, &x, &y);
    int gx = 0, gy = 0;
    wm_frame_get_gravity_offsets(frame, &gx, &gy);
    // The frame border replaces the client's border, and the shift depends on gravity. With a
    // frame border of 5 and a client border of 1, d = 4: west gravity leaves x alone, center moves
    // it by -4, and east moves it by -8.
    const int d = frame->border_width - frame->client_border_width;
    x -= (gx + 1) * d;
    y -= (gy + 1) * d;
    // Unless gravity is north, the frame moves up by the title plus 2, so the client stays where
    // it asked to be.
    if (gy != -1 && frame->title_height) y -= frame->title_height + 2;
    int width = 0, height = 0;
    wm_frame_fix_client_size(frame, frame->client_width, frame->client_height, &width, &height,
                             wm_resources.sizeLenience ? 0 : 1);
    if ((wm_verbose || wm_monitor_clients) && (width != frame->client_width || height != frame->client_height)) {
        std::printf("wm:  \"%s\" window size %dx%d mapped to %dx%d\n", frame->title ? frame->title : "",
                    frame->client_width, frame->client_height, width, height);
        std::fflush(stdout);
    }
    // With east or south gravity, any growth of the fitted size goes left or up, so the right or
    // bottom edge stays put.
    if (gx == 1) x -= width - frame->client_width;
    if (gy == 1) y -= height - frame->client_height;
    frame->client_width = static_cast<int16_t>(width);
    frame->client_height = static_cast<int16_t>(height);
    // The frame size is the client size plus borders, title offset and footer. It is clamped to
    // 32767 to fit int16_t.
    const int frame_width = width + 2 * frame->border_width;
    const int frame_height = height + 2 * frame->border_width + wm_frame_title_offset(frame) + frame->footer_height;
    // The restore geometry starts equal to the current geometry.
    frame->x = frame->restore_x = static_cast<int16_t>(x);
    frame->y = frame->restore_y = static_cast<int16_t>(y);
    frame->width = frame->restore_width = static_cast<int16_t>(frame_width > 32767 ? 32767 : frame_width);
    frame->height = frame->restore_height = static_cast<int16_t>(frame_height > 32767 ? 32767 : frame_height);
    frame->maximized_x = frame->maximized_y = 0;
}

// The frame window itself.
void realize_frame_window(WmFrame* frame, const XWindowAttributes& client) {
    WmScreen* screen = wm_sinfo;
    // The focused background is used only with highlightDark, without flashBorders, and when the
    // frame has a title.
    const bool focused_look = !wm_resources.flashBorders && wm_resources.highlightDark && frame->title_height;
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackingStore | CWEventMask | CWDontPropagate | CWCursor;
    if (Pixmap background = (focused_look ? screen->focused : screen->unfocused).background_pixmap) {
        wm_window_background(frame->connection->display, background, &attributes, &mask);
    } else {
        attributes.background_pixel = frame->connection->solid_background_pixel;
        mask |= CWBackPixel;
    }
    // Backing store is asked for only when there is a border to keep.
    attributes.backing_store = wm_resources.backingStore && frame->border_width > 0 ? WhenMapped : NotUseful;
    attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask;
    // Under the flash guard the client is reparented straight into this window, so the frame
    // window must redirect its children's requests.
    if (wm_resources.underFlashGuard) attributes.event_mask |= SubstructureRedirectMask;
    // Enter and leave events are selected only when focus follows the pointer rather than clicks.
    if (wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK) attributes.event_mask |= EnterWindowMask | LeaveWindowMask;
    // Pointer events stop at the frame window and do not travel on to its ancestors.
    attributes.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask |
                                       Button1MotionMask | Button2MotionMask | Button3MotionMask | Button4MotionMask |
                                       Button5MotionMask;
    attributes.cursor = screen->cursors[WM_CURSOR_NORMAL];
    // The client's save-under is copied onto the frame and recorded in its flags.
    if (client.save_under) {
        frame->frame_flags |= WM_FRAME_SAVE_UNDER;
        attributes.save_under = True;
        mask |= CWSaveUnder;
    }
    MLManageObjectWithAttributes(frame, 0, mask, &attributes);
}

// show_normal maps the subwindows with XMapSubwindows, which is not called here, so the buttons,
// inner window and handles are mapped one by one.
void show_iconic(WmFrame* frame) {
    Display* display = frame->connection->display;
    for (MLObject* widget :
         {frame->menu_button, frame->pin_button, frame->title_button, frame->minimize_button, frame->maximize_button})
        if (widget && widget->window) XMapWindow(display, widget->window);
    XMapWindow(display, frame->inner);
    for (Window handle : frame->handles)
        if (handle) XMapWindow(display, handle);
    frame->state_before_iconify = 0;  // never shown yet: iconify has nothing to unmap
    // A transient with a leader is hidden with that leader rather than being given its own icon.
    if ((frame->frame_flags & WM_FRAME_TRANSIENT) && frame->leader) {
        wm_icon_hide_frame(frame);
    } else {
        wm_iconify(frame);
    }
}

bool accepts_input(const WmFrame* frame) {
    // A frame accepts input if it takes input or WM_TAKE_FOCUS, and focusLenience counts every
    // frame as accepting.
    return (frame->frame_flags & (WM_FRAME_INPUT | WM_FRAME_TAKE_FOCUS)) || wm_resources.focusLenience;
}

void show_normal(WmFrame* frame, int adopted) {
    WmScreen* screen = wm_sinfo;
    Display* display = frame->connection->display;
    MLObject* owner = screen->focus_owner;
    WmFrame* owner_frame = owner && owner->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(owner) : nullptr;
    XMapWindow(display, frame->client);
    XMapSubwindows(display, frame->window);
    wm_frame_setup_map(frame);
    // Dynamics control is suspended around the map and put back only if this call suspended it.
    const int hidden = wm_dynamics_temporary_control(0);
    XMapWindow(display, frame->window);

    const bool click = wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK;
    bool take = false;
    // Focus is chosen as follows. A system-modal frame always takes it. Another modal frame takes
    // it under click focus, or when the current focus owner is blocked by it and it is the one
    // wm_find_focusable picks. A modeless frame takes it only under click focus, when it accepts
    // input, and if it is adopted or explicitFocus is off.
    if (frame->input_mode == MLMotifSystemModal) {
        take = true;
    } else if (frame->input_mode != MLMotifModeless) {
        take = click || (owner_frame && owner_frame->blocked_by == frame && wm_find_focusable() == frame);
    } else if (click && accepts_input(frame)) {
        take = !wm_resources.explicitFocus || adopted;
    }
    if (take) {
        // A new frame is focused at once. An adopted frame is only queued into the focus ring.
        if (!adopted)
            wm_window_focus(frame, 0, CurrentTime, 1, 0);
        else
            wm_window_addq_focus_ring(frame);
    }
    if (hidden) wm_dynamics_temporary_control(1);
    wm_frame_set_wm_state(frame, NormalState);
}

// Appends the frame to the tail of the screen's doubly linked frame list. An empty list gets it as
// its first entry too.
void append_to_screen(WmScreen* screen, WmFrame* frame) {
    frame->prev = screen->frames_last;
    frame->next = nullptr;
    if (screen->frames_last)
        screen->frames_last->next = frame;
    else
        screen->frames_first = frame;
    screen->frames_last = frame;
}

}  // namespace

namespace {

// When this is set, every call of wm_frame_create is handed to it and none of the code below runs.
WmFrameCreateStandIn create_stand_in = nullptr;

}  // namespace

void wm_frame_create_test_seam(WmFrameCreateStandIn stand_in) { create_stand_in = stand_in; }

WmFrame* wm_frame_create(Window client, XWMHints* hints, XWindowAttributes* given, int internal) {
    if (create_stand_in) return create_stand_in(client, hints, given, internal);
    WmScreen* screen = wm_sinfo;
    MLConnection* conn = wm_conn;
    if (!screen || !conn) return nullptr;
    Display* display = conn->display;
    // The memory is zeroed, so flags, counts, pointers and heights all start at 0.
    auto* frame = static_cast<WmFrame*>(MemCalloc(sizeof(WmFrame)));
    if (!frame) return nullptr;
    _MLPrepareBaseObject(frame, conn, wmFrameClassPtr, nullptr);
    // Adoption is marked by the caller passing the attributes in.
    const int adopted = given != nullptr;
    XWindowAttributes attributes{};
    // One round trip: a new client's attributes, its shape and the values of
    // the properties every frame reads come with the list, and the readers
    // below skip what the client lacks.
    const Atom read_by_every_frame[] = {XA_WM_NORMAL_HINTS, XA_WM_NAME,          XA_WM_ICON_NAME,
                                        XA_WM_CLASS,        XA_WM_TRANSIENT_FOR, wm_atoms[WM_ATOM_WM_PROTOCOLS],
                                        XA_WM_HINTS};
    WmClientProbe probe;
    probe.attributes = adopted ? nullptr : &attributes;
    probe.prefetch = read_by_every_frame;
    // Adoption hands the hints in.
    probe.prefetch_count = static_cast<int>(std::size(read_by_every_frame)) - (adopted ? 1 : 0);
    int shaped = 0;
    // The shape is asked about only when the shape extension is present, so shaped stays 0
    // otherwise.
    if (conn->shape_present) probe.bounding_shaped = &shaped;
    const bool alive = wm_client_properties_list(display, client, probe);
    frame->client = client;
    // -1 marks no cascade slot taken.
    frame->cascade_slot = -1;

    // ROOT_ICON is set for internal frames, and for every frame when the screen has no icon box.
    if (internal)
        frame->frame_flags |= WM_FRAME_INTERNAL | WM_FRAME_ROOT_ICON;
    else if (!screen->iconbox_frame)
        frame->frame_flags |= WM_FRAME_ROOT_ICON;
    wm_frame_read_motif_hints(frame);
    wm_frame_read_motif_messages(frame);

    if (adopted) {
        // An adopted client gets WM_FRAME_IGNORE_UNMAP.
        frame->frame_flags |= WM_FRAME_IGNORE_UNMAP;
        attributes = *given;
        wm_frame_read_wm_hints(frame, hints);
    } else {
        // A failed probe on a new client undoes the work so far: the property list is forgotten
        // and the frame and its motif messages are freed.
        if (!alive) {
            wm_client_properties_forget();
            if (frame->motif_messages) XFree(frame->motif_messages);
            MemFree(frame);
            return nullptr;
        }
        wm_frame_read_wm_hints(frame, nullptr);
    }
    // Colormaps are not registered on monochrome screens or for internal frames.
    if (!screen->monochrome && !internal && !wm_colormap_register_window(client, attributes.colormap, 0))
        std::fprintf(stderr, "wm:  unable to register colormap window client 0x%lx\n", client);
    // Only real clients go into the window table, which is where restack looks siblings up.
    if (!internal) MLAddHashTable(&conn->window_table, client, frame, WmHashTypeFrame);

    frame->client_x = static_cast<int16_t>(attributes.x);
    frame->client_y = static_cast<int16_t>(attributes.y);
    frame->client_width = static_cast<int16_t>(attributes.width);
    frame->client_height = static_cast<int16_t>(attributes.height);
    frame->client_border_width = static_cast<int16_t>(attributes.border_width);
    // The title height is the font height plus two shadows, so a font 13 high with 2-pixel shadows
    // gives 17.
    frame->title_height = static_cast<int16_t>(wm_font_height(conn->common.font) + 2 * conn->common.shadowWidth);
    frame->border_width = static_cast<int16_t>(wm_resources.resizeBorderWidth);

    wm_frame_read_transient_for(frame);
    wm_frame_read_ol_win_attr(frame);
    wm_frame_read_ol_decor(frame);
    if (frame->frame_flags & WM_FRAME_HAS_PUSHPIN) wm_frame_write_pin_state(frame);
    // The footer GC is made only for frames with a footer, and it takes the font only when one is
    // loaded.
    if (frame->footer_height) {
        XGCValues values{};
        values.foreground = conn->foreground_pixel;
        unsigned long mask = GCForeground;
        if (conn->common.font && conn->common.font->font) {
            values.font = conn->common.font->font->fid;
            mask |= GCFont;
        }
        frame->footer_gc = MLCreateGC(conn, screen->root, mask, &values, MLGCPrivate);
        wm_frame_read_footer(frame, 1);
        wm_frame_read_footer(frame, 0);
    }
    wm_frame_read_names(frame);
    wm_frame_read_colormap_windows(frame);
    wm_frame_read_protocols(frame);

    if (conn->shape_present) XShapeSelectInput(display, client, ShapeNotifyMask);
    if (shaped) frame->frame_flags |= WM_FRAME_SHAPED;
    const WmClientResources settings = apply_client_resources(frame, shaped);
    make_window_menu(frame, settings.windowMenu);

    // The title and border are zeroed once the decorations are final and before placement, which
    // uses both.
    if (!(frame->decorations & WM_DECOR_TITLE)) frame->title_height = 0;
    if (!(frame->decorations & WM_DECOR_BORDER)) frame->border_width = 0;
    // For example, a menu, a pushpin and minimize without maximize give 3 title buttons.
    frame->title_button_count = static_cast<int16_t>(
        ((frame->decorations & WM_DECOR_MENU) ? 1 : 0) + ((frame->frame_flags & WM_FRAME_HAS_PUSHPIN) ? 1 : 0) +
        ((frame->decorations & WM_DECOR_MINIMIZE) ? 1 : 0) + ((frame->decorations & WM_DECOR_MAXIMIZE) ? 1 : 0));
    // The normal hints are read before initial_state and place_frame, which use size_hints.
    wm_frame_read_normal_hints(frame);
    int state = initial_state(frame, adopted);
    place_frame(frame, adopted, static_cast<int>(settings.clientAutoPlace));

    realize_frame_window(frame, attributes);
    wm_frame_build_inside(frame);

    append_to_screen(screen, frame);
    wm_window_link_root_list(frame);
    frame->client_gravity = static_cast<int16_t>(attributes.win_gravity);
    // An InputOnly window takes no save-under and has no border to set: a
    // request naming either fails as a whole. The event mask goes in a
    // request of its own, so that the frame always hears of its client's end.
    const bool input_only = attributes.c_class == InputOnly;
    if (!internal) {
        XSetWindowAttributes change{};
        unsigned long mask = CWWinGravity;
        // UnmapGravity is kept. Any other gravity becomes north-west, so the client stays at the
        // inner window's corner when the frame is resized.
        change.win_gravity = attributes.win_gravity == UnmapGravity ? UnmapGravity : NorthWestGravity;
        if (!input_only) {
            change.save_under = False;
            mask |= CWSaveUnder;
        }
        XChangeWindowAttributes(display, client, mask, &change);
        XSelectInput(display, client, StructureNotifyMask | PropertyChangeMask | ColormapChangeMask);
    }
    frame->state_before_iconify = WM_STATE_NORMAL;
    frame->state = WM_STATE_NORMAL;
    // The save set keeps the client on the screen if the window manager's connection goes away.
    if (!internal) XAddToSaveSet(display, client);
    // Under the flash guard the client sits inside the frame window past the border and title.
    // Otherwise it fills the inner window.
    if (wm_resources.underFlashGuard)
        XReparentWindow(display, client, frame->window, frame->border_width,
                        frame->border_width + wm_frame_title_offset(frame));
    else
        XReparentWindow(display, client, frame->inner, 0, 0);
    if (!input_only) XSetWindowBorderWidth(display, client, 0);

    wm_frame_clip_footer(frame);
    wm_frame_read_drop_interest(frame, 0);
    // wm_frame_set_size may change cascade_slot, so the value from placement is put back
    // afterwards.
    const int16_t slot = frame->cascade_slot;
    wm_frame_set_size(frame, 0, WM_GRAVITY_KEEP_ON_SCREEN, frame->x, frame->y, frame->width, frame->height,
                      frame->border_width, wm_resources.sizeLenience ? 0 : 1);
    frame->cascade_slot = slot;
    wm_client_properties_forget();  // from here on properties are written: the list would go stale
    // The stacking inside the frame depends on where the client was reparented.
    if (wm_resources.underFlashGuard) {
        XRaiseWindow(display, client);
        XLowerWindow(display, frame->inner);
    } else {
        XRaiseWindow(display, frame->inner);
    }
    // The frame starts drawn in its unfocused look. show_normal may focus it afterwards.
    wm_window_unfocus(frame, 0);

    // A permanent box icon is made with its frame; without it the frame starts normal.
    if (!(frame->frame_flags & (WM_FRAME_ROOT_ICON | WM_FRAME_TRANSIENT | WM_FRAME_HIDE_ICON)) &&
        !wm_icon_create(frame))
        state = NormalState;
    // An iconic start maps the frame's parts and iconifies it. Otherwise the client is mapped and
    // may take focus.
    if (state == IconicState)
        show_iconic(frame);
    else
        show_normal(frame, adopted);
    return frame;
}
