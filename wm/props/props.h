// Reading and writing a managed client's properties: its hints, names,
// protocols, colormap windows, state and transients, read into the frame
// record when the client is framed and again when the client changes them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct WmFrame;

// ---- hints (frame_props_hints.cc, frame_props_motif.cc, frame_props_openlook.cc)
void wm_frame_read_wm_hints(WmFrame* frame, XWMHints* given);
void wm_frame_read_normal_hints(WmFrame* frame);
void wm_frame_read_motif_hints(WmFrame* frame);
void wm_frame_read_motif_messages(WmFrame* frame);
void wm_frame_read_ol_win_attr(WmFrame* frame);
void wm_frame_read_ol_decor(WmFrame* frame);
void wm_frame_read_footer(WmFrame* frame, int error);
int wm_get_ol_win_attr(Window window, long words[5]);

// ---- names (frame_props_names.cc) ---------------------------------------------
void wm_frame_set_title(WmFrame* frame);
void wm_frame_read_names(WmFrame* frame);  // WM_NAME, WM_CLASS, WM_ICON_NAME
// A client's WM_NAME or WM_ICON_NAME as text: STRING as it stands,
// COMPOUND_TEXT converted to the locale's text; null for other types or
// none. Freed with XFree.
char* wm_fetch_text_name(Display* display, Window window, Atom property);

// ---- protocols, state and drop interest (frame_props_protocols.cc, frame_props_state.cc,
// frame_props_drop.cc)
void wm_frame_read_protocols(WmFrame* frame);
int wm_get_protocols_property(Display* display, Window window, Atom** list, int* count);
Atom* wm_get_atom_list_property(Atom property, Window window, int* count);
void wm_frame_set_wm_state(WmFrame* frame, int state);
int wm_frame_get_wm_state(WmFrame* frame, long* state, Window* icon_window);
void wm_frame_write_pin_state(WmFrame* frame);
void wm_frame_send_clientmessage(WmFrame* frame, Atom protocol, Time time);
void wm_frame_read_drop_interest(WmFrame* frame, int deleted);
void wm_frame_write_sunddi(WmFrame* frame, int on_frame, int on_icon);

// ---- colormap windows (frame_props_colormaps.cc) ------------------------------
void wm_frame_read_colormap_windows(WmFrame* frame);
void wm_frame_free_colormap_windows(WmFrame* frame);
void* wm_frame_next_colormap_window(WmFrame* frame);

// ---- transients (frame_transients.cc) -----------------------------------------
void wm_frame_read_transient_for(WmFrame* frame);
void wm_frame_add_transient(WmFrame* frame, WmFrame* leader, int at_front);
void wm_frame_remove_transient(WmFrame* frame);
int wm_frame_is_transient_child(const WmFrame* frame, const WmFrame* other);

// ---- changes (frame_props_notify.cc) ------------------------------------------
void wm_frame_handle_property_notify(WmFrame* frame, XPropertyEvent* event);
