#include "wm/client_property_list.h"

#include <algorithm>
#include <vector>

namespace {

Window listed_window = None;
std::vector<Atom> listed;   // sorted

}  // namespace

void wm_client_properties_list(Display* display, Window window)
{
    wm_client_properties_forget();
    int count = 0;
    // A window without properties and one that is gone both give no list;
    // for a window that is gone every read would fail anyway.
    Atom* atoms = XListProperties(display, window, &count);
    try {
        if (atoms && count > 0) listed.assign(atoms, atoms + count);
    } catch (...) {
        if (atoms) XFree(atoms);
        return;   // no list: every reader asks the server
    }
    if (atoms) XFree(atoms);
    std::sort(listed.begin(), listed.end());
    listed_window = window;
}

void wm_client_properties_forget()
{
    listed_window = None;
    listed.clear();
}

bool wm_client_lacks(Window window, Atom property)
{
    return window != None && window == listed_window && !std::binary_search(listed.begin(), listed.end(), property);
}
