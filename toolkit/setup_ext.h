// Client side of the terminal's setup X extension "QOR-SETUP".
// Stock X servers lack it; the functions then report it absent.
#pragma once

#include <X11/Xlib.h>

struct _XExtDisplayInfo;

// Setup attributes: one word each for mask bits 0x1, 0x2, 0x4, 0x8 (words
// 0-3) and 0x20 ... 0x2000 (words 4-12); bit 0x10 has no word.
struct XQORSetupAttributes {
    long words[13];
};

constexpr const char* XQORSetupExtensionName = "QOR-SETUP";
constexpr int XQORSetupNumberEvents = 6;

// 1 and the first event and error codes when the server has the extension;
// 0, silently, when it has not.
int XQORSetupQueryExtension(Display* display, int* first_event, int* first_error);

// Sends value, mask and one word per set mask bit; returns the reply's word,
// -1 when the reply fails, 0 when the extension is missing.
long XQORSetupChangeSetupAttributes(Display* display, long value, unsigned long mask,
                                    XQORSetupAttributes* attributes);

// The display's extension record, created on first use.
_XExtDisplayInfo* setup_find_display(Display* display);
