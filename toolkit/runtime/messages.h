// Coded catalogue messages: one line on standard error per message,
// "%MODULE-S-KEY, program: text".
#pragma once

#include <cstdarg>
#include <cstdio>

struct MessageRow {
    int severity;  // 1 I, 2 W, 3 E, 4 F
    const char* key;
    const char* text;  // "MMM-NNN:" followed by a printf format
};

struct MessageModule {
    const char* name;
    int count;
    const MessageRow* rows;
};

extern const MessageModule* msg_COMMON;  // module 006
extern const MessageModule* msg_WM;      // module 044
extern const MessageModule* msg_UI;      // module 077

// A message is printed only when its severity AND this mask is non-zero.
extern int _msg_severity_mask;

// Flags: low three bits override the severity; 8 leaves the program name
// out; 0x10 starts the line with '-' instead of '%'.
enum {
    MSG_NO_PROGRAM = 8,
    MSG_DASH = 0x10,
};

// Codes below 256 select a COMMON row, 256 + n row n of the module given.
enum CommonMessage {
    MSG_COMMON_NOMEM = 39,
    MSG_COMMON_BADREFCNT = 40,
    MSG_COMMON_NOX = 54,
    MSG_COMMON_INITX = 55,
    MSG_COMMON_XKILLED = 57,
};
enum WmMessage {
    MSG_WM_RESTART = 256,
    MSG_WM_VERSION,
    MSG_WM_BADCOMMAND,
    MSG_WM_BADGEOMETRY,
    MSG_WM_BADGRAB,
    MSG_WM_BADUNGRAB,
    MSG_WM_BADCMD,
    MSG_WM_NOMENU,
    MSG_WM_BADCONFIG,
    MSG_WM_BADCONNECTION,
    MSG_WM_SOCKETERROR,
    MSG_WM_ALREADY,
};
enum UiMessage {
    MSG_UI_BADGCFLAGS = 256,
    MSG_UI_BADGCMODE,
    MSG_UI_BADITEM,
    MSG_UI_XERROR,
    MSG_UI_BADTRANSLATION,
    MSG_UI_NOCONN,
    MSG_UI_INITCONN,
};

// The longest line msg_print writes, line end included (a 176-byte area).
constexpr int MSG_LINE_MAX = 175;

// A line always ends with a line end; a longer text is cut to make room for
// it. A null module or an unknown code writes a "msg_print:" line to
// standard error instead, and a masked severity writes nothing.

// Writes the line to standard error; returns the module.
const MessageModule* msg_print(const MessageModule* module, int flags, int code, ...);
// Puts the line into buffer and writes nothing; buffer must hold
// MSG_LINE_MAX + 1 bytes. The buffer is left empty when nothing is printed.
// Returns buffer (null for a null buffer).
char* msg_print_buffer(char* buffer, const MessageModule* module, int flags, int code, ...);
// The body of both: with a buffer the line goes into it, bounded by
// buffer_size and by MSG_LINE_MAX + 1; otherwise it goes to stream (standard
// error when null).
void msg_format(FILE* stream, char* buffer, size_t buffer_size, const MessageModule* module, int flags, int code,
                va_list args);
