// The toolkit colormap: on deep screens every toolkit window uses an 8-bit
// PseudoColor visual, and all toolkit clients of one server share one
// colormap for it, kept on the root window and retained by the server.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "toolkit/display/connection.h"
#include "toolkit/setup_ext/setup_ext.h"

namespace {

constexpr const char* kColormapProperty = "_QOR_TOOLKIT_COLORMAP";
constexpr unsigned long kSetupColormapMask = 0x220;

// The colormap named by the root property, or 0.
Colormap read_colormap_property(Display* display, Window root, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Colormap colormap = 0;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_COLORMAP, &type, &format, &items, &after, &data) ==
            Success &&
        type == XA_COLORMAP && format == 32 && items == 1 && data)
        colormap = static_cast<Colormap>(reinterpret_cast<long*>(data)[0]);
    if (data) XFree(data);
    return colormap;
}

// Creates the shared colormap on a connection of its own that is closed at
// once, so that the colormap and the property outlive this client.
Colormap create_shared_colormap(Display* main_display, VisualID visual_id) {
    Display* display = XOpenDisplay(DisplayString(main_display));
    if (!display) return 0;
    Window root = DefaultRootWindow(display);
    Atom property = XInternAtom(display, kColormapProperty, False);
    XGrabServer(display);
    // Another client may have made it between our look and the grab.
    Colormap colormap = read_colormap_property(display, root, property);
    if (!colormap) {
        if (XQORSetupQueryExtension(display, nullptr, nullptr)) {
            XQORSetupAttributes attributes{};
            attributes.words[1] = 1;
            attributes.words[4] = 1;  // mask bit 0x20
            attributes.words[8] = 1;  // mask bit 0x200
            XQORSetupChangeSetupAttributes(display, 0, kSetupColormapMask, &attributes);
        }
        XVisualInfo wanted{};
        wanted.visualid = visual_id;
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
        if (info && count > 0) {
            colormap = XCreateColormap(display, root, info->visual, AllocNone);
            long value = static_cast<long>(colormap);
            XChangeProperty(display, root, property, XA_COLORMAP, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&value), 1);
            XSetCloseDownMode(display, RetainPermanent);
        }
        if (info) XFree(info);
    }
    XUngrabServer(display);
    XCloseDisplay(display);
    return colormap;
}

}  // namespace

int ml_setup_toolkit_colormap(MLConnection* conn) {
    Display* display = conn->display;
    XVisualInfo wanted{};
    wanted.screen = conn->screen;
    wanted.depth = 8;
    wanted.c_class = PseudoColor;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    if (!info || count < 1) {
        if (info) XFree(info);
        return 0;
    }
    conn->visual_class = info->c_class;
    conn->visual = info->visual;
    conn->depth = info->depth;
    VisualID visual_id = info->visualid;
    XFree(info);

    Window root = RootWindow(display, conn->screen);
    Atom property = XInternAtom(display, kColormapProperty, False);
    if ((conn->colormap = read_colormap_property(display, root, property))) return 1;

    if ((conn->colormap = create_shared_colormap(display, visual_id))) {
        XInstallColormap(display, conn->colormap);
    } else {
        // No second connection: a colormap of this client's own keeps its
        // windows on the 8-bit visual working, though it is not shared.
        conn->colormap = XCreateColormap(display, root, conn->visual, AllocNone);
    }
    return 1;
}
