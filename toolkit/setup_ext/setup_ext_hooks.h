// The display hooks the setup extension's per-display record installs.
#pragma once

#include <X11/Xlibint.h>

#include "toolkit/setup_ext/setup_ext.h"

// Removes the display's extension record when the display closes.
int setup_close_display(Display* display, XExtCodes* codes);

// Convert the extension's six event kinds between the wire and XQORSetupEvent;
// other types, or a display without the extension, give False.
Bool setup_wire_to_event(Display* display, XEvent* event, xEvent* wire);
Status setup_event_to_wire(Display* display, XEvent* event, xEvent* wire);
