// The shell: the toolkit's top-level window class. A composite whose window
// the window manager sees as a client (names, class, command, size and
// window-manager hints, WM_PROTOCOLS, Motif hints); it keeps its children
// laid out when it is resized, answers WM_DELETE_WINDOW, routes keys to a
// chosen object and can raise or lower itself on a click.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>

#include "toolkit/drawing/drawing.h"
#include "toolkit/shell/motif_hints.h"
#include "toolkit/object/object.h"

struct MLConnection;

// The event filter of code 68: non-zero when it consumed the event.
using MLEventFilterProc = int (*)(MLObject* object, XEvent* event);

// Shell flags.
enum MLShellFlag : uint16_t {
    MLShellMapped = 0x1,        // as MapNotify and UnmapNotify report it
    MLShellRaiseOnClick = 0x2,  // button 1 raises, button 3 lowers
};

struct MLShell : MLComposite {
    MLEventFilterProc event_filter;   // code 68
    MLCallbackProc delete_callback;   // code 70: (shell, event, 0)
    MLCallbackProc destroy_callback;  // code 65: (shell, null, 0)
    MLObject* key_focus;              // code 67: gets the shell's key events
    XSizeHints size_hints;            // as last given to MLShellSetProperties
    XWMHints wm_hints;
    MLMotifWmHints motif_hints;
    long event_mask;  // code 63; once the window exists, the mask it was made with
    uint16_t shell_flags;
};

extern MLCompositeClassRec MLShellClassRec;

// ---- class operations ---------------------------------------------------------
MLObject* MLCreateShell(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareShell(MLObject* shell, MLArg* args, int count);
int MLDestroyShell(MLObject* shell, int destroy_window);
int MLShellInit(MLObject* shell, int map);
int MLSetShell(MLObject* shell, MLArg* args, int count);
int MLShellEventHandler(MLObject* shell, XEvent* event);

// The delete-window callback a shell gets when none is given: ends the
// process with status 0.
MLObject* MLShellDefaultDeleteCallback(MLObject* shell, XEvent* event, intptr_t reason);

// ---- window-manager properties -------------------------------------------------
// Null name and class take the application's; a null vector with a
// negative count takes the registered arguments. Given hints are kept in
// the shell. Returns the argument vector used.
char** MLShellSetProperties(MLObject* shell, const char* name, const char* class_name, const char* title,
                            const char* icon_name, int argc, char** argv, const XSizeHints* size_hints,
                            const XWMHints* wm_hints);
// Window-manager hints {input, normal state} with an icon pixmap (and its
// mask) when given; moves the window to the position of the shell's size
// hints; then the properties with the shell's size hints and no icon name.
MLObject* MLShellSetSizeWM(MLObject* shell, const Pixmap* icon_pixmaps, const char* name, const char* class_name,
                           const char* title, int use_registered_arguments);
// Marks the shell's Motif input mode valid with this mode and rewrites
// _MOTIF_WM_HINTS when either changes.
void MLShellSetModal(MLObject* shell, long input_mode);
// Keeps and writes the given hints, writes the menu text and the message
// atoms; null ones are left as they are.
void MLShellSetMotifProperties(MLObject* shell, const MLMotifWmHints* hints, const char* menu, const Atom* messages,
                               int message_count);
