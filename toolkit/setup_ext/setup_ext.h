// Client side of the terminal's setup X extension "QOR-SETUP": one function
// per request, the free functions of the records replies are decoded into,
// and the extension's six event kinds. Stock X servers lack the extension;
// the functions then report it absent.
//
// Words travel as 32-bit values and are held in `long`, zero-extended.
// Unless a function says otherwise it returns 1 on success and 0 when the
// extension is missing, the request cannot be sent (longer than the
// connection takes), or the reply failed or was malformed. Requests without
// a reply are only queued. Every reply is read within its own length field
// and the caller's buffer; a reply that claims more is refused and its data
// discarded, so the connection stays in step.
#pragma once

#include <X11/Xlib.h>

struct _XExtDisplayInfo;

constexpr const char* XQORSetupExtensionName = "QOR-SETUP";
constexpr int XQORSetupNumberEvents = 6;

// X attributes: one word per mask bit 0x1, 0x2, ... 0x1000, in bit order.
struct XQORSetupXAttributes {
    long words[13];
};

// Setup attributes: one word each for mask bits 0x1, 0x2, 0x4, 0x8 (words
// 0-3) and 0x20 ... 0x2000 (words 4-12); bit 0x10 has no word.
struct XQORSetupAttributes {
    long words[13];
};

// One network address: `address` points at `length` bytes.
struct XQORSetupAddress {
    int family;
    int length;
    char* address;
};

// Ask XQORSetupQueryClient for the client's address, its name, or both.
constexpr int XQORSetupClientAddress = 1;
constexpr int XQORSetupClientName = 2;

// What the terminal tells about one client; the words keep the offsets they
// have in the reply. Freed with XQORFreeClientData.
struct XQORSetupClientData {
    long word_12;
    XQORSetupAddress* address;  // asked for and present, else null
    long word_16;
    long word_20;
    long word_24;
    long word_28;
    long word_32;
    long client_id;      // reply word at 36
    long resource_mask;  // reply word at 40
    long word_44;
    long word_48;
    long word_52;
    long word_56;
    int detail;  // reply byte 1
    char* name;  // asked for and present, else null
};

// The terminal's XDMCP settings; freed with XQORFreeXDMCPInfo.
struct XQORSetupXDMCPInfo {
    char* first;
    char* second;
    int address_count;
    XQORSetupAddress* addresses;  // one block: the array, then the address bytes
};

// The extension's events, kinds 0-5 from the first event code on. Which
// words a kind carries is set by the terminal; unused words are zero.
struct XQORSetupEvent {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    long words[3];
};

// 1 and the first event and error codes when the server has the extension;
// 0, silently, when it has not.
int XQORSetupQueryExtension(Display* display, int* first_event, int* first_error);

int XQORSetupQueryVersion(Display* display, int* major, int* minor);

int XQORSetupChangeXAttributes(Display* display, unsigned long mask, const XQORSetupXAttributes* attributes);
// Stores the returned words into the words of the set mask bits, in bit
// order; a reply with more words than set bits is refused.
int XQORSetupGetXAttributes(Display* display, unsigned long mask, XQORSetupXAttributes* attributes);

// Sends value, mask and one word per set mask bit; returns the reply's word,
// -1 when the reply fails, 0 when the extension is missing.
long XQORSetupChangeSetupAttributes(Display* display, long value, unsigned long mask,
                                    const XQORSetupAttributes* attributes);

int XQORSetupPushGrab(Display* display);
int XQORSetupPopGrab(Display* display);
int XQORSetupDestroyClient(Display* display, long client);

int XQORSetupSetLEDs(Display* display, int count, const long* words);
// Reads the LED words into `buffer` of `capacity` words; a reply with more
// words than that is refused (count 0, nothing written).
int XQORSetupGetLEDs(Display* display, int* count, long* buffer, int capacity);

// Sends only the low byte of `value`.
int XQORSetupChangeAccess(Display* display, int value);

// The client ids in a new array the caller frees with `free`; none: null
// and count 0.
int XQORSetupListClients(Display* display, long value, int* count, long** clients);

// `what` is a mask of XQORSetupClientAddress and XQORSetupClientName. On
// failure the record is left empty (nulls), safe to free.
int XQORSetupQueryClient(Display* display, long client, int what, XQORSetupClientData* data);

// The protocol names, NUL-terminated, freed with
// XQORSetupFreeAuthorizationList; null on failure or when there are none.
char** XQORSetupListAuthorizationProtocols(Display* display, int* count);

// On failure the record is left empty (nulls, count 0), safe to free.
int XQORSetupGetXDMCPInfo(Display* display, XQORSetupXDMCPInfo* info);

// One block (the array, then the address bytes) the caller frees with
// `free`; null on failure or when there are none.
XQORSetupAddress* XQORSetupListConnectionAddresses(Display* display, int* count);

int XQORSetupResetServer(Display* display, long value);

// Sends one of the three words per set mask bit 0x1, 0x2, 0x4.
int XQORSetupChangeMagicWindows(Display* display, unsigned long mask, long first, long second, long third);
// Stores the returned words for mask bits 0x1 and 0x2, in order.
int XQORSetupGetMagicWindows(Display* display, unsigned long mask, long* first, long* second);

// Returns the reply's word; 0 on failure. Name and data are at most 65535
// bytes each.
long XQORSetupAddXAuthorization(Display* display, int value, int name_length, const char* name, int data_length,
                                const char* data);

int XQORSetupClickKeyboard(Display* display, long value);
int XQORSetupRingBell(Display* display, long first, long second, long third);

// Sends the two 16-bit values and the word; the terminal's values come back
// through the two pointers.
int XQORSetupChangeKeyRepeat(Display* display, unsigned short* first, unsigned short* second, long word);

int XQORSetupGetWindowBackground(Display* display, long value, long* first, long* second, long* third);

// Sends `length` bytes; the returned data (a whole number of words) comes
// back in a new array the caller frees with `free`, with its size in bytes;
// none: null and 0.
int XQORSetupSendConfigData(Display* display, const char* data, int length, unsigned char** reply, int* reply_length);

long XQORSetupClientID(const XQORSetupClientData* data);
long XQORSetupClientResourceMask(const XQORSetupClientData* data);

// Free what the records point at, not the records; null does nothing.
void XQORFreeClientData(XQORSetupClientData* data);
void XQORFreeXDMCPInfo(XQORSetupXDMCPInfo* info);
void XQORSetupFreeAuthorizationList(char** names);

// The display's extension record, created on first use.
_XExtDisplayInfo* setup_find_display(Display* display);
