// Client side of the terminal's setup extension, on the X extension
// utility functions: one extension record per display, created on first use.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
// The extension utility header has no C++ linkage guards of its own.
extern "C" {
#include <X11/extensions/Xext.h>
#include <X11/extensions/extutil.h>
}

#include "toolkit/setup_ext.h"

namespace {

constexpr CARD8 kChangeSetupAttributes = 3;

// Wire layout of the change-setup-attributes request before its words.
struct ChangeSetupAttributesReq {
    CARD8 reqType;
    CARD8 minorCode;
    CARD16 length;
    CARD32 value;
    CARD32 mask;
};
constexpr size_t kChangeSetupAttributesSize = 12;
static_assert(sizeof(ChangeSetupAttributesReq) == kChangeSetupAttributesSize);

XExtensionInfo* setup_info = nullptr;

int setup_close_display(Display* display, XExtCodes*) {
    return XextRemoveDisplay(setup_info, display);
}

XExtensionHooks setup_hooks = {
    nullptr,               // create_gc
    nullptr,               // copy_gc
    nullptr,               // flush_gc
    nullptr,               // free_gc
    nullptr,               // create_font
    nullptr,               // free_font
    setup_close_display,   // close_display
    nullptr,               // wire_to_event
    nullptr,               // event_to_wire
    nullptr,               // error
    nullptr,               // error_string
};

// Setup attribute words in mask-bit order: bits 0x1-0x8 are words 0-3, bit
// 0x10 has none, bits 0x20-0x2000 are words 4-12.
int collect_setup_words(unsigned long mask, const XQORSetupAttributes* attributes, long* out) {
    int n = 0;
    for (int bit = 0; bit <= 13; ++bit) {
        if (bit == 4 || !(mask & (1UL << bit))) continue;
        out[n++] = attributes ? attributes->words[bit < 4 ? bit : bit - 1] : 0;
    }
    return n;
}

}  // namespace

_XExtDisplayInfo* setup_find_display(Display* display) {
    if (!setup_info && !(setup_info = XextCreateExtension())) return nullptr;
    XExtDisplayInfo* info = XextFindDisplay(setup_info, display);
    if (!info)
        info = XextAddDisplay(setup_info, display, XQORSetupExtensionName, &setup_hooks, XQORSetupNumberEvents,
                              nullptr);
    return info;
}

int XQORSetupQueryExtension(Display* display, int* first_event, int* first_error) {
    XExtDisplayInfo* info = setup_find_display(display);
    if (!XextHasExtension(info)) return 0;
    if (first_event) *first_event = info->codes->first_event;
    if (first_error) *first_error = info->codes->first_error;
    return 1;
}

long XQORSetupChangeSetupAttributes(Display* display, long value, unsigned long mask,
                                    XQORSetupAttributes* attributes) {
    XExtDisplayInfo* info = setup_find_display(display);
    if (!XextHasExtension(info)) {
        XMissingExtension(display, XQORSetupExtensionName);
        return 0;
    }
    long words[13];
    int count = collect_setup_words(mask, attributes, words);

    LockDisplay(display);
    auto* req = static_cast<ChangeSetupAttributesReq*>(
        _XGetRequest(display, static_cast<CARD8>(info->codes->major_opcode), kChangeSetupAttributesSize));
    req->minorCode = kChangeSetupAttributes;
    req->value = static_cast<CARD32>(value);
    req->mask = static_cast<CARD32>(mask);
    req->length += count;
    if (count) Data32(display, words, count * 4);
    xGenericReply reply;
    long result = -1;
    if (_XReply(display, reinterpret_cast<xReply*>(&reply), 0, xTrue)) result = static_cast<long>(reply.data00);
    UnlockDisplay(display);
    if (display->synchandler) (*display->synchandler)(display);
    return result;
}
