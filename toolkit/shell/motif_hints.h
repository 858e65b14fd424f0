// The four Motif window-manager properties: the hints a window gives the
// window manager (_MOTIF_WM_HINTS), the window manager's own info on the
// root (_MOTIF_WM_INFO), a client's extra window-menu text
// (_MOTIF_WM_MENU) and the messages it accepts (_MOTIF_WM_MESSAGES).
// Every read checks the reply's type, format and length, and a reply that
// fails the check counts as no property at all.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

// _MOTIF_WM_HINTS, in property order (format 32: longs in Xlib).
struct MLMotifWmHints {
    long flags;  // which of the next three words are valid
    long functions;
    long decorations;
    long input_mode;
};
static_assert(sizeof(MLMotifWmHints) == 4 * sizeof(long));

enum MLMotifHintsFlag : long {
    MLMotifFunctionsValid = 0x1,
    MLMotifDecorationsValid = 0x2,
    MLMotifInputModeValid = 0x4,
};

enum MLMotifInputMode : long {
    MLMotifModeless = 0,
    MLMotifPrimaryApplicationModal = 1,
    MLMotifSystemModal = 2,
    MLMotifFullApplicationModal = 3,
};

// _MOTIF_WM_INFO, in property order.
struct MLMotifWmInfo {
    long flags;
    Window window;
};
static_assert(sizeof(MLMotifWmInfo) == 2 * sizeof(long));

// Interns whichever of the four atoms the connection lacks, in one round
// trip: 1 when all four are known, else 0.
int MLInternMotifAtoms(MLConnection* conn);

// Writers (mode Replace). Null data deletes the property; without the atom
// nothing happens.
void MLSetMotifWmHints(MLConnection* conn, Window window, const MLMotifWmHints* hints);
void MLSetMotifWmMenu(MLConnection* conn, Window window, const char* text, int length);
void MLSetMotifWmMessages(MLConnection* conn, Window window, const Atom* atoms, int count);
void MLSetMotifWmInfo(MLConnection* conn, Window window, const MLMotifWmInfo* info);

// Readers: the property as Xlib returned it (the caller frees it with
// XFree), or null when it is absent, empty or of the wrong type, format or
// length. Counts are set to 0 with a null result.
MLMotifWmHints* MLGetMotifWmHints(MLConnection* conn, Window window);
char* MLGetMotifWmMenu(MLConnection* conn, Window window, int* length);
Atom* MLGetMotifWmMessages(MLConnection* conn, Window window, int* count);
MLMotifWmInfo* MLGetMotifWmInfo(MLConnection* conn, Window window);
