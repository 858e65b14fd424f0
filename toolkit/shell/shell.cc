// The shell class record and its create, prepare, destroy, init and set
// operations.
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell.h"

#include <X11/Xatom.h>
#include <cstdlib>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/shell/shell_list.h"
#include "toolkit/shell/shell_private.h"

// A top-level shell's window has a border of 2 (its subclasses inherit it).
MLCompositeClassRec MLShellClassRec{
    {&MLCompositeMetaClassRec, MLCreateShell, MLPrepareShell, MLDestroyShell, MLShellInit, MLSetShell,
     MLShellEventHandler, nullptr, nullptr, 2},
    MLCompositeChildHandler,
    nullptr,
};

// Ignores all three arguments and never returns. Because MLPrepareShell installs it whenever no
// delete callback is set, a WM_DELETE_WINDOW request ends the program by default.
MLObject* MLShellDefaultDeleteCallback(MLObject*, XEvent*, intptr_t) { std::exit(0); }

// Caches the atom in the connection. With no display nothing is interned, and the stored value,
// zero until interned, is returned.
Atom _MLShellProtocolsAtom(MLConnection* conn) {
    if (!conn->wm_protocols && conn->display) conn->wm_protocols = XInternAtom(conn->display, "WM_PROTOCOLS", False);
    return conn->wm_protocols;
}

namespace {

// WM_PROTOCOLS lists WM_DELETE_WINDOW exactly while the shell answers it.
void write_protocols(MLShell* shell) {
    MLConnection* conn = shell->connection;
    const Atom protocols = _MLShellProtocolsAtom(conn);
    // With no atom or no window yet, nothing is written. MLShellInit calls this again once the
    // window exists.
    if (!protocols || !shell->window) return;
    // Advertising needs both the callback and the connection's WM_DELETE_WINDOW atom. Otherwise
    // the whole WM_PROTOCOLS property is deleted, including any other protocol atoms it held.
    if (shell->delete_callback && conn->wm_delete_window)
        XChangeProperty(conn->display, shell->window, protocols, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&conn->wm_delete_window), 1);
    else
        XDeleteProperty(conn->display, shell->window, protocols);
}

// The cast keeps the complement within 16 bits, so only `flag` is cleared.
void set_flag(MLShell* shell, uint16_t flag, bool on) {
    if (on)
        shell->shell_flags |= flag;
    else
        shell->shell_flags &= static_cast<uint16_t>(~flag);
}

}  // namespace

MLObject* MLCreateShell(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    // The zeroed allocation means every field starts at 0 or null before base preparation and the
    // set procedure run.
    auto* shell = static_cast<MLShell*>(MemCalloc(sizeof(MLShell)));
    if (!shell) return nullptr;
    _MLPrepareBaseObject(shell, conn, &MLShellClassRec, parent);
    MLPrepareShell(shell, args, count);
    // The child handler is told of the creation only after all argument pairs are applied.
    _MLNotifyChildHandler(shell, MLChildCreated);
    return shell;
}

int MLPrepareShell(MLObject* object, MLArg* args, int count) {
    auto* shell = static_cast<MLShell*>(object);
    // Only a parentless shell joins the connection's list and gets raise-on-click by default. An
    // argument pair can still clear the flag, because set runs after this.
    if (!shell->parent) {
        _MLAddShell(shell->connection, shell);
        shell->shell_flags |= MLShellRaiseOnClick;
    }
    // The default is installed before the pairs are applied, so an MLArgCallback pair replaces it.
    // A pair with value 0 leaves it null, and WM_PROTOCOLS is then deleted.
    if (!shell->delete_callback) shell->delete_callback = MLShellDefaultDeleteCallback;
    // The object's own class: a subclass sees the pairs first.
    const MLSetProc set = shell->class_rec && shell->class_rec->set ? shell->class_rec->set : MLSetShell;
    return set(shell, args, count);
}

int MLDestroyShell(MLObject* object, int) {
    auto* shell = static_cast<MLShell*>(object);
    if (shell->destroy_callback) shell->destroy_callback(shell, nullptr, 0);
    // Mirrors MLPrepareShell: only parentless shells were added to the list.
    if (!shell->parent) _MLRemoveShell(shell->connection, shell);
    return 1;
}

