// The floor of an X client's life, beside which `zqsh true` is measured:
//   zqsh_xfloor DISPLAY    connects, makes one property round trip, exits.
// It is linked as zqsh is, so that both start as the same kind of process.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* dpy = XOpenDisplay(argv[1]);
    if (!dpy) return 1;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, w, PropertyChangeMask);
    long value = 1;
    XChangeProperty(dpy, w, XA_INTEGER, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XEvent event;
    do {
        XNextEvent(dpy, &event);
    } while (event.type != PropertyNotify);
    XCloseDisplay(dpy);
    return 0;
}
