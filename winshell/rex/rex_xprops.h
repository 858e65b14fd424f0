// The atoms of the exchange with the terminal's daemon and the property
// helpers built on Xlib.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace rex {

// Indexes into the atom table, in the order the names are interned.
enum AtomIndex {
    kAtomLock,
    kAtomZqshdWid,
    kAtomZqshWid,
    kAtomCmd,
    kAtomArg,
    kAtomEnv,
    kAtomLck,
    kAtomOpt,
    kAtomSig,
    kAtomExit,
    kAtomHcmd,
    kAtomHarg,
    kAtomHenv,
    kAtomHlck,
    kAtomSzqAddress,
    kAtomKill,
    kAtomHost,
    kAtomPort,
    kAtomLowMem,
    kAtomMemInfo,
    kAtomRexdWid,
    kAtomReqData,
    kAtomRepData,
    kAtomCount
};

extern const char* const kAtomNames[kAtomCount];

// Interns every name, creating the missing ones, in one round trip.
bool InternAtoms(Display* dpy, Atom atoms[kAtomCount]);

// An InputOnly, override-redirect child of the root at (-10, -10), 10 x 10,
// never mapped.
Window CreateOwnWindow(Display* dpy, Window root);

struct PropertyData {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    std::vector<unsigned char> bytes;    // items of format 32 are longs here
    long Item32(unsigned long i) const;  // the i-th format-32 item
};

// Reads the whole property (of `type`, or any type with AnyPropertyType),
// up to `max_bytes`; false when it is missing or of another type.
bool GetPropertyAll(Display* dpy, Window window, Atom property, bool remove, Atom type, PropertyData* out,
                    long max_bytes = 16L << 20);

// A STRING property split at its NULs (one string per NUL; trailing bytes
// without a NUL make a last string); empty when missing.
std::vector<std::string> GetStringListProperty(Display* dpy, Window window, Atom property);

// Deletes the property, then appends each string with its NUL; no string
// gives one NUL byte.
void PutStringListProperty(Display* dpy, Window window, Atom property, const std::vector<std::string>& strings);

void PutInteger(Display* dpy, Window window, Atom property, long value);

// A format-32 ClientMessage with data word 0 = value, sent to the window's
// owner (propagate off, event mask 0).
void SendClientMessage(Display* dpy, Window window, Atom type, long value);

// Records X errors instead of ending the program: a window of the terminal
// may vanish between two requests.
void InstallErrorRecorder();
// The first error code recorded since the last call, 0 for none.
int TakeRecordedError();

}  // namespace rex
