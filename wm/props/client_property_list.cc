#include "wm/props/client_property_list.h"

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

unsigned char* wm_read_client_property(Display* display, Window window, Atom property, long length, Atom type,
                                       int format, unsigned long* count, unsigned long* after)
{
    *count = 0;
    if (after) *after = 0;
    if (!display || property == None || wm_client_lacks(window, property)) return nullptr;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, length, False, type, &actual_type, &actual_format, &items,
                           &left, &data) != Success)
        return nullptr;
    const bool type_matches = type == AnyPropertyType ? actual_type != None : actual_type == type;
    if (!data || !type_matches || actual_format != format) {
        if (data) XFree(data);
        return nullptr;
    }
    *count = items;
    if (after) *after = left;
    return data;
}