int MLShellInit(MLObject* object, int map) {
    auto* shell = static_cast<MLShell*>(object);
    MLConnection* conn = shell->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    // Starts from the connection's default attributes and always adds event mask, backing store
    // and save-under to the mask.
    unsigned long mask = conn->window_mask | CWEventMask | CWBackingStore | CWSaveUnder;

    // The connection's event mask is used only when its mask bit is set. Otherwise the attribute
    // value is not taken as meaningful.
    long events = (conn->window_mask & CWEventMask) ? conn->window_attributes.event_mask : NoEventMask;
    // StructureNotify delivers the MapNotify and ConfigureNotify events the handler tracks. Key
    // events are passed on to the key-focus object.
    events |= shell->event_mask | StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask;
    // ButtonPress is selected only with raise-on-click; MLSetShell adds or drops this bit later.
    if (shell->shell_flags & MLShellRaiseOnClick) events |= ButtonPressMask;
    attributes.event_mask = events;
    // Fallbacks used only when the connection did not set these attributes itself.
    if (!(conn->window_mask & CWBackingStore)) attributes.backing_store = NotUseful;
    if (!(conn->window_mask & CWSaveUnder)) attributes.save_under = False;
    // ParentRelative would take the root's background (and depth) for a
    // window on the root: the connection's pixmap stands in.
    if (!shell->parent && (mask & CWBackPixmap) && attributes.background_pixmap == ParentRelative)
        attributes.background_pixmap = conn->background_pixmap;
    // Gets mask and attributes by address, so it can change both before the window is made.
    MLGetDefaultCursor(conn, MLCursorX, &mask, &attributes);

    // If creation fails, event_mask and WM_PROTOCOLS are left as they were, yet 1 is still
    // returned.
    if (!_MLCreateWindow(shell, mask, &attributes, 0, map)) return 1;
    // From here on event_mask holds the full mask the window was made with. MLSetShell compares
    // against it to decide whether to reselect.
    shell->event_mask = events;
    if (shell->delete_callback) write_protocols(shell);
    return 1;
}

int MLSetShell(MLObject* object, MLArg* args, int count) {
    auto* shell = static_cast<MLShell*>(object);
    // Snapshot taken before the pairs are applied, so changes can be detected afterwards.
    const int16_t old_width = shell->width, old_height = shell->height;
    const long old_mask = shell->event_mask;
    const uint16_t old_flags = shell->shell_flags;
    const bool answered_delete = shell->delete_callback != nullptr;

    // Base arguments are applied first and may change width and height, which are compared below.
    MLSetBaseArgs(shell, args, count);
    for (int i = 0; i < count; i++) {
        MLArg& arg = args[i];
        switch (arg.code) {
        case MLArgRaiseOnClick: set_flag(shell, MLShellRaiseOnClick, arg.value != 0); break;
        case MLArgEventMask: shell->event_mask = static_cast<long>(arg.value); break;
        case MLArgDestroyCallback: shell->destroy_callback = reinterpret_cast<MLCallbackProc>(arg.value); break;
        case MLArgKeyFocusObject: shell->key_focus = reinterpret_cast<MLObject*>(arg.value); break;
        case MLArgEventCallback: shell->event_filter = reinterpret_cast<MLEventFilterProc>(arg.value); break;
        case MLArgCallback: shell->delete_callback = reinterpret_cast<MLCallbackProc>(arg.value); break;
        // Unknown codes skip the consumed mark, leaving the pair for other handlers.
        default: continue;
        }
        arg.code = MLArgConsumed;
    }

    MLConnection* conn = shell->connection;
    // Before the window exists, changes are only stored; MLShellInit applies them when it creates
    // the window.
    if (shell->window && conn && conn->display) {
        // A changed mask is selected as given and replaces the window's whole selection. Only when
        // the mask is unchanged does a flip of raise-on-click add or remove ButtonPressMask alone.
        if (shell->event_mask != old_mask)
            XSelectInput(conn->display, shell->window, shell->event_mask);
        else if ((shell->shell_flags ^ old_flags) & MLShellRaiseOnClick)
            MLSelectEvent(conn, shell->window, ButtonPressMask, shell->shell_flags & MLShellRaiseOnClick);
        // WM_PROTOCOLS is rewritten only when the callback went from set to unset or back.
        if (answered_delete != (shell->delete_callback != nullptr)) write_protocols(shell);
    }
    // Example: a shell resized from 200x100 to 260x100 passes dw 60 and dh 0 to the children's
    // relayout.
    if ((shell->flags & MLObjectRelayoutChildren) && (shell->width != old_width || shell->height != old_height))
        _MLCompositeReconfigureChildren(shell, shell->width - old_width, shell->height - old_height);
    return 1;
}
