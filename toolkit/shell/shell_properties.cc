// The properties a shell gives the window manager: names, class, command,
// size and window-manager hints, and the Motif hints, menu and messages.
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/shell/shell.h"

namespace {

// Title and icon name go out as plain STRING text.
XTextProperty string_text(const char* text) {
    // Points at the caller's text without copying it, so the text must stay valid through the
    // XSetWMProperties call.
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    property.encoding = XA_STRING;
    property.format = 8;
    // The length leaves out the terminating null.
    property.nitems = std::strlen(text);
    return property;
}

// Quark 0 gives null, which leaves the class hint out below.
const char* quark_name(XrmQuark quark) { return quark ? XrmQuarkToString(quark) : nullptr; }

}  // namespace

char** MLShellSetProperties(MLObject* object, const char* name, const char* class_name, const char* title,
                            const char* icon_name, int argc, char** argv, const XSizeHints* size_hints,
                            const XWMHints* wm_hints) {
    auto* shell = static_cast<MLShell*>(object);
    // Only a null vector with a negative count takes the registered arguments. A null vector with
    // count 0 sends no command.
    if (!argv && argc < 0) argv = app_get_arguments(&argc);
    // For example, a given vector with argc -1 is sent with count 0.
    if (argc < 0) argc = 0;
    if (!shell) return argv;
    // Copied into the shell before the window check, so hints given before the window exists are
    // kept. The address check skips a self-copy when MLShellSetSizeWM passes the shell's own size
    // hints.
    if (size_hints && size_hints != &shell->size_hints) shell->size_hints = *size_hints;
    if (wm_hints && wm_hints != &shell->wm_hints) shell->wm_hints = *wm_hints;
    MLConnection* conn = shell->connection;
    // Without a connection, display or window, nothing is sent, but the hints are already stored.
    if (!conn || !conn->display || !shell->window) return argv;
    if (!name) name = quark_name(conn->name_quark);
    if (!class_name) class_name = quark_name(conn->class_quark);

    XTextProperty title_text{}, icon_text{};
    if (title) title_text = string_text(title);
    if (icon_name) icon_text = string_text(icon_name);
    XClassHint class_hint{const_cast<char*>(name), const_cast<char*>(class_name)};
    // Each null argument leaves that property unset by this call. The class hint goes out only
    // when both name and class are known.
    XSetWMProperties(conn->display, shell->window, title ? &title_text : nullptr, icon_name ? &icon_text : nullptr,
                     argv, argc, size_hints ? &shell->size_hints : nullptr, wm_hints ? &shell->wm_hints : nullptr,
                     name && class_name ? &class_hint : nullptr);
    return argv;
}

MLObject* MLShellSetSizeWM(MLObject* object, const Pixmap* icon_pixmaps, const char* name, const char* class_name,
                           const char* title, int use_registered_arguments) {
    auto* shell = static_cast<MLShell*>(object);
    if (!shell) return nullptr;
    // Zeroed, so unset fields and flags start at 0.
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    // The mask is looked at only when a pixmap is given, and icon_pixmaps must then hold two
    // entries.
    if (icon_pixmaps && icon_pixmaps[0]) {
        hints.flags |= IconPixmapHint;
        hints.icon_pixmap = icon_pixmaps[0];
        if (icon_pixmaps[1]) {
            hints.flags |= IconMaskHint;
            hints.icon_mask = icon_pixmaps[1];
        }
    }
    // The position comes from the stored size hints and is narrowed to 16 bits.
    shell->x = static_cast<int16_t>(shell->size_hints.x);
    shell->y = static_cast<int16_t>(shell->size_hints.y);
    MLConnection* conn = shell->connection;
    if (shell->window && conn && conn->display) XMoveWindow(conn->display, shell->window, shell->x, shell->y);
    // -1 with a null vector selects the registered arguments; 0 sends no command. The local hints
    // are copied into shell->wm_hints.
    MLShellSetProperties(shell, name, class_name, title, nullptr, use_registered_arguments ? -1 : 0, nullptr,
                         &shell->size_hints, &hints);
    return shell;
}

void MLShellSetModal(MLObject* object, long input_mode) {
    auto* shell = static_cast<MLShell*>(object);
    if (!shell) return;
    MLMotifWmHints& hints = shell->motif_hints;
    // If the mode is unchanged and already marked valid, no write is made.
    if ((hints.flags & MLMotifInputModeValid) && hints.input_mode == input_mode) return;
    hints.flags |= MLMotifInputModeValid;
    hints.input_mode = input_mode;
    // The other stored flags and fields are written as they stand. With no window yet nothing is
    // written, but the stored hints keep the new mode.
    MLSetMotifWmHints(shell->connection, shell->window, &hints);
}

void MLShellSetMotifProperties(MLObject* object, const MLMotifWmHints* hints, const char* menu, const Atom* messages,
                               int message_count) {
    auto* shell = static_cast<MLShell*>(object);
    if (!shell) return;
    MLConnection* conn = shell->connection;
    if (hints) {
        // The address check skips a self-copy when the shell's own hints are passed in.
        if (hints != &shell->motif_hints) shell->motif_hints = *hints;
        MLSetMotifWmHints(conn, shell->window, &shell->motif_hints);
    }
    // The length comes from strlen, so the trailing null is not written.
    if (menu) MLSetMotifWmMenu(conn, shell->window, menu, static_cast<int>(std::strlen(menu)));
    // A negative message_count writes nothing; a count of 0 writes an empty list.
    if (messages) MLSetMotifWmMessages(conn, shell->window, messages, message_count);
}
