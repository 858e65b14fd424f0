// The setup extension's per-display records, kept by the X extension
// utility functions and created on first use, and the free functions of the
// records replies are decoded into.
#include <cstdlib>

#include "toolkit/setup_ext/setup_ext_hooks.h"
#include "toolkit/setup_ext/setup_ext_wire.h"

namespace {

XExtensionHooks setup_hooks = {
    nullptr,              // create_gc
    nullptr,              // copy_gc
    nullptr,              // flush_gc
    nullptr,              // free_gc
    nullptr,              // create_font
    nullptr,              // free_font
    setup_close_display,  // close_display
    setup_wire_to_event,  // wire_to_event
    setup_event_to_wire,  // event_to_wire
    nullptr,              // error
    nullptr,              // error_string
};

// One record for the whole process, made on first use.
XExtensionInfo* setup_info() {
    static XExtensionInfo* info = XextCreateExtension();
    return info;
}

}  // namespace

_XExtDisplayInfo* setup_find_display(Display* display) {
    XExtensionInfo* info = setup_info();
    if (!info) return nullptr;
    XExtDisplayInfo* found = XextFindDisplay(info, display);
    if (!found)
        found = XextAddDisplay(info, display, XQORSetupExtensionName, &setup_hooks, XQORSetupNumberEvents, nullptr);
    return found;
}

int setup_close_display(Display* display, XExtCodes*) {
    XExtensionInfo* info = setup_info();
    return info ? XextRemoveDisplay(info, display) : 0;
}

int XQORSetupQueryExtension(Display* display, int* first_event, int* first_error) {
    XExtDisplayInfo* info = setup_find_display(display);
    if (!XextHasExtension(info)) return 0;
    if (first_event) *first_event = info->codes->first_event;
    if (first_error) *first_error = info->codes->first_error;
    return 1;
}

long XQORSetupClientID(const XQORSetupClientData* data) { return data->client_id; }

long XQORSetupClientResourceMask(const XQORSetupClientData* data) { return data->resource_mask; }

void XQORFreeClientData(XQORSetupClientData* data) {
    if (!data) return;
    std::free(data->address);
    std::free(data->name);
    data->address = nullptr;
    data->name = nullptr;
}

void XQORFreeXDMCPInfo(XQORSetupXDMCPInfo* info) {
    if (!info) return;
    std::free(info->first);
    std::free(info->second);
    std::free(info->addresses);
    info->first = info->second = nullptr;
    info->addresses = nullptr;
    info->address_count = 0;
}

void XQORSetupFreeAuthorizationList(char** names) {
    if (!names) return;
    // The names share one buffer, which begins with the first name.
    std::free(names[0]);
    std::free(names);
}
